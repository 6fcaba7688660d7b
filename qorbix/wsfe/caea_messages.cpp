/*
 * Writes the request bodies of the CAEA operations and reads their answers. CaeaDetailXml turns a
 * voucher into a detail text, IsCaeaDetail recognizes such a text, and CaeaInformBody puts a list
 * of them into one request. Each reader first looks for the operation's result element and returns
 * false, with the output untouched, when there is none. AFIP's first error is reported inside the
 * output, so true does not mean that AFIP accepted the request.
 */
#include "qorbix/wsfe/caea_messages.h"

#include <cstdlib>

#include "qorbix/xml_tree.h"

namespace qorbix {
namespace {

// One letter short of FECAEADetRequest: this is the CAE element to cut from, the longer name is
// the CAEA element written below.
constexpr const char kDetail[] = "FECAEDetRequest";

// The inside of the one FECAEDetRequest a FECAESolicitar body carries: the
// detail is written by the same code that writes a CAE request, so a
// voucher informed under a CAEA is exactly the one a CAE would have been
// asked for.
std::string CaeDetailInside(int32_t voucher_type, const PendingVoucher& v) {
  // The empty login and point of sale 1 only fill the call: WSFEv1 puts both outside the detail,
  // and just the detail is kept.
  std::string body = CaeRequestBody(WsfeAuth(), 1, voucher_type, v);
  const std::string open = std::string("<") + kDetail + ">";
  const std::string close = std::string("</") + kDetail + ">";
  size_t from = body.find(open);
  size_t to = body.rfind(close);
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  from += open.size();
  return body.substr(from, to - from);
}

}  // namespace

std::string CaeaPeriodBody(const char* operation, const WsfeAuth& auth, int32_t period,
                           int32_t order) {
  XmlWriter w;
  OpenOperation(w, operation);
  WriteAuth(w, auth);
  w.Element("Periodo", std::to_string(period)).Element("Orden", std::to_string(order));
  w.Close(operation);
  return w.str();
}

bool ReadCaeaAnswer(const SoapAnswer& soap, const std::string& operation, CaeaAnswer* out) {
  // The joined names are temporaries that live until the call returns, so their c_str() pointers
  // hold that long.
  const XmlElement* r =
      ResultOf(soap, (operation + "Response").c_str(), (operation + "Result").c_str());
  if (r == nullptr) return false;
  *out = CaeaAnswer();
  out->error = FirstError(r);
  if (const XmlElement* got = Child(r, "ResultGet"))
    for (const XmlElement& field : got->children)
      out->fields[std::string(LocalName(field.name))] = field.text;
  // An answer with neither an error code nor a CAEA counts as unreadable.
  return out->error.code != 0 || !out->fields["CAEA"].empty();
}

std::string CaeaDetailXml(int32_t voucher_type, const PendingVoucher& v, const std::string& caea,
                          const std::string& generated) {
  XmlWriter w;
  // The inside is finished XML, so it goes in raw; escaping it again would turn its tags into
  // text.
  w.Open("FECAEADetRequest").Raw(CaeDetailInside(voucher_type, v)).Element("CAEA", caea);
  if (!generated.empty()) w.Element("CbteFchHsGen", generated);
  w.Close("FECAEADetRequest");
  return w.str();
}

bool IsCaeaDetail(const std::string& xml) {
  std::unique_ptr<XmlElement> doc = ParseXml(xml);
  const XmlElement* root = RootOf(doc.get());
  // CbteDesde tells a full detail from a hollow one: if CaeDetailInside finds nothing, the text
  // still has its CAEA but no CbteDesde.
  return root != nullptr && root->name == "FECAEADetRequest" && Child(root, "CAEA") != nullptr &&
         Child(root, "CbteDesde") != nullptr;
}

std::string CaeaInformBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type,
                           const std::vector<std::string>& details) {
  XmlWriter w;
  OpenOperation(w, "FECAEARegInformativo");
  WriteAuth(w, auth);
  // CantReg is taken from `details`, so it matches the number written below. Point of sale and
  // voucher type appear once, so the details of one call must share them.
  w.Open("FeCAEARegInfReq")
      .Open("FeCabReq")
      .Element("CantReg", std::to_string(details.size()))
      .Element("PtoVta", std::to_string(point_of_sale))
      .Element("CbteTipo", std::to_string(voucher_type))
      .Close("FeCabReq")
      .Open("FeDetReq");
  for (const std::string& d : details) w.Raw(d);
  w.Close("FeDetReq").Close("FeCAEARegInfReq").Close("FECAEARegInformativo");
  return w.str();
}

bool ReadCaeaInformAnswer(const SoapAnswer& soap, CaeaInformAnswer* out) {
  const XmlElement* r =
      ResultOf(soap, "FECAEARegInformativoResponse", "FECAEARegInformativoResult");
  if (r == nullptr) return false;
  *out = CaeaInformAnswer();
  out->error = FirstError(r);
  const XmlElement* items = Child(r, "FeDetResp");
  // No detail list still gives true with no items, as the answer may carry only an error.
  if (items == nullptr) return true;
  for (const XmlElement& item : items->children) {
    if (!HasLocalName(&item, "FECAEADetResponse")) continue;
    CaeaItem got;
    got.result = Text(&item, "Resultado");
    got.number = std::atof(Text(&item, "CbteDesde").c_str());
    if (const XmlElement* obs = Child(&item, "Observaciones"))
      for (const XmlElement& o : obs->children) {
        // Two observations are joined as "1: first | 2: second".
        if (!got.observations.empty()) got.observations += " | ";
        got.observations += Text(&o, "Code") + ": " + Text(&o, "Msg");
      }
    out->items.push_back(got);
  }
  return true;
}

std::string NoActivityBody(const WsfeAuth& auth, int32_t point_of_sale, const std::string& caea) {
  XmlWriter w;
  OpenOperation(w, "FECAEASinMovimientoInformar");
  WriteAuth(w, auth);
  w.Element("PtoVta", std::to_string(point_of_sale)).Element("CAEA", caea);
  w.Close("FECAEASinMovimientoInformar");
  return w.str();
}

bool ReadNoActivityAnswer(const SoapAnswer& soap, NoActivityAnswer* out) {
  const XmlElement* r =
      ResultOf(soap, "FECAEASinMovimientoInformarResponse", "FECAEASinMovimientoInformarResult");
  if (r == nullptr) return false;
  *out = NoActivityAnswer();
  out->error = FirstError(r);
  // The result is passed on as AFIP sent it; judging it is left to the caller.
  out->result = Text(r, "Resultado");
  return true;
}

}  // namespace qorbix
