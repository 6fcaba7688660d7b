/*
 * Writes the WSFEv1 request bodies and reads the answers into plain structs, without sending
 * anything or keeping state between calls. A request here starts with OpenOperation and WriteAuth,
 * goes on with its own elements and must end by closing the same operation name. A reader gets its
 * result element from ResultOf, resets the output struct, takes the request-level error through
 * FirstError and only then looks at the data. False means that the payload could not be used as
 * that answer, while true with a nonzero error.code means that the service answered with an error.
 */
#include "qorbix/wsfe/wsfe_messages.h"

#include <charconv>
#include <cstdlib>

#include "afip/facts.h"
#include "qorbix/wsfe/amount.h"
#include "qorbix/xml_writer.h"

namespace qorbix {
namespace {

void WriteDate(XmlWriter& w, const char* name, int32_t yyyymmdd) {
  if (yyyymmdd != 0) w.Element(name, std::to_string(yyyymmdd));
}

void WriteAssociated(XmlWriter& w, const std::vector<AssociatedVoucher>& list) {
  if (list.empty()) return;
  w.Open("CbtesAsoc");
  for (const AssociatedVoucher& a : list) {
    w.Open("CbteAsoc")
        .Element("Tipo", std::to_string(a.type))
        .Element("PtoVta", std::to_string(a.point_of_sale))
        .Element("Nro", FormatWhole(a.number));
    if (a.cuit != 0) w.Element("Cuit", FormatWhole(a.cuit));
    if (!a.date.empty()) w.Element("CbteFch", a.date);
    w.Close("CbteAsoc");
  }
  w.Close("CbtesAsoc");
}

void WriteTaxes(XmlWriter& w, const std::vector<TaxItem>& list) {
  if (list.empty()) return;
  w.Open("Tributos");
  for (const TaxItem& t : list) {
    w.Open("Tributo")
        .Element("Id", std::to_string(t.id))
        .Element("Desc", t.description)
        .Element("BaseImp", FormatAmount(t.base))
        .Element("Alic", FormatAmount(t.rate))
        .Element("Importe", FormatAmount(t.amount))
        .Close("Tributo");
  }
  w.Close("Tributos");
}

void WriteVat(XmlWriter& w, const std::vector<VatItem>& list) {
  if (list.empty()) return;
  w.Open("Iva");
  for (const VatItem& v : list) {
    w.Open("AlicIva")
        .Element("Id", std::to_string(v.id))
        .Element("BaseImp", FormatAmount(v.base))
        .Element("Importe", FormatAmount(v.amount))
        .Close("AlicIva");
  }
  w.Close("Iva");
}

void WriteOptionals(XmlWriter& w, const std::vector<OptionalItem>& list) {
  if (list.empty()) return;
  w.Open("Opcionales");
  for (const OptionalItem& o : list)
    w.Open("Opcional").Element("Id", o.id).Element("Valor", o.value).Close("Opcional");
  w.Close("Opcionales");
}

// Writes one voucher's element. The order of the calls is the order in the XML, so a new field has
// to go in at its place in the service's sequence, not simply at the end.
void WriteDetail(XmlWriter& w, int32_t voucher_type, const PendingVoucher& v) {
  // ImpIVA and ImpTrib are the sums of the items exactly as printed, so
  // AFIP's cross-checks see the same cents this request carries.
  bool itemise_vat = !afip::IsClassC(voucher_type);
  // Summed as whole cents, since adding doubles could drift from the printed items: 10.10 and 5.25
  // add up as 1010 + 525 = 1535 and print as 15.35. For a class C type the sum stays 0 and the Iva
  // block is skipped below, whatever v.vat holds.
  int64_t vat_cents = 0;
  if (itemise_vat)
    for (const VatItem& i : v.vat) vat_cents += AmountCents(i.amount);
  int64_t tax_cents = 0;
  for (const TaxItem& t : v.taxes) tax_cents += AmountCents(t.amount);

  w.Open("FECAEDetRequest")
      .Element("Concepto", std::to_string(v.concept))
      .Element("DocTipo", std::to_string(v.doc_type))
      .Element("DocNro", FormatWhole(v.doc_number))
      .Element("CbteDesde", FormatWhole(v.first_number))
      .Element("CbteHasta", FormatWhole(v.last_number));
  if (!v.date.empty()) w.Element("CbteFch", v.date);
  w.Element("ImpTotal", FormatAmount(v.total))
      .Element("ImpTotConc", FormatAmount(v.non_taxed))
      .Element("ImpNeto", FormatAmount(v.net))
      .Element("ImpOpEx", FormatAmount(v.exempt))
      .Element("ImpTrib", FormatCents(tax_cents))
      .Element("ImpIVA", FormatCents(vat_cents));
  WriteDate(w, "FchServDesde", v.service_from);
  WriteDate(w, "FchServHasta", v.service_to);
  WriteDate(w, "FchVtoPago", v.payment_due);
  w.Element("MonId", v.currency).Element("MonCotiz", FormatDecimal(v.currency_rate));
  // AFIP reads it only here, right after the rate.
  if (!v.same_currency.empty()) w.Element("CanMisMonExt", v.same_currency);
  if (v.receptor_condition != 0)
    w.Element("CondicionIVAReceptorId", std::to_string(v.receptor_condition));
  WriteAssociated(w, v.associated);
  WriteTaxes(w, v.taxes);
  if (itemise_vat) WriteVat(w, v.vat);
  WriteOptionals(w, v.optionals);
  // After Compradores, which this component does not send, and before
  // Actividades.
  if (v.period_from != 0)
    w.Open("PeriodoAsoc")
        .Element("FchDesde", std::to_string(v.period_from))
        .Element("FchHasta", std::to_string(v.period_to))
        .Close("PeriodoAsoc");
  w.Close("FECAEDetRequest");
}

}  // namespace

void WriteAuth(XmlWriter& w, const WsfeAuth& auth) {
  w.Open("Auth")
      .Element("Token", auth.token)
      .Element("Sign", auth.sign)
      .Element("Cuit", auth.cuit)
      .Close("Auth");
}

// The service's namespace is declared as the default one, so the children written without a prefix
// belong to it. The opening tag is written raw; the caller ends it with Close and the same name.
void OpenOperation(XmlWriter& w, const char* operation) {
  w.Raw("<").Raw(operation).Raw(" xmlns=\"").Raw(kWsfeNamespace).Raw("\">");
}

// A fault and a foreign payload both come back as null, so a caller that wants the fault's text
// must test soap.fault before it calls a reader.
const XmlElement* ResultOf(const SoapAnswer& soap, const char* response, const char* result) {
  if (!soap.parsed || soap.fault) return nullptr;
  if (!HasLocalName(soap.payload, response)) return nullptr;
  return Child(soap.payload, result);
}

bool IsYyyymmdd(const std::string& text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int32_t DerivedReceptorCondition(int32_t voucher_type, int32_t doc_type) {
  (void)doc_type;  // every non-"A" buyer, identified or not, may be 5
  // M is issued to the same buyers as A.
  const char letter = afip::LetterOf(voucher_type);
  // Tested before IsFce, so a credit invoice of letter A still gets the registered buyer's
  // condition, and only one of another letter reaches the 0 below.
  if (letter == 'A' || letter == 'M') return afip::kRegisteredBuyer;
  // A credit invoice's buyer is a company, never a final consumer, and
  // which of the class's other conditions it has is a fact about the
  // buyer that no voucher type tells: guessing would put a false
  // statement on record.
  if (afip::IsFce(voucher_type)) return 0;
  return afip::kFinalConsumer;
}

std::string CaeRequestBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type,
                           const PendingVoucher& v) {
  return CaeRequestBody(auth, point_of_sale, voucher_type, std::vector<PendingVoucher>{v});
}

// The header carries one point of sale and one type for the whole batch, so vouchers that differ
// in either need separate requests. CantReg is taken from the batch itself and so matches the
// details written below.
std::string CaeRequestBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type,
                           const std::vector<PendingVoucher>& batch) {
  XmlWriter w;
  OpenOperation(w, "FECAESolicitar");
  WriteAuth(w, auth);
  w.Open("FeCAEReq")
      .Open("FeCabReq")
      .Element("CantReg", std::to_string(batch.size()))
      .Element("PtoVta", std::to_string(point_of_sale))
      .Element("CbteTipo", std::to_string(voucher_type))
      .Close("FeCabReq")
      .Open("FeDetReq");
  for (const PendingVoucher& v : batch) WriteDetail(w, voucher_type, v);
  w.Close("FeDetReq").Close("FeCAEReq");
  w.Close("FECAESolicitar");
  return w.str();
}

