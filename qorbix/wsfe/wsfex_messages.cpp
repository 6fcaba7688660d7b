/*
 * Turns export vouchers and look-ups into WSFEXv1 request bodies and the parsed SOAP answers back
 * into plain structs, keeping no state between calls. A builder opens the operation's element with
 * the service's namespace, adds the credentials where the operation takes them, then its own data,
 * and closes the element under the same name. A reader first finds the operation's result element
 * and returns false when it is not there. A true return therefore means the answer had the
 * expected shape, not that the request was accepted: where the struct has an `error`, the caller
 * must still look at its code.
 */
#include "qorbix/wsfe/wsfex_messages.h"

#include <charconv>
#include <cmath>

#include "qorbix/wsfe/amount.h"
#include "qorbix/xml_writer.h"

namespace qorbix {
namespace {

// These names are appended to "FEXGetPARAM_" to form the operation, so spelling and case matter. A
// table left out here is turned down by IsFexParamTable.
const char* const kParamTables[] = {"PtoVenta",  "DST_pais",  "DST_CUIT", "MON",      "UMed",
                                    "Tipo_Expo", "Incoterms", "Idiomas",  "Cbte_Tipo"};

// The tag is written raw because it carries the default namespace, which the unprefixed elements
// inside inherit. The caller must close it with the same operation name.
void Open(XmlWriter& w, const std::string& operation) {
  w.Raw("<").Raw(operation).Raw(" xmlns=\"").Raw(kWsfexNamespace).Raw("\">");
}

// `extra` is markup already written by another XmlWriter; it lands inside Auth, after the Cuit,
// and is not escaped here.
void Auth(XmlWriter& w, const WsfeAuth& auth, const std::string& extra = "") {
  w.Open("Auth")
      .Element("Token", auth.token)
      .Element("Sign", auth.sign)
      .Element("Cuit", auth.cuit)
      .Raw(extra)
      .Close("Auth");
}

// Leaves the element out altogether when the text is empty, instead of sending an empty one.
void Optional(XmlWriter& w, const char* name, const std::string& value) {
  if (!value.empty()) w.Element(name, value);
}

std::string Whole(int32_t n) { return std::to_string(n); }

// Without permits the Permisos group itself is left out, not sent empty.
void WritePermits(XmlWriter& w, const FexVoucher& v) {
  if (v.permits.empty()) return;
  w.Open("Permisos");
  for (const FexPermit& p : v.permits)
    w.Open("Permiso")
        .Element("Id_permiso", p.id)
        .Element("Dst_merc", Whole(p.destination))
        .Close("Permiso");
  w.Close("Permisos");
}

// Number and CUIT are doubles written through FormatWhole, since an 11-digit CUIT does not fit an
// int32_t.
void WriteAssociated(XmlWriter& w, const FexVoucher& v) {
  if (v.associated.empty()) return;
  w.Open("Cmps_asoc");
  for (const FexAssociated& a : v.associated)
    w.Open("Cmp_asoc")
        .Element("Cbte_tipo", Whole(a.type))
        .Element("Cbte_punto_vta", Whole(a.point_of_sale))
        .Element("Cbte_nro", FormatWhole(a.number))
        .Element("Cbte_cuit", FormatWhole(a.cuit))
        .Close("Cmp_asoc");
  w.Close("Cmps_asoc");
}

// Quantity and unit price keep up to six decimals, while discount and total go through
// FormatAmount like the voucher's total.
void WriteItems(XmlWriter& w, const FexVoucher& v) {
  if (v.items.empty()) return;
  w.Open("Items");
  for (const FexItem& i : v.items) {
    w.Open("Item");
    Optional(w, "Pro_codigo", i.code);
    Optional(w, "Pro_ds", i.description);
    w.Element("Pro_qty", FormatMillionths(i.quantity))
        .Element("Pro_umed", Whole(i.unit))
        .Element("Pro_precio_uni", FormatMillionths(i.unit_price))
        .Element("Pro_bonificacion", FormatAmount(i.discount))
        .Element("Pro_total_item", FormatAmount(i.total))
        .Close("Item");
  }
  w.Close("Items");
}

// For "FEXGetCMP" this looks for FEXGetCMPResponse and FEXGetCMPResult. Null means the payload
// belongs to something else, and the readers then return false.
const XmlElement* FexResult(const SoapAnswer& soap, const std::string& operation) {
  return ResultOf(soap, (operation + "Response").c_str(), (operation + "Result").c_str());
}

// Accepts a text only if all of it is a whole number from 0 up: "0012" gives 12, while "", "-3", "
// 7" and "12a" give false and leave *out alone. Beyond 2^53 the double may round the value.
bool ReadWhole(const std::string& text, double* out) {
  int64_t n = 0;
  const char* end = text.data() + text.size();
  auto parsed = std::from_chars(text.data(), end, n);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || n < 0) return false;
  *out = static_cast<double>(n);
  return true;
}

// Shared by the two numbering readers. An answer with an error code is readable even without a
// number, so it returns true with has_number false; without an error, a missing or malformed
// number makes the answer unreadable.
bool ReadNumber(const SoapAnswer& soap, const char* operation, const char* path,
                FexNumberAnswer* out) {
  const XmlElement* r = FexResult(soap, operation);
  if (r == nullptr) return false;
  *out = FexNumberAnswer();
  out->error = ReadFexErr(r);
  if (out->error.code != 0) return true;
  out->has_number = ReadWhole(Text(r, path), &out->number);
  return out->has_number;
}

}  // namespace

