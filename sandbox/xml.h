// Reading SOAP requests with namespaces taken seriously (pugixml itself
// ignores them), and writing escaped XML text.
#ifndef VANDREL_SANDBOX_XML_H_
#define VANDREL_SANDBOX_XML_H_

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace sbx {

// Parses `text`; refuses DOCTYPE (SOAP forbids it, and it is how entity
// tricks get in). On failure returns false with a short reason.
bool parse_xml(const std::string& text, pugi::xml_document* doc, std::string* error);

std::string local_name(pugi::xml_node node);
// The namespace URI the element's prefix (or default namespace) is bound to.
std::string namespace_uri(pugi::xml_node node);

// First element child with this namespace and local name, or an empty node.
pugi::xml_node child(pugi::xml_node parent, const char* ns, const char* name);
std::vector<pugi::xml_node> children(pugi::xml_node parent, const char* ns, const char* name);
// First element child, whatever its name.
pugi::xml_node first_element(pugi::xml_node parent);

// The element's text with surrounding white space removed.
std::string text_of(pugi::xml_node node);

// Escapes for element content and attribute values alike.
std::string xml_escape(const std::string& text);

// "<name>escaped value</name>"
std::string element(const char* name, const std::string& value);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_XML_H_