std::string LastAuthorizedBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type) {
  XmlWriter w;
  OpenOperation(w, "FECompUltimoAutorizado");
  WriteAuth(w, auth);
  w.Element("PtoVta", std::to_string(point_of_sale))
      .Element("CbteTipo", std::to_string(voucher_type))
      .Close("FECompUltimoAutorizado");
  return w.str();
}

// The type comes before the point of sale here, the reverse of LastAuthorizedBody. Both are
// int32_t, so swapped arguments would compile and ask about another voucher.
std::string QueryBody(const WsfeAuth& auth, int32_t voucher_type, int32_t point_of_sale,
                      double number) {
  XmlWriter w;
  OpenOperation(w, "FECompConsultar");
  WriteAuth(w, auth);
  w.Open("FeCompConsReq")
      .Element("CbteTipo", std::to_string(voucher_type))
      .Element("CbteNro", FormatWhole(number))
      .Element("PtoVta", std::to_string(point_of_sale))
      .Close("FeCompConsReq")
      .Close("FECompConsultar");
  return w.str();
}

// Keeps only the first Err. The readers compare code with 0 to tell whether there was an error;
// they do not look at the message.
WsfeError FirstError(const XmlElement* result) {
  WsfeError e;
  const XmlElement* err = Path(result, "Errors/Err");
  if (err == nullptr) return e;
  e.code = std::atoi(Text(err, "Code").c_str());
  e.message = Text(err, "Msg");
  return e;
}

