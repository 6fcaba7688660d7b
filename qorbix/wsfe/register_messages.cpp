/*
 * Builds the XML bodies of two look-ups, a taxpayer's record and the FCE obligation, and turns
 * their parsed answers into flat maps from path to text. A request function takes the service's
 * ticket and writes text; it sends nothing. Each reader clears its outputs first, then turns away
 * an unparsed answer, a fault or another operation's payload, so after false the caller must look
 * at the SoapAnswer itself to tell these apart.
 */
#include "qorbix/wsfe/register_messages.h"

#include "qorbix/xml_writer.h"

namespace qorbix {
namespace {

bool IsSimple(const XmlElement& e) { return e.children.empty(); }

// As AddFields, but a repeated value is also kept by its place: "x[2]".
void AddPersonFields(const XmlElement& e, const std::string& prefix, AnswerFields* fields) {
  std::map<std::string, int> seen;
  for (const XmlElement& child : e.children) {
    std::string name = prefix + std::string(LocalName(child.name));
    // Counted per name within this one group: `seen` is local to the call, so places start again
    // at 1 in every nested group.
    const int place = ++seen[name];
    if (IsSimple(child)) {
      if (place == 1) (*fields)[name] = child.text;
      (*fields)[name + "[" + std::to_string(place) + "]"] = child.text;
    } else {
      // A group directly under personaReturn has an empty prefix and gets no place; deeper groups
      // do, which gives keys such as datosRegimenGeneral/impuesto[2]/idImpuesto.
      if (!prefix.empty()) name += "[" + std::to_string(place) + "]";
      AddPersonFields(child, name + "/", fields);
    }
  }
}

// The first element named `name` at or below `e`, depth first.
const XmlElement* Find(const XmlElement* e, const char* name) {
  if (e == nullptr) return nullptr;
  if (LocalName(e->name) == name) return e;
  for (const XmlElement& c : e->children)
    if (const XmlElement* found = Find(&c, name)) return found;
  return nullptr;
}

void CollectErrors(const XmlElement* e, std::string* refusal) {
  if (e == nullptr) return;
  if (LocalName(e->name) == "codigoDescripcion") {
    const std::string one = Text(e, "codigo") + ": " + Text(e, "descripcion");
    *refusal += (refusal->empty() ? "" : " | ") + one;
    return;
  }
  for (const XmlElement& c : e->children) CollectErrors(&c, refusal);
}

}  // namespace

std::string PersonRequestBody(const ServiceTicket& t, const std::string& person_cuit) {
  XmlWriter w;
  // The namespace is bound to a prefix that only the operation element uses, so token and the
  // other children stay unqualified.
  w.Raw("<a5:getPersona_v2 xmlns:a5=\"").Raw(kRegisterNamespace).Raw("\">");
  w.Element("token", t.token)
      .Element("sign", t.sign)
      .Element("cuitRepresentada", t.cuit)
      .Element("idPersona", person_cuit);
  w.Raw("</a5:getPersona_v2>");
  return w.str();
}

std::string FceObligationBody(const ServiceTicket& t, const std::string& person_cuit,
                              const std::string& date) {
  // 20240315 becomes 2024-03-15; text of another length goes out as it came.
  const std::string day =
      date.size() == 8 ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6) : date;
  XmlWriter w;
  w.Raw("<fec:consultarMontoObligadoRecepcion xmlns:fec=\"").Raw(kFceNamespace).Raw("\">");
  w.Open("authRequest")
      .Element("token", t.token)
      .Element("sign", t.sign)
      .Element("cuitRepresentada", t.cuit)
      .Close("authRequest")
      .Element("cuitConsultada", person_cuit)
      .Element("fechaEmision", day);
  w.Raw("</fec:consultarMontoObligadoRecepcion>");
  return w.str();
}

bool ReadPersonAnswer(const SoapAnswer& soap, AnswerFields* fields) {
  fields->clear();
  if (!soap.parsed || soap.fault || !HasLocalName(soap.payload, "getPersona_v2Response"))
    return false;
  const XmlElement* person = Child(soap.payload, "personaReturn");
  if (person == nullptr) return false;
  AddPersonFields(*person, "", fields);
  return true;
}

bool ReadFceAnswer(const SoapAnswer& soap, AnswerFields* fields, std::string* refusal) {
  fields->clear();
  refusal->clear();
  if (!soap.parsed || soap.fault ||
      !HasLocalName(soap.payload, "consultarMontoObligadoRecepcionResponse"))
    return false;
  for (const char* name : {"obligado", "montoDesde"})
    if (const XmlElement* e = Find(soap.payload, name)) (*fields)[name] = Text(e, "");
  CollectErrors(soap.payload, refusal);
  // An answer holding neither obligado nor an error counts as no answer; montoDesde alone is not
  // enough.
  return !refusal->empty() || fields->count("obligado") != 0;
}

}  // namespace qorbix
