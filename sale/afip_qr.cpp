#include "sale/afip_qr.h"

#include <cmath>
#include <cstdio>

#include "platform/exception.h"
#include "sale/layer.h"

namespace vandrel::sale {

namespace {

const char kUrl[] = "https://www.afip.gob.ar/fe/qr/?p=";

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

[[noreturn]] void Refuse(const std::string& what, const std::string& value) {
  throw Exception("El codigo QR no puede llevar " + what + " '" + value + "'.");
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A whole number such as a CUIT or a document number, which a double holds
// exactly up to 2^53.
std::string Whole(const char* what, double value) {
  if (!std::isfinite(value) || value < 0 || value >= 9007199254740992.0 ||
      value != std::trunc(value))
    Refuse(what, Fixed(value, 6));
  return Fixed(value, 0);
}

// An amount as a JSON number, with no more decimals than it needs.
std::string Decimal(const char* what, double value, int decimals) {
  if (!std::isfinite(value) || value < 0) Refuse(what, Fixed(value, decimals));
  std::string text = Fixed(value, decimals);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// A rate of exchange is never zero: a missing one is not 1.
std::string Rate(double rate) {
  if (!(rate > 0)) Refuse("la cotizacion", Fixed(rate, 6));
  return Decimal("la cotizacion", rate, 6);
}

std::string DocType(int32_t type) {
  if (type < 0) Refuse("el tipo de documento", std::to_string(type));
  return std::to_string(type);
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// yyyymmdd as yyyy-mm-dd.
std::string IsoDate(const std::string& date) {
  if (date.size() != 8 || !AllDigits(date)) Refuse("la fecha", date);
  int month = std::stoi(date.substr(4, 2));
  int day = std::stoi(date.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) Refuse("la fecha", date);
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

// AFIP's currency codes are three letters or digits ("PES", "DOL", "060");
// nothing else may reach the JSON text.
std::string Currency(const std::string& code) {
  bool valid = code.size() == 3;
  for (char c : code) valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  if (!valid) Refuse("la moneda", code);
  return code;
}

// The CAE as a JSON number: its digits, without leading zeros.
std::string CaeNumber(const std::string& cae) {
  if (!AllDigits(cae) || cae.size() > 15) Refuse("el CAE", cae);
  size_t first = cae.find_first_not_of('0');
  return first == std::string::npos ? "0" : cae.substr(first);
}

// The object is built member by member, in AFIP's order (each member's
// value is worked out before the next one's), so that the value refused is
// the first wrong one.
class JsonObject {
 public:
  JsonObject& Add(const char* name, const std::string& json_value) {
    text_ += (text_.empty() ? "{\"" : ",\"") + std::string(name) + "\":" + json_value;
    return *this;
  }
  std::string Text() const { return text_ + "}"; }

 private:
  std::string text_;
};

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// An export voucher's (types 19 to 21) buyer abroad has no Argentine
// document: AFIP's country CUITs (50, 51 and 55 followed by nine digits)
// stand for it, and the QR code leaves the buyer out.
bool BuyerAbroad(const AfipQr& qr) {
  if (qr.voucher.tipo < 19 || qr.voucher.tipo > 21) return false;
  double prefix = std::trunc(qr.sale.doc_number / 1e9);
  return prefix == 50 || prefix == 51 || prefix == 55;
}

}  // namespace

std::string AfipQrJson(const AfipQr& qr) {
  const AuthorizedSale& s = qr.sale;
  JsonObject json;
  json.Add("ver", "1")
      .Add("fecha", Quoted(IsoDate(s.date)))
      .Add("cuit", Whole("el CUIT", qr.issuer_cuit))
      .Add("ptoVta", std::to_string(qr.voucher.pos))
      .Add("tipoCmp", std::to_string(qr.voucher.tipo))
      .Add("nroCmp", std::to_string(qr.voucher.nro))
      .Add("importe", Decimal("el importe", s.total, 2))
      .Add("moneda", Quoted(Currency(s.currency)))
      .Add("ctz", Rate(s.rate));
  if (!BuyerAbroad(qr))
    json.Add("tipoDocRec", DocType(s.doc_type))
        .Add("nroDocRec", Whole("el documento", s.doc_number));
  json.Add("tipoCodAut", Quoted(qr.anticipated ? "A" : "E")).Add("codAut", CaeNumber(qr.cae));
  return json.Text();
}

std::string AfipQrUrl(const AfipQr& qr) { return kUrl + Base64(AfipQrJson(qr)); }

std::string AfipQrImageName(double issuer_cuit, const VoucherKey& v) {
  char name[160];
  std::snprintf(name, sizeof name, "qr/%.0f-%d-%d-%d.png", issuer_cuit, v.tipo, v.pos, v.nro);
  return name;
}

}  // namespace vandrel::sale
