/*
 * Builds the bodies of three parameter look-ups and reads their answers with the helpers of
 * wsfe_messages: OpenOperation on the way out, ResultOf on the way back. In the quote and
 * points-of-sale readers a service error returns true with the data left empty, and false is kept
 * for a payload that lacks what was asked, so the caller checks error.code after true.
 */
#include "qorbix/wsfe/wsfe_params.h"

#include <charconv>

namespace qorbix {
namespace {

// A number as AFIP writes it ("1180.5"); false for anything else.
bool ReadNumber(const std::string& text, double* value) {
  const char* end = text.data() + text.size();
  auto parsed = std::from_chars(text.data(), end, *value);
  return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

}  // namespace

std::string QuoteBody(const WsfeAuth& auth, const std::string& currency) {
  XmlWriter w;
  OpenOperation(w, "FEParamGetCotizacion");
  WriteAuth(w, auth);
  w.Element("MonId", currency).Close("FEParamGetCotizacion");
  return w.str();
}

// The rate is tested as !(rate > 0), which also turns away NaN, a text that from_chars accepts as
// a number. has_rate is set last, so it is true only with a checked rate.
bool ReadQuoteAnswer(const SoapAnswer& soap, QuoteAnswer* out) {
  const XmlElement* r =
      ResultOf(soap, "FEParamGetCotizacionResponse", "FEParamGetCotizacionResult");
  if (r == nullptr) return false;
  *out = QuoteAnswer();
  out->error = FirstError(r);
  if (out->error.code != 0) return true;
  const XmlElement* got = Child(r, "ResultGet");
  if (got == nullptr) return false;
  // A rate that is no positive number would go into a voucher as it is.
  if (!ReadNumber(Text(got, "MonCotiz"), &out->rate) || !(out->rate > 0)) return false;
  out->date = Text(got, "FchCotiz");
  out->has_rate = true;
  return true;
}

std::string PointsOfSaleBody(const WsfeAuth& auth) {
  XmlWriter w;
  OpenOperation(w, "FEParamGetPtosVenta");
  WriteAuth(w, auth);
  w.Close("FEParamGetPtosVenta");
  return w.str();
}

bool ReadPointsOfSaleAnswer(const SoapAnswer& soap, PointsOfSaleAnswer* out) {
  const XmlElement* r = ResultOf(soap, "FEParamGetPtosVentaResponse", "FEParamGetPtosVentaResult");
  if (r == nullptr) return false;
  *out = PointsOfSaleAnswer();
  out->error = FirstError(r);
  if (out->error.code != 0) return true;
  const XmlElement* got = Child(r, "ResultGet");
  if (got == nullptr) return false;
  for (const XmlElement& point : got->children) {
    if (LocalName(point.name) != "PtoVenta") continue;
    std::map<std::string, std::string> fields;
    // Nested elements are skipped. `fields` is new for each point, so nothing carries over from
    // the one before.
    for (const XmlElement& field : point.children)
      if (field.children.empty()) fields[std::string(LocalName(field.name))] = field.text;
    out->points.push_back(fields);
  }
  return true;
}

std::string DummyBody() {
  XmlWriter w;
  OpenOperation(w, "FEDummy");
  w.Close("FEDummy");
  return w.str();
}

bool ReadDummyAnswer(const SoapAnswer& soap, DummyAnswer* out) {
  const XmlElement* r = ResultOf(soap, "FEDummyResponse", "FEDummyResult");
  if (r == nullptr) return false;
  *out = DummyAnswer();
  // A server that is down still gives a true return; its state is in `down`. If DbServer says
  // "ERR" and AuthServer is empty, that reads "DbServer=ERR, AuthServer=(sin respuesta)".
  for (const char* server : {"AppServer", "DbServer", "AuthServer"}) {
    const std::string state = Text(r, server);
    if (state != "OK")
      out->down += (out->down.empty() ? "" : ", ") + std::string(server) + "=" +
                   (state.empty() ? "(sin respuesta)" : state);
  }
  return true;
}

}  // namespace qorbix