// Works in whole millionths: 1.05 becomes 1050000, which splits into 1 and 50000; padding gives
// "050000", trimming "05", and the result is "1.05". The size of the value must stay below about
// 9.2e12, where the millionths would leave int64_t's range.
std::string FormatMillionths(double value) {
  const int64_t u = std::llround(std::fabs(value) * 1e6);
  std::string frac = std::to_string(u % 1000000);
  // Restores the leading zeros that to_string drops; without them 1.05 would read as 1.5. When
  // every digit is trimmed away afterwards, the point goes too.
  frac = std::string(6 - frac.size(), '0') + frac;
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  // A negative value that rounds to nothing, such as -0.0000001, gives "0" and not "-0".
  const std::string sign = value < 0 && u != 0 ? "-" : "";
  return sign + std::to_string(u / 1000000) + (frac.empty() ? "" : "." + frac);
}

// The elements go out in the order of these calls. Numbers are written even when they are 0,
// unlike texts, so a field the caller left at 0 still reaches the service.
std::string FexAuthorizeBody(const WsfeAuth& auth, const FexVoucher& v) {
  XmlWriter w;
  Open(w, "FEXAuthorize");
  Auth(w, auth);
  w.Open("Cmp").Element("Id", FormatWhole(v.id));
  Optional(w, "Fecha_cbte", v.date);
  w.Element("Cbte_Tipo", Whole(v.type))
      .Element("Punto_vta", Whole(v.point_of_sale))
      .Element("Cbte_nro", FormatWhole(v.number))
      .Element("Tipo_expo", Whole(v.export_type));
  Optional(w, "Permiso_existente", v.permit_exists);
  WritePermits(w, v);
  w.Element("Dst_cmp", Whole(v.destination));
  Optional(w, "Cliente", v.client);
  w.Element("Cuit_pais_cliente", FormatWhole(v.country_cuit));
  Optional(w, "Domicilio_cliente", v.address);
  Optional(w, "Id_impositivo", v.tax_id);
  Optional(w, "Moneda_Id", v.currency);
  // The rate goes only along with a currency; without one it would be sent as a bare 0 or a rate
  // of nothing.
  if (!v.currency.empty()) w.Element("Moneda_ctz", FormatMillionths(v.currency_rate));
  Optional(w, "CanMisMonExt", v.same_currency);
  Optional(w, "Obs_comerciales", v.commercial_remarks);
  w.Element("Imp_total", FormatAmount(v.total));
  Optional(w, "Obs", v.remarks);
  WriteAssociated(w, v);
  Optional(w, "Forma_pago", v.payment_form);
  Optional(w, "Incoterms", v.incoterms);
  Optional(w, "Incoterms_Ds", v.incoterms_text);
  w.Element("Idioma_cbte", Whole(v.language));
  WriteItems(w, v);
  Optional(w, "Fecha_pago", v.payment_date);
  w.Close("Cmp").Close("FEXAuthorize");
  return w.str();
}

// Point of sale and type go inside Auth here, through `extra`, whereas FexQueryBody puts its own
// in a separate Cmp element.
std::string FexLastCmpBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type) {
  XmlWriter extra;
  extra.Element("Pto_venta", Whole(point_of_sale)).Element("Cbte_Tipo", Whole(voucher_type));
  XmlWriter w;
  Open(w, "FEXGetLast_CMP");
  Auth(w, auth, extra.str());
  w.Close("FEXGetLast_CMP");
  return w.str();
}

std::string FexLastIdBody(const WsfeAuth& auth) {
  XmlWriter w;
  Open(w, "FEXGetLast_ID");
  Auth(w, auth);
  w.Close("FEXGetLast_ID");
  return w.str();
}

std::string FexQueryBody(const WsfeAuth& auth, int32_t voucher_type, int32_t point_of_sale,
                         double number) {
  XmlWriter w;
  Open(w, "FEXGetCMP");
  Auth(w, auth);
  w.Open("Cmp")
      .Element("Cbte_tipo", Whole(voucher_type))
      .Element("Punto_vta", Whole(point_of_sale))
      .Element("Cbte_nro", FormatWhole(number))
      .Close("Cmp")
      .Close("FEXGetCMP");
  return w.str();
}

