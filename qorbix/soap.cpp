/*
 * Wraps request bodies in a SOAP envelope and reads answers with pugixml. ParseSoap loads the
 * text, goes from the root element to the first element inside Body, and fills in the fault fields
 * when that element is a Fault. The lookups build on each other: Text uses Path, Path uses Child,
 * and Child compares local names, so an absent step passes on as an empty node and ends as "".
 */
#include "qorbix/soap.h"

namespace qorbix {

std::string_view LocalName(const char* name) {
  std::string_view n(name);
  size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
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
  // The body goes in as it is, so the caller must have escaped its values already.
  out += body;
  out += "</soap:Body></soap:Envelope>";
  return out;
}

bool HasLocalName(pugi::xml_node node, std::string_view local_name) {
  return node.type() == pugi::node_element && LocalName(node.name()) == local_name;
}

pugi::xml_node Child(pugi::xml_node node, std::string_view local_name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && LocalName(c.name()) == local_name)
      return c;
  }
  return pugi::xml_node();
}

pugi::xml_node Path(pugi::xml_node node, std::string_view path) {
  // Each round takes one name off the front: "a/b" finds a, then b below it. An empty path gives
  // the node itself, and a missing step ends the loop.
  while (node && !path.empty()) {
    size_t slash = path.find('/');
    node = Child(node, path.substr(0, slash));
    path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  }
  return node;
}

std::string Text(pugi::xml_node node, std::string_view path) {
  pugi::xml_node n = Path(node, path);
  return n ? Trim(n.child_value()) : "";
}

SoapAnswer ParseSoap(std::string_view text) {
  SoapAnswer a;
  a.doc = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result r =
      a.doc->load_buffer(text.data(), text.size(), pugi::parse_default,
                         pugi::encoding_utf8);
  // This return and the ones below leave `parsed` false, although `doc` is already set.
  if (!r) return a;
  pugi::xml_node envelope = a.doc->document_element();
  if (LocalName(envelope.name()) != "Envelope") return a;
  pugi::xml_node body = Child(envelope, "Body");
  if (!body) return a;
  pugi::xml_node first = body.find_child(
      [](pugi::xml_node n) { return n.type() == pugi::node_element; });
  if (!first) return a;
  a.parsed = true;
  // A pugixml node is only a handle into its document, so `payload` is usable only while a copy of
  // `doc` is held.
  a.payload = first;
  if (LocalName(first.name()) == "Fault") {
    a.fault = true;
    a.fault_code = Text(first, "faultcode");
    a.fault_string = Text(first, "faultstring");
  }
  return a;
}

}  // namespace qorbix
