// SOAP 1.1 envelopes: wrapping a request body, and reading an answer by
// local names, whatever prefixes the server chose.
#ifndef QORBIX_SOAP_H_
#define QORBIX_SOAP_H_

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace qorbix {

std::string SoapEnvelope(std::string_view body);

// What came back. `parsed` is false for anything that is not a SOAP
// envelope with a body (HTML error pages, truncated or garbage bytes).
struct SoapAnswer {
  bool parsed = false;
  bool fault = false;
  std::string fault_code;
  std::string fault_string;
  pugi::xml_node payload;  // the first element inside Body
  std::shared_ptr<pugi::xml_document> doc;
};

SoapAnswer ParseSoap(std::string_view text);

// An element's name without its namespace prefix.
std::string_view LocalName(const char* name);
bool HasLocalName(pugi::xml_node node, std::string_view local_name);

// The first child element with this local name, or an empty node.
pugi::xml_node Child(pugi::xml_node node, std::string_view local_name);
// Follows a path of local names separated by "/".
pugi::xml_node Path(pugi::xml_node node, std::string_view path);
// The trimmed text of the element at `path` ("" when absent).
std::string Text(pugi::xml_node node, std::string_view path);

}  // namespace qorbix

#endif  // QORBIX_SOAP_H_