bool IsFexParamTable(const std::string& table) {
  for (const char* t : kParamTables)
    if (table == t) return true;
  return false;
}

std::string FexParamBody(const WsfeAuth& auth, const std::string& table) {
  const std::string op = "FEXGetPARAM_" + table;
  XmlWriter w;
  Open(w, op);
  Auth(w, auth);
  w.Close(op);
  return w.str();
}

// Carries no Auth element, which is why ServiceStatus can send it without a ticket.
std::string FexDummyBody() {
  XmlWriter w;
  Open(w, "FEXDummy");
  w.Close("FEXDummy");
  return w.str();
}

// An absent code or "0" gives 0, "1000" gives 1000, and a text ReadWhole refuses, "-5" included,
// gives -1. Callers can thus test for an error with code != 0 alone.
WsfeError ReadFexErr(const XmlElement* result) {
  WsfeError e;
  const std::string code = Text(result, "FEXErr/ErrCode");
  double n = 0;
  if (!code.empty() && ReadWhole(code, &n)) e.code = static_cast<int32_t>(n);
  // A code that is not a number is still an error, never an "OK".
  else if (!code.empty()) e.code = -1;
  // Read only for a real error, so the text that comes with code 0 is never taken for a refusal.
  if (e.code != 0) e.message = Text(result, "FEXErr/ErrMsg");
  return e;
}

// Copies the texts without judging them, even beside an error, so that Authorize can check whose
// answer it is before it acts on the error or the result.
bool ReadFexAuthAnswer(const SoapAnswer& soap, FexAuthAnswer* out) {
  const XmlElement* r = FexResult(soap, "FEXAuthorize");
  if (r == nullptr) return false;
  *out = FexAuthAnswer();
  out->error = ReadFexErr(r);
  const XmlElement* a = Child(r, "FEXResultAuth");
  out->id = Text(a, "Id");
  out->number = Text(a, "Cbte_nro");
  out->cae = Text(a, "Cae");
  out->cae_due = Text(a, "Fch_venc_Cae");
  out->result = Text(a, "Resultado");
  out->date = Text(a, "Fch_cbte");
  out->observations = Text(a, "Motivos_Obs");
  return true;
}

bool ReadFexLastCmpAnswer(const SoapAnswer& soap, FexNumberAnswer* out) {
  return ReadNumber(soap, "FEXGetLast_CMP", "FEXResult_LastCMP/Cbte_nro", out);
}

bool ReadFexLastIdAnswer(const SoapAnswer& soap, FexNumberAnswer* out) {
  return ReadNumber(soap, "FEXGetLast_ID", "FEXResultGet/Id", out);
}

bool ReadFexQueryAnswer(const SoapAnswer& soap, FexQueryAnswer* out) {
  const XmlElement* r = FexResult(soap, "FEXGetCMP");
  if (r == nullptr) return false;
  *out = FexQueryAnswer();
  out->error = ReadFexErr(r);
  const XmlElement* got = Child(r, "FEXResultGet");
  // `found` stays false both for an error and for an answer without FEXResultGet; the caller tells
  // them apart by error.code.
  if (got != nullptr && out->error.code == 0) {
    out->found = true;
    AddFields(*got, "", &out->fields);
  }
  return true;
}

bool ReadFexParamAnswer(const SoapAnswer& soap, const std::string& table, FexParamAnswer* out) {
  const XmlElement* r = FexResult(soap, "FEXGetPARAM_" + table);
  if (r == nullptr) return false;
  *out = FexParamAnswer();
  out->error = ReadFexErr(r);
  const XmlElement* got = Child(r, "FEXResultGet");
  // No FEXResultGet and no error counts as a table without rows, not as an unreadable answer.
  if (got == nullptr || out->error.code != 0) return true;
  for (const XmlElement& row : got->children) {
    std::map<std::string, std::string> values;
    // Keys are names without their namespace prefix. If a name repeats within a row, the last
    // value stays.
    for (const XmlElement& v : row.children)
      if (HoldsValue(v)) values[std::string(LocalName(v.name))] = v.text;
    // Pushed even when it holds no values, so row indexes follow the order of the answer's
    // elements.
    out->rows.push_back(std::move(values));
  }
  return true;
}

bool ReadFexDummyAnswer(const SoapAnswer& soap, std::string* down) {
  const XmlElement* r = FexResult(soap, "FEXDummy");
  if (r == nullptr) return false;
  down->clear();
  for (const char* server : {"AppServer", "DbServer", "AuthServer"}) {
    const std::string state = Text(r, server);
    // Only the exact text "OK" counts as up. With the database silent and the authentication
    // server saying "FAIL", the result is "DbServer=(sin respuesta), AuthServer=FAIL".
    if (state != "OK")
      *down += (down->empty() ? "" : ", ") + std::string(server) + "=" +
               (state.empty() ? "(sin respuesta)" : state);
  }
  return true;
}

}  // namespace qorbix
