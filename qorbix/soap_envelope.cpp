/*
 * Wraps request bodies in a SOAP envelope and reads answers from a tree of XmlElement. ParseSoap
 * finds the first element inside Body and copies out the code and text of a Fault; Child, Path and
 * Text then look up single values below an element, while AddFields flattens everything below it
 * into a map. The lookups return pointers into the tree and copy no elements, so the tree must
 * outlive them.
 */
#include "qorbix/soap_envelope.h"

namespace qorbix {

std::string_view LocalName(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

namespace {

std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string SoapEnvelope(std::string_view body) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Header/><soap:Body>";
  // Nothing is escaped here: the body must already be well-formed XML.
  out += body;
  out += "</soap:Body></soap:Envelope>";
  return out;
}

bool HasLocalName(const XmlElement* node, std::string_view local_name) {
  return node != nullptr && LocalName(node->name) == local_name;
}

const XmlElement* Child(const XmlElement* node, std::string_view local_name) {
  if (node == nullptr) return nullptr;
  for (const XmlElement& c : node->children)
    if (LocalName(c.name) == local_name) return &c;
  return nullptr;
}

const XmlElement* Path(const XmlElement* node, std::string_view path) {
  // "a/b" finds a, then b below it; the last name has no slash and leaves the path empty. A
  // missing step makes `node` null, which ends the loop early.
  while (node != nullptr && !path.empty()) {
    size_t slash = path.find('/');
    node = Child(node, path.substr(0, slash));
    path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  }
  return node;
}

std::string Text(const XmlElement* node, std::string_view path) {
  const XmlElement* n = Path(node, path);
  return n != nullptr ? Trim(n->text) : "";
}

SoapAnswer ParseSoap(std::string_view text) {
  SoapAnswer a;
  std::shared_ptr<const XmlElement> doc = ParseXml(text);
  const XmlElement* envelope = RootOf(doc.get());
  if (!HasLocalName(envelope, "Envelope")) return a;
  const XmlElement* body = Child(envelope, "Body");
  if (body == nullptr || body->children.empty()) return a;
  const XmlElement* first = &body->children.front();
  a.parsed = true;
  // `payload` points into this tree, so the answer shares its ownership; without it the pointer
  // would dangle on return.
  a.doc = doc;
  a.payload = first;
  if (LocalName(first->name) == "Fault") {
    a.fault = true;
    a.fault_code = Text(first, "faultcode");
    a.fault_string = Text(first, "faultstring");
  }
  return a;
}

bool HoldsValue(const XmlElement& e) {
  return e.children.empty() && e.text.find_first_not_of(" \t\r\n") != std::string::npos;
}

void AddFields(const XmlElement& e, const std::string& prefix,
               std::map<std::string, std::string>* fields) {
  // Made anew in each call, so items are numbered within their own parent.
  std::map<std::string, int> seen;
  for (const XmlElement& child : e.children) {
    std::string name = prefix + std::string(LocalName(child.name));
    // A name that repeats keeps its last value, and the text is stored untrimmed. An element with
    // neither text nor children adds nothing.
    if (HoldsValue(child)) {
      (*fields)[name] = child.text;
    } else if (!child.children.empty()) {
      // With an empty starting prefix, a group directly under `e` gets no number: Iva gives
      // "Iva/", and the first AlicIva inside it "Iva/AlicIva[1]/". Namesakes are counted by the
      // name before its number is added.
      if (!prefix.empty()) name += "[" + std::to_string(++seen[name]) + "]";
      AddFields(child, name + "/", fields);
    }
  }
}

}  // namespace qorbix
