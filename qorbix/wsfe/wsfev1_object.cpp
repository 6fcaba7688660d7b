/*
 * Builds one or more vouchers, sends them to AFIP's WSFEv1 as SOAP requests and keeps the answers
 * for later reads. AddInvoice opens a voucher, the other setters fill it in, NextInvoice closes it
 * into a batch, and Authorize sends the whole batch. The requests made here need a successful
 * Login and a ServiceUrl, and carry the last Cuit given; they go through Exchange, Send and SendTo
 * in turn. A refusal comes back as a successful call with a false flag, an unusable answer as a
 * failing status, and both leave their text for ErrorDescription.
 */
#include "qorbix/wsfe/wsfev1_object.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include "afip/facts.h"
#include "qorbix/wsfe/amount.h"
#include "qorbix/wsaa/login_diagnosis.h"
#include "qorbix/mask.h"
#include "qorbix/wsaa/wsaa_login.h"

namespace qorbix {
namespace {

constexpr const char* kService = "wsfe";
// Upper bound for ReceptorCondition's range check, which does not ask whether AFIP has a condition
// with that number.
constexpr int32_t kMaxCondition = 99;

// The conditions an FCE voucher's buyer may have: those of its class but
// the final consumer, as "1, 4 o 6".
std::string FceBuyerConditions(int32_t voucher_type) {
  std::vector<int32_t> fitting;
  for (int32_t c : afip::ConditionsOf(afip::LetterOf(voucher_type)))
    if (c != afip::kFinalConsumer) fitting.push_back(c);
  std::string text;
  for (size_t i = 0; i < fitting.size(); ++i) {
    // With {1, 4, 6}, i = 1 adds ", 4" and i = 2 adds " o 6", because i + 1 then equals the size.
    // A single code stands alone, and an empty list gives an empty text.
    if (i != 0) text += i + 1 == fitting.size() ? " o " : ", ";
    text += std::to_string(fitting[i]);
  }
  return text;
}

// Said instead of sending a credit invoice whose buyer's condition nobody
// gave (see DerivedReceptorCondition).
std::string MissingCreditInvoiceCondition(int32_t voucher_type) {
  const std::string fitting = FceBuyerConditions(voucher_type);
  return "El comprobante tipo " + std::to_string(voucher_type) +
         " es una Factura de Credito Electronica MiPyME: su comprador es una "
         "empresa, no un consumidor final, y su condicion frente al IVA no "
         "se puede deducir del tipo. Indiquela en el comprobante (columna "
         "cond_iva) o en QORBIX_CONDICION_IVA_RECEPTOR; para esta clase "
         "corresponde una de " +
         fitting + ".";
}

// AFIP's words when it refuses the token or its signature
// ("ValidacionDeToken: No validaron las credenciales...").
bool AboutTheTicket(const std::string& message) {
  std::string lower = message;
  // The words searched for below are in lower case. The cast to unsigned char matters because
  // tolower is undefined for negative values, which accented bytes become where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"token", "firma", "sign", "credencial"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

// Fails the call and also records its text for ErrorDescription. The code goes to 0 so that an
// earlier AFIP code is not read beside a text it does not belong to. The voucher-building methods
// use plain Fail instead, which leaves both error fields as they were.
HRESULT Wsfev1Object::FailCall(const std::string& text) {
  error_code_ = 0;
  error_text_ = text;
  return Fail(text);
}

void Wsfev1Object::ClearError() {
  error_code_ = 0;
  error_text_.clear();
}

// Makes the readers give empty or zero values after a failed request, not an older request's
// results. The last error, the request and response texts and the vouchers being built are left
// alone.
void Wsfev1Object::ClearResults() {
  cae_ = CaeAnswer();
  items_sent_ = 0;
  voucher_limit_ = 0;
  last_number_ = 0;
  queried_cae_.clear();
  queried_due_.clear();
  queried_fields_.clear();
  quoted_rate_ = 0;
  quoted_date_.clear();
  points_of_sale_.clear();
  lookup_fields_.clear();
}

std::string Wsfev1Object::Explain(const WsfeError& error) const {
  // certificate_ is filled by Login; without a certificate file name there is nothing to explain
  // the refusal with, so AFIP's own message is given.
  if (error.code == afip::kWrongCuit && !certificate_.file.empty())
    return ExplainCuitRefusal(error.message, certificate_, cuit_);
  return error.message;
}

void Wsfev1Object::NoteError(const WsfeError& error) {
  // Code 0 stands for no error. Returning here keeps the error recorded before, which a later
  // successful look-up must not wipe out.
  if (error.code == 0) return;
  error_code_ = error.code;
  error_text_ = Explain(error);
  // A ticket the service no longer takes must not be offered again by the
  // next run: that run logs in afresh instead. Only a kBadTicket about the ticket
  // itself says so: AFIP answers that code to other questions too ("No existe
  // cotizacion..."), and forgetting a good ticket then locks the issuer
  // out of WSAA until it expires.
  if (error.code == afip::kBadTicket && AboutTheTicket(error.message) && !ticket_file_.empty())
    cache_.Forget(ticket_file_);
}

// For a request that was answered with a no: the flag is false but the status is Ok(), so callers
// must test both. Code 0 marks a refusal that has no AFIP code, such as a SOAP fault or a failed
// login.
HRESULT Wsfev1Object::Refused(const std::string& text, int32_t code, VARIANT_BOOL* flag) {
  error_code_ = code;
  error_text_ = text;
  *flag = VARIANT_FALSE;
  return Ok();
}

// For an answer that arrived but lacks what the operation should return. It is a failing status,
// unlike Refused, since nothing can be concluded from it.
HRESULT Wsfev1Object::Unexpected(const char* operation) {
  return FailCall(std::string("Respuesta inesperada de ") + service_url_ + " a " + operation);
}

HRESULT Wsfev1Object::Exchange(const char* operation, const std::string& body, bool repeatable,
                               SoapAnswer* answer) {
  // The callers have already built the body from ticket_ by now, so this check is what keeps a
  // body without a valid session from being sent.
  if (!logged_in_) return FailCall("No hay sesion iniciada: falta Login");
  return Send(operation, body, repeatable, answer);
}

HRESULT Wsfev1Object::Send(const char* operation, const std::string& body, bool repeatable,
                           SoapAnswer* answer) {
  if (service_url_.empty()) return FailCall("Falta la direccion del servicio (ServiceUrl)");
  // WSFEv1's SOAPAction is the namespace followed directly by the operation name, so the namespace
  // constant has to end with its own separator.
  return SendTo(service_url_, operation, std::string(kWsfeNamespace) + operation, body, repeatable,
                answer);
}

HRESULT Wsfev1Object::SendTo(const std::string& url, const char* operation,
                             const std::string& action, const std::string& body, bool repeatable,
                             SoapAnswer* answer) {
  // Both texts are stored before any check, so RequestXml and ResponseXml still show the exchange
  // when one of the checks below fails it.
  request_xml_ = SoapEnvelope(body);
  HttpReply reply = http_.PostSoap(url, action, request_xml_, repeatable);
  response_xml_ = reply.body;
  if (!reply.delivered)
    return FailCall("Sin respuesta de " + url + " a " + operation + ": " + reply.error);
  *answer = ParseSoap(reply.body);
  if (!answer->parsed)
    return FailCall("Respuesta ilegible de " + url + " a " + operation + " (HTTP " +
                    std::to_string(reply.status) + ")");
  // SOAP over HTTP delivers faults with status 500, so a parsed fault passes with any status and
  // the caller reads its text. A 503 whose body parses but holds no fault fails here.
  if (reply.status != 200 && !answer->fault)
    return FailCall("El servicio " + url + " respondio HTTP " + std::to_string(reply.status) +
                    " a " + operation);
  return S_OK;
}

HRESULT Wsfev1Object::AddInvoice(int32_t concept, int32_t doc_type, double doc_number,
                                 double first_number, double last_number, const std::string& date,
                                 double total, double non_taxed, double net, double exempt,
                                 int32_t service_from, int32_t service_to, int32_t payment_due,
                                 const std::string& currency, double currency_rate) {
  if (!config_.receptor_valid) return Fail("QORBIX_CONDICION_IVA_RECEPTOR no es un codigo valido");
  // Without a NextInvoice just before, this voucher starts a new request and the closed ones are
  // dropped. AddInvoice, NextInvoice, AddInvoice leaves one closed and one pending, a batch of
  // two; AddInvoice twice in a row leaves only the second voucher.
  if (!continuing_) closed_.clear();
  continuing_ = false;
  // Starts from a blank voucher so that taxes, VAT, optionals and associated vouchers of the
  // previous one do not carry over.
  pending_ = PendingVoucher();
  pending_.concept = concept;
  pending_.doc_type = doc_type;
  pending_.doc_number = doc_number;
  pending_.first_number = first_number;
  pending_.last_number = last_number;
  pending_.date = date;
  pending_.total = total;
  pending_.non_taxed = non_taxed;
  pending_.net = net;
  pending_.exempt = exempt;
  pending_.service_from = service_from;
  pending_.service_to = service_to;
  pending_.payment_due = payment_due;
  pending_.currency = currency;
  pending_.currency_rate = currency_rate;
  has_invoice_ = true;
  return Ok();
}

HRESULT Wsfev1Object::Login(const std::string& certificate_file, const std::string& key_file,
                            const std::string& auth_url, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    ClearError();
    ClearResults();
    login_warning_.clear();
    LoginOutcome out = WsaaLogin(http_, cache_, certificate_file, key_file, kService, auth_url);
    // When nothing was exchanged, the texts of the previous exchange stay readable.
    if (out.exchanged) {
      request_xml_ = out.request_xml;
      response_xml_ = out.response_xml;
    }
    // All of the outcome is stored before out.ok is tested, so a refused login also ends the
    // session that was open before. ticket_file_ is kept for NoteError, which may have to forget
    // that ticket later.
    logged_in_ = out.ok;
    ticket_ = out.ticket;
    ticket_file_ = out.cache_file;
    certificate_ = out.certificate;
    login_warning_ = out.warning;
    if (!out.ok) return Refused(out.error, 0, ok);
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Sends the closed vouchers and the pending one, in that order, as a single request. None of them
// is consumed: calling it again without a new AddInvoice sends the same batch again.
HRESULT Wsfev1Object::Authorize(int32_t point_of_sale, int32_t voucher_type, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    ClearError();
    ClearResults();
    if (!has_invoice_) return FailCall("No hay comprobante pendiente (AddInvoice)");
    // Works on a copy, so the conditions filled in below do not stick to the stored vouchers and
    // are worked out anew at the next call.
    std::vector<PendingVoucher> batch = closed_;
    batch.push_back(pending_);
    for (PendingVoucher& v : batch) {
      // The voucher's own condition, else the run's setting, else derived.
      if (v.receptor_condition == 0) v.receptor_condition = config_.receptor_condition;
      if (v.receptor_condition == 0)
        v.receptor_condition = DerivedReceptorCondition(voucher_type, v.doc_type);
      // One voucher without a condition holds back the whole batch, before anything is sent.
      if (v.receptor_condition == 0) {
        // Nothing was exchanged: no earlier voucher's documents may pass for
        // this one's.
        request_xml_.clear();
        response_xml_.clear();
        return Refused(MissingCreditInvoiceCondition(voucher_type), 0, ok);
      }
    }
    const char* op = "FECAESolicitar";
    SoapAnswer answer;
    // Sent as not repeatable, unlike the look-ups: asking twice for an authorisation is not the
    // same as asking once.
    HRESULT hr = Exchange(
        op,
        CaeRequestBody({ticket_.token, ticket_.sign, cuit_}, point_of_sale, voucher_type, batch),
        false, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    if (!ReadCaeAnswer(answer, &cae_)) return Unexpected(op);
    // An answer that leaves a voucher out tells nothing of it: the caller
    // settles the batch as one whose answer was lost.
    if (cae_.has_item && cae_.items.size() != batch.size()) {
      // Emptied so that the item readers cannot give out part of the batch: with three vouchers
      // sent and two answered, none of the two is readable.
      cae_ = CaeAnswer();
      return Unexpected(op);
    }
    // Set only once the answer is accepted; ItemText takes its upper bound from it.
    items_sent_ = batch.size();
    NoteError(cae_.error);
    // A rejected voucher's first observation is the reason the request
    // failed, when no request-level error says otherwise.
    // In a batch, that of the first voucher not granted: the one a caller
    // taking the answer in order stops at.
    for (const CaeItem& item : cae_.items) {
      if (item.result == "A") continue;
      // atoi gives 0 for an empty or non-numeric code, and NoteError ignores 0, so a rejection
      // without a numbered observation records no error. With results A, R, R it is the second
      // item's observation that is noted.
      if (cae_.error.code == 0) NoteError({std::atoi(item.obs_code.c_str()), item.obs_text});
      break;
    }
    *ok = cae_.has_item ? VARIANT_TRUE : VARIANT_FALSE;
    // The flag says that items came back, not that they were granted, so ItemResult has to be read
    // for each. With no items, a request-level error explains the false flag; without one the
    // answer is unusable.
    if (!cae_.has_item && cae_.error.code == 0) return Unexpected(op);
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Leaves the last error in place unless this request brings its own, because it may be called
// while diagnosing a failed voucher.
HRESULT Wsfev1Object::LastAuthorized(int32_t point_of_sale, int32_t voucher_type,
                                     VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    ClearResults();
    const char* op = "FECompUltimoAutorizado";
    SoapAnswer answer;
    HRESULT hr = Exchange(
        op, LastAuthorizedBody({ticket_.token, ticket_.sign, cuit_}, point_of_sale, voucher_type),
        true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    LastAuthorizedAnswer got;
    if (!ReadLastAuthorizedAnswer(answer, &got)) return Unexpected(op);
    NoteError(got.error);
    // NoteError runs first because it may forget the ticket; Refused then stores the same code and
    // text and clears the flag.
    if (got.error.code != 0) return Refused(Explain(got.error), got.error.code, ok);
    if (!got.has_number) return Unexpected(op);
    last_number_ = got.number;
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Takes the voucher type before the point of sale, the reverse of Authorize and LastAuthorized.
// Both are int32_t, so swapped arguments compile without a word.
HRESULT Wsfev1Object::QueryVoucher(int32_t voucher_type, int32_t point_of_sale, double number,
                                   VARIANT_BOOL* found) {
  if (found == nullptr) return E_POINTER;
  try {
    ClearResults();
    const char* op = "FECompConsultar";
    SoapAnswer answer;
    HRESULT hr = Exchange(
        op, QueryBody({ticket_.token, ticket_.sign, cuit_}, voucher_type, point_of_sale, number),
        true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, found);
    QueryAnswer got;
    if (!ReadQueryAnswer(answer, &got)) return Unexpected(op);
    NoteError(got.error);
    if (got.error.code != 0) return Refused(Explain(got.error), got.error.code, found);
    if (!got.found) return Unexpected(op);
    queried_cae_ = got.cae;
    queried_due_ = got.cae_due;
    queried_fields_ = got.fields;
    *found = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Zero does not prove success: faults, failed logins and transport failures record 0 together with
// a text.
HRESULT Wsfev1Object::ErrorCode(int32_t* code) {
  if (code == nullptr) return E_POINTER;
  *code = error_code_;
  return Ok();
}

HRESULT Wsfev1Object::ErrorDescription(std::string* text) {
  if (text == nullptr) return E_POINTER;
  *text = error_text_;
  return Ok();
}

HRESULT Wsfev1Object::ResetInvoice() {
  pending_ = PendingVoucher();
  has_invoice_ = false;
  closed_.clear();
  continuing_ = false;
  return Ok();
}

// Until the next AddInvoice there is no pending voucher, so the setters and Authorize fail; a
// batch must end with an open voucher, not with NextInvoice.
HRESULT Wsfev1Object::NextInvoice() {
  if (!has_invoice_) return Fail("NextInvoice antes de AddInvoice");
  closed_.push_back(pending_);
  pending_ = PendingVoucher();
  has_invoice_ = false;
  continuing_ = true;
  return Ok();
}

HRESULT Wsfev1Object::ReceptorCondition(int32_t condition) {
  if (!has_invoice_) return Fail("ReceptorCondition antes de AddInvoice");
  // Zero is accepted and means not given: Authorize then falls back to the configuration and after
  // that to the derived condition.
  if (condition < 0 || condition > kMaxCondition)
    return Fail("La condicion frente al IVA del comprador " + std::to_string(condition) +
                    " no es un codigo de la AFIP (1 a " + std::to_string(kMaxCondition) + ")",
                E_INVALIDARG);
  pending_.receptor_condition = condition;
  return Ok();
}

HRESULT Wsfev1Object::SameCurrencyPayment(const std::string& answer) {
  if (!has_invoice_) return Fail("SameCurrencyPayment antes de AddInvoice");
  // An empty answer is accepted too, and replaces an S or N given earlier.
  if (answer != "S" && answer != "N" && !answer.empty())
    return Fail("SameCurrencyPayment: \"" + answer + "\" no es S ni N", E_INVALIDARG);
  pending_.same_currency = answer;
  return Ok();
}

// Appends without looking for the same id, so a repeated id is held twice.
HRESULT Wsfev1Object::AddOptional(const std::string& id, const std::string& value) {
  if (!has_invoice_) return Fail("AddOptional antes de AddInvoice");
  if (id.empty() || value.empty())
    return Fail("AddOptional: el opcional \"" + id + "\" no tiene valor", E_INVALIDARG);
  pending_.optionals.push_back({id, value});
  return Ok();
}

HRESULT Wsfev1Object::AssociatedPeriod(int32_t period_from, int32_t period_to) {
  if (!has_invoice_) return Fail("AssociatedPeriod antes de AddInvoice");
  const std::string from = std::to_string(period_from), to = std::to_string(period_to);
  const bool none = period_from == 0 && period_to == 0;
  // Two zeros take the period away again. As YYYYMMDD numbers sort like the dates they stand for,
  // a plain comparison finds a reversed period: 20240201 to 20240131 is refused, while a single
  // day, with both ends equal, passes.
  if (!none && (!IsYyyymmdd(from) || !IsYyyymmdd(to) || period_from > period_to))
    return Fail("AssociatedPeriod: " + from + " a " + to + " no es un periodo", E_INVALIDARG);
  pending_.period_from = period_from;
  pending_.period_to = period_to;
  return Ok();
}

HRESULT Wsfev1Object::LoginWarning(std::string* text) {
  if (text == nullptr) return E_POINTER;
  *text = login_warning_;
  return Ok();
}

// Stored unchecked; an empty address is only reported when a request is sent.
HRESULT Wsfev1Object::ServiceUrl(const std::string& url) {
  service_url_ = url;
  return Ok();
}

HRESULT Wsfev1Object::Cuit(double issuer_cuit) {
  // Kept as text because the request bodies take it so. A double holds whole numbers of 11 digits
  // exactly.
  cuit_ = FormatWhole(issuer_cuit);
  return Ok();
}

HRESULT Wsfev1Object::AddTax(int32_t tax_id, const std::string& description, double base,
                             double rate, double amount) {
  if (!has_invoice_) return Fail("AddTax antes de AddInvoice");
  pending_.taxes.push_back({tax_id, description, base, rate, amount});
  return Ok();
}

HRESULT Wsfev1Object::AddVat(int32_t vat_id, double base, double amount) {
  if (!has_invoice_) return Fail("AddVat antes de AddInvoice");
  pending_.vat.push_back({vat_id, base, amount});
  return Ok();
}

HRESULT Wsfev1Object::AddAssociatedVoucher(int32_t voucher_type, int32_t point_of_sale,
                                           double number) {
  if (!has_invoice_) return Fail("AddAssociatedVoucher antes de AddInvoice");
  // Zero and the empty text mark the CUIT and date as not given, the same values
  // AddAssociatedVoucherDetail stores for a CUIT of 0 and a date of "0".
  pending_.associated.push_back({voucher_type, point_of_sale, number, 0, ""});
  return Ok();
}

HRESULT Wsfev1Object::AddAssociatedVoucherDetail(int32_t voucher_type, int32_t point_of_sale,
                                                 double number, double cuit,
                                                 const std::string& date) {
  // The CUIT test is written as a negated acceptance so that NaN, which fails every comparison, is
  // refused as well. 1e11 already has 12 digits and is refused, as is a fraction such as 20.5.
  if (!has_invoice_) return Fail("AddAssociatedVoucherDetail antes de AddInvoice");
  // Refused here rather than sent as text AFIP would answer with a SOAP
  // fault that names no voucher.
  if (!(cuit >= 0 && cuit < 1e11 && cuit == std::floor(cuit)))
    return Fail("La CUIT " + FormatDecimal(cuit) + " del comprobante asociado" +
                    " no es un numero de hasta 11 digitos",
                E_INVALIDARG);
  // A date of "0" means no date, so it is turned into an empty text before the format check.
  std::string sent_date = date == "0" ? std::string() : date;
  if (!sent_date.empty() && !IsYyyymmdd(sent_date))
    return Fail("La fecha \"" + date + "\" del comprobante asociado no es una fecha AAAAMMDD",
                E_INVALIDARG);
  pending_.associated.push_back({voucher_type, point_of_sale, number, cuit, sent_date});
  return Ok();
}

// The stored text stays unmasked; masking is applied to the copy handed out.
HRESULT Wsfev1Object::RequestXml(std::string* xml) {
  if (xml == nullptr) return E_POINTER;
  *xml = MaskCredentials(request_xml_);
  return Ok();
}

HRESULT Wsfev1Object::ResponseXml(std::string* xml) {
  if (xml == nullptr) return E_POINTER;
  *xml = MaskCredentials(response_xml_);
  return Ok();
}

// Zero until LastAuthorized succeeds, and zero again once another request has cleared the results,
// so read it right after that call.
HRESULT Wsfev1Object::LastAuthorizedNumber(double* number) {
  if (number == nullptr) return E_POINTER;
  *number = last_number_;
  return Ok();
}

// Shared by the five item readers, which differ only in the member pointer they pass. With three
// vouchers sent, items 0 to 2 are valid and 3 is refused; a valid item that the answer did not
// carry reads as empty.
HRESULT Wsfev1Object::ItemText(int32_t item, std::string CaeItem::*field, std::string* out) {
  if (out == nullptr) return E_POINTER;
  // Item 0 reads empty when nothing was answered, as it always has.
  size_t carried = items_sent_ > 0 ? items_sent_ : 1;
  if (item < 0 || static_cast<size_t>(item) >= carried)
    return Fail("La ultima solicitud no lleva el item " + std::to_string(item), E_INVALIDARG);
  size_t at = static_cast<size_t>(item);
  *out = at < cae_.items.size() ? cae_.items[at].*field : std::string();
  return Ok();
}

HRESULT Wsfev1Object::ItemCae(int32_t item, std::string* cae) {
  return ItemText(item, &CaeItem::cae, cae);
}

HRESULT Wsfev1Object::ItemCaeDue(int32_t item, std::string* due) {
  return ItemText(item, &CaeItem::cae_due, due);
}

HRESULT Wsfev1Object::ItemResult(int32_t item, std::string* result) {
  return ItemText(item, &CaeItem::result, result);
}

HRESULT Wsfev1Object::ObservationCode(int32_t item, std::string* code) {
  return ItemText(item, &CaeItem::obs_code, code);
}

HRESULT Wsfev1Object::ObservationText(int32_t item, std::string* text) {
  return ItemText(item, &CaeItem::obs_text, text);
}

HRESULT Wsfev1Object::QueriedCae(std::string* cae) {
  if (cae == nullptr) return E_POINTER;
  *cae = queried_cae_;
  return Ok();
}

HRESULT Wsfev1Object::QueriedCaeDue(std::string* due) {
  if (due == nullptr) return E_POINTER;
  *due = queried_due_;
  return Ok();
}

HRESULT Wsfev1Object::QueriedField(const std::string& name, std::string* value) {
  if (value == nullptr) return E_POINTER;
  // Uses find because operator[] would add an empty entry for an unknown name. An absent field and
  // an empty one read the same.
  auto found = queried_fields_.find(name);
  *value = found != queried_fields_.end() ? found->second : std::string();
  return Ok();
}

}  // namespace qorbix
