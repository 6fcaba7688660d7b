/*
 * Turns XML text into a pugixml tree, finds elements in it by namespace URI and local name, and
 * writes escaped elements. A tree comes from parse_xml, after which child and children match
 * through local_name and namespace_uri, so the prefix a sender picked makes no difference. Lookups
 * that find nothing give an empty node or list.
 */
#include "sandbox/xml.h"

#include <cstring>

namespace sbx {

bool parse_xml(const std::string& text, pugi::xml_document* doc, std::string* error) {
  // pugixml's default flags drop a DOCTYPE silently; parse_doctype keeps it as a node so that the
  // loop below can see and refuse it.
  const pugi::xml_parse_result r = doc->load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
  if (!r) {
    *error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
    return false;
  }
  for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      *error = "DOCTYPE is not allowed";
      return false;
    }
  }
  if (!doc->document_element()) {
    *error = "no root element";
    return false;
  }
  return true;
}

std::string local_name(pugi::xml_node node) {
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

std::string namespace_uri(pugi::xml_node node) {
  const std::string name = node.name();
  // "soap:Body" looks for the attribute "xmlns:soap", plain "Body" for "xmlns". The walk goes
  // outwards from the node itself, so the nearest declaration wins; a prefix bound nowhere gives
  // "".
  const size_t colon = name.find(':');
  const std::string attr = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (n.type() != pugi::node_element) continue;
    const pugi::xml_attribute a = n.attribute(attr.c_str());
    if (a) return a.value();
  }
  return "";
}

pugi::xml_node child(pugi::xml_node parent, const char* ns, const char* name) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && local_name(n) == name && namespace_uri(n) == ns) return n;
  }
  return pugi::xml_node();
}

std::vector<pugi::xml_node> children(pugi::xml_node parent, const char* ns, const char* name) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && local_name(n) == name && namespace_uri(n) == ns)
      out.push_back(n);
  }
  return out;
}

pugi::xml_node first_element(pugi::xml_node parent) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return pugi::xml_node();
}

std::string text_of(pugi::xml_node node) {
  const std::string t = node.text().get();
  const char* ws = " \t\r\n";
  const size_t b = t.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  // For "  12 \n" the first kept character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters
  // remain.
  return t.substr(b, t.find_last_not_of(ws) - b + 1);
}

std::string xml_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The name is written as it is; just the value is escaped.
std::string element(const char* name, const std::string& value) {
  return std::string("<") + name + ">" + xml_escape(value) + "</" + name + ">";
}

}  // namespace sbx
