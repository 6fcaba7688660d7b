/*
 * Carries an export voucher from its parts to its authorisation and keeps what the service
 * answered for the getters. The caller sets the address, the CUIT and the ticket, starts a voucher
 * with AddInvoice, adds its lines, permits and associated vouchers, and then calls Authorize. A
 * request first empties the earlier results, so the getters speak of the latest one. A call that
 * could not be completed returns a failing status, while a refusal by the service returns Ok()
 * with the flag false and its reason in the error fields. The pending voucher outlives Authorize,
 * which lets the caller send it again with the same Id.
 */
#include "qorbix/wsfe/wsfex_object.h"

#include <cmath>
#include <exception>

#include "qorbix/mask.h"
#include "qorbix/wsfe/amount.h"

namespace qorbix {
namespace {

// A request Id or voucher number: whole, above 0, within what AFIP's long
// and a double both carry exactly.
bool IsCounter(double n) { return n >= 1 && n < 1e15 && n == std::floor(n); }

}  // namespace

// The code goes back to 0 so that a service's earlier code cannot be read beside this text; the
// text is kept for ErrorDescription as well as handed to Fail.
HRESULT WsfexObject::FailCall(const std::string& text) {
  error_code_ = 0;
  error_text_ = text;
  return Fail(text);
}

// The call itself worked, hence Ok(): callers must look at the flag and not only at the status.
// Faults come with code 0, as they bring just a text.
HRESULT WsfexObject::Refused(const std::string& text, int32_t code, VARIANT_BOOL* flag) {
  error_code_ = code;
  error_text_ = text;
  *flag = VARIANT_FALSE;
  return Ok();
}

HRESULT WsfexObject::Unexpected(const std::string& operation) {
  return FailCall("Respuesta inesperada de " + service_url_ + " a " + operation);
}

HRESULT WsfexObject::Give(const std::string& value, std::string* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return Ok();
}

// Leaves the pending voucher, the ticket and the last request and response XML alone; Authorize
// relies on this, as it clears before it sends.
void WsfexObject::ClearResults() {
  error_code_ = 0;
  error_text_.clear();
  auth_ = FexAuthAnswer();
  last_number_ = 0;
  last_id_ = 0;
  queried_.clear();
  rows_.clear();
}

// The two checks come before request_xml_ is touched, so a call stopped by them leaves the XML of
// the previous exchange readable.
HRESULT WsfexObject::Send(const std::string& operation, const std::string& body, bool repeatable,
                          bool needs_ticket, SoapAnswer* answer) {
  if (needs_ticket && (token_.empty() || sign_.empty()))
    return FailCall("No hay ticket de acceso para wsfex: falta Ticket");
  if (service_url_.empty()) return FailCall("Falta la direccion del servicio (ServiceUrl)");
  // Kept before sending, so RequestXml shows the request even when no reply comes.
  request_xml_ = SoapEnvelope(body);
  HttpReply reply = http_.PostSoap(service_url_, std::string(kWsfexNamespace) + operation,
                                   request_xml_, repeatable);
  // Stored before the reply is judged, so ResponseXml shows an unreadable body too, and the
  // previous response does not linger after a failed delivery.
  response_xml_ = reply.body;
  if (!reply.delivered)
    return FailCall("Sin respuesta de " + service_url_ + " a " + operation + ": " + reply.error);
  *answer = ParseSoap(reply.body);
  if (!answer->parsed)
    return FailCall("Respuesta ilegible de " + service_url_ + " a " + operation + " (HTTP " +
                    std::to_string(reply.status) + ")");
  // SOAP 1.1 sends faults with HTTP 500, so a fault passes whatever the status, for the caller to
  // report its text. Any other answer must come with 200.
  if (reply.status != 200 && !answer->fault)
    return FailCall("El servicio " + service_url_ + " respondio HTTP " +
                    std::to_string(reply.status) + " a " + operation);
  return S_OK;
}

HRESULT WsfexObject::ServiceUrl(const std::string& url) {
  service_url_ = url;
  return Ok();
}

HRESULT WsfexObject::Cuit(double issuer_cuit) {
  cuit_ = FormatWhole(issuer_cuit);
  return Ok();
}

// Stored unchecked; Send looks for an empty token or sign when an operation needs the ticket.
HRESULT WsfexObject::Ticket(const std::string& token, const std::string& sign) {
  token_ = token;
  sign_ = sign;
  return Ok();
}

HRESULT WsfexObject::AddInvoice(
    double request_id, int32_t voucher_type, int32_t point_of_sale, double number,
    const std::string& date, int32_t export_type, const std::string& permit_exists,
    int32_t destination, const std::string& client, double country_cuit, const std::string& address,
    const std::string& tax_id, const std::string& currency, double currency_rate,
    const std::string& same_currency, const std::string& commercial_remarks, double total,
    const std::string& remarks, const std::string& payment_form, const std::string& incoterms,
    const std::string& incoterms_text, int32_t language, const std::string& payment_date) {
  // Lowered before the checks: after a rejected AddInvoice, AddItem and Authorize fail too,
  // instead of working on the voucher before it.
  has_invoice_ = false;
  if (!IsCounter(request_id))
    return Fail("El Id " + FormatDecimal(request_id) + " no es un numero entero mayor que 0",
                E_INVALIDARG);
  if (!IsCounter(number))
    return Fail("El numero " + FormatDecimal(number) + " no es un numero entero mayor que 0",
                E_INVALIDARG);
  // The values are matched by position, so their order must be that of FexVoucher's fields; two
  // swapped texts would still compile. The three empty braces are the items, permits and
  // associated vouchers, so none carry over from the previous voucher.
  pending_ = FexVoucher{request_id,
                        voucher_type,
                        point_of_sale,
                        number,
                        date,
                        export_type,
                        permit_exists,
                        destination,
                        client,
                        country_cuit,
                        address,
                        tax_id,
                        currency,
                        currency_rate,
                        same_currency,
                        commercial_remarks,
                        total,
                        remarks,
                        payment_form,
                        incoterms,
                        incoterms_text,
                        language,
                        payment_date,
                        {},
                        {},
                        {}};
  has_invoice_ = true;
  return Ok();
}

HRESULT WsfexObject::AddItem(const std::string& code, const std::string& description,
                             double quantity, int32_t unit, double unit_price, double discount,
                             double total) {
  if (!has_invoice_) return Fail("AddItem antes de AddInvoice");
  // Filled by position as well, in the order of FexItem's fields.
  pending_.items.push_back({code, description, quantity, unit, unit_price, discount, total});
  return Ok();
}

HRESULT WsfexObject::AddPermit(const std::string& permit, int32_t destination) {
  if (!has_invoice_) return Fail("AddPermit antes de AddInvoice");
  pending_.permits.push_back({permit, destination});
  return Ok();
}

HRESULT WsfexObject::AddAssociatedVoucher(int32_t voucher_type, int32_t point_of_sale,
                                          double number, double cuit) {
  if (!has_invoice_) return Fail("AddAssociatedVoucher antes de AddInvoice");
  // Written as a negated condition so that NaN, which fails every comparison, is rejected too. 0
  // and 99999999999 pass; 100000000000 does not.
  if (!(cuit >= 0 && cuit < 1e11 && cuit == std::floor(cuit)))
    return Fail("La CUIT " + FormatDecimal(cuit) + " del comprobante asociado" +
                    " no es un numero de hasta 11 digitos",
                E_INVALIDARG);
  pending_.associated.push_back({voucher_type, point_of_sale, number, cuit});
  return Ok();
}

// With Id 57 and number 12 pending, an echo of "57" passes with the number "12" or with none, but
// not with "13". A CAE without an Id is not accepted as ours. The echoes are compared as text, so
// "057" does not match.
bool WsfexObject::AboutThisVoucher(const FexAuthAnswer& got) const {
  // A refusal of the request as a whole may echo nothing of it.
  if (got.id.empty() && got.cae.empty()) return true;
  return got.id == FormatWhole(pending_.id) &&
         (got.number.empty() || got.number == FormatWhole(pending_.number));
}

HRESULT WsfexObject::Authorize(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    ClearResults();
    // Comes after ClearResults, so a call without a voucher does not leave an older CAE to be
    // taken for its result.
    if (!has_invoice_) return FailCall("No hay comprobante pendiente (AddInvoice)");
    const char* op = "FEXAuthorize";
    SoapAnswer answer;
    // Sent at most once: a lost answer is settled by the caller sending it
    // again with the same Id, which AFIP answers from what it stored.
    HRESULT hr = Send(op, FexAuthorizeBody(Auth(), pending_), false, true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    FexAuthAnswer got;
    // Checked before auth_ is set, so the CAE of another voucher never reaches Cae().
    if (!ReadFexAuthAnswer(answer, &got) || !AboutThisVoucher(got)) return Unexpected(op);
    // Kept before the outcome is judged, so Observations and CaeResult can be read after a refusal
    // too.
    auth_ = got;
    if (got.error.code != 0) return Refused(got.error.message, got.error.code, ok);
    // Approval takes both the result "A" and a CAE. "R" is a refusal explained by the
    // observations; the rest, such as "A" without a CAE, is reported as an unexpected answer.
    if (got.result != "A" || got.cae.empty()) {
      if (got.result == "R") return Refused(got.observations, 0, ok);
      return Unexpected(op);
    }
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Empty until Authorize has read an answer about this voucher, and again after the next look-up,
// since ClearResults resets auth_.
HRESULT WsfexObject::Cae(std::string* cae) { return Give(auth_.cae, cae); }

HRESULT WsfexObject::CaeDue(std::string* due) { return Give(auth_.cae_due, due); }

HRESULT WsfexObject::CaeResult(std::string* result) { return Give(auth_.result, result); }

HRESULT WsfexObject::VoucherDate(std::string* date) { return Give(auth_.date, date); }

HRESULT WsfexObject::Observations(std::string* text) { return Give(auth_.observations, text); }

HRESULT WsfexObject::ErrorCode(int32_t* code) {
  if (code == nullptr) return E_POINTER;
  *code = error_code_;
  return Ok();
}

HRESULT WsfexObject::ErrorDescription(std::string* text) { return Give(error_text_, text); }

// request_xml_ holds the ticket as it was sent, so callers get a copy passed through
// MaskCredentials.
HRESULT WsfexObject::RequestXml(std::string* xml) {
  return Give(MaskCredentials(request_xml_), xml);
}

HRESULT WsfexObject::ResponseXml(std::string* xml) {
  return Give(MaskCredentials(response_xml_), xml);
}

// Drops only the voucher: the address, the ticket and the results of the last Authorize stay, so
// its CAE can still be read.
HRESULT WsfexObject::ResetInvoice() {
  has_invoice_ = false;
  pending_ = FexVoucher();
  return Ok();
}

}  // namespace qorbix