namespace {

CaeItem ReadCaeItem(const XmlElement* item, const WsfeError& error) {
  CaeItem out;
  out.result = Text(item, "Resultado");
  out.cae = Text(item, "CAE");
  out.cae_due = Text(item, "CAEFchVto");
  const XmlElement* obs = Path(item, "Observaciones/Obs");
  out.obs_code = Text(obs, "Code");
  out.obs_text = Text(obs, "Msg");
  // A rejection whose reason AFIP gave only in Errors still carries it as
  // its observation, so the voucher is never recorded as refused for no
  // stated reason.
  if (out.result != "A" && out.obs_code.empty() && error.code != 0) {
    // For example, an item with R and no observation, in an answer whose error.code is 10, gets
    // obs_code "10" and that error's message. An item that has its own observation code keeps it.
    out.obs_code = std::to_string(error.code);
    out.obs_text = error.message;
  }
  return out;
}

}  // namespace

bool ReadCaeAnswer(const SoapAnswer& soap, CaeAnswer* out) {
  const XmlElement* r = ResultOf(soap, "FECAESolicitarResponse", "FECAESolicitarResult");
  if (r == nullptr) return false;
  *out = CaeAnswer();
  // Read before the details, because ReadCaeItem needs it for rejections that give no reason.
  out->error = FirstError(r);
  const XmlElement* details = Child(r, "FeDetResp");
  // An answer with errors and no details is still a valid answer: has_item stays false and the
  // caller finds the reason in error.
  if (details == nullptr) return true;
  for (const XmlElement& item : details->children)
    if (HasLocalName(&item, "FECAEDetResponse"))
      out->items.push_back(ReadCaeItem(&item, out->error));
  if (out->items.empty()) return true;
  out->has_item = true;
  // Assigns the CaeItem base alone, so has_item, items and error keep the values set above.
  static_cast<CaeItem&>(*out) = out->items.front();
  return true;
}

bool ReadLastAuthorizedAnswer(const SoapAnswer& soap, LastAuthorizedAnswer* out) {
  const XmlElement* r =
      ResultOf(soap, "FECompUltimoAutorizadoResponse", "FECompUltimoAutorizadoResult");
  if (r == nullptr) return false;
  *out = LastAuthorizedAnswer();
  out->error = FirstError(r);
  std::string number = Text(r, "CbteNro");
  // The number is parsed only when there is no error. An empty one gives true with has_number
  // false; text that is not wholly a number, such as "12x", gives false.
  if (out->error.code == 0 && !number.empty()) {
    const char* end = number.data() + number.size();
    auto parsed = std::from_chars(number.data(), end, out->number);
    if (parsed.ec != std::errc() || parsed.ptr != end) return false;
    out->has_number = true;
  }
  return true;
}

bool ReadQueryAnswer(const SoapAnswer& soap, QueryAnswer* out) {
  const XmlElement* r = ResultOf(soap, "FECompConsultarResponse", "FECompConsultarResult");
  if (r == nullptr) return false;
  *out = QueryAnswer();
  out->error = FirstError(r);
  const XmlElement* got = Child(r, "ResultGet");
  if (got != nullptr && out->error.code == 0) {
    out->found = true;
    out->cae = Text(got, "CodAutorizacion");
    out->cae_due = Text(got, "FchVto");
    AddFields(*got, "", &out->fields);
  }
  return true;
}

std::string VoucherLimitBody(const WsfeAuth& auth) {
  XmlWriter w;
  OpenOperation(w, "FECompTotXRequest");
  WriteAuth(w, auth);
  w.Close("FECompTotXRequest");
  return w.str();
}

bool ReadVoucherLimitAnswer(const SoapAnswer& soap, VoucherLimitAnswer* out) {
  const XmlElement* r = ResultOf(soap, "FECompTotXRequestResponse", "FECompTotXRequestResult");
  if (r == nullptr) return false;
  *out = VoucherLimitAnswer();
  out->error = FirstError(r);
  // An error is a readable answer, so true is returned with count left at 0; the caller has to
  // check error.code before using count.
  if (out->error.code != 0) return true;
  std::string text = Text(r, "RegXReq");
  const char* end = text.data() + text.size();
  auto parsed = std::from_chars(text.data(), end, out->count);
  // Without an error the count must be a whole positive number: empty text, "0", "250x" or a value
  // beyond int32_t all give false.
  return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end && out->count > 0;
}

}  // namespace qorbix
