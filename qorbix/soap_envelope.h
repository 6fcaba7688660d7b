// SOAP 1.1 envelopes: wrapping a request body, and reading an answer by
// local names, whatever prefixes the server chose.
#ifndef VANDREL_QORBIX_SOAP_ENVELOPE_H_
#define VANDREL_QORBIX_SOAP_ENVELOPE_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "qorbix/xml_tree.h"

namespace qorbix {

std::string SoapEnvelope(std::string_view body);

// What came back. `parsed` is false for anything that is not a SOAP
// envelope with a body (HTML error pages, truncated or garbage bytes).
struct SoapAnswer {
  bool parsed = false;
  bool fault = false;
  std::string fault_code;
  std::string fault_string;
  const XmlElement* payload = nullptr;    // the first element inside Body
  std::shared_ptr<const XmlElement> doc;  // holds `payload`
};

SoapAnswer ParseSoap(std::string_view text);

// An element's name without its namespace prefix.
std::string_view LocalName(std::string_view name);
// Each takes a null element as an absent one and gives null or "" then.
bool HasLocalName(const XmlElement* node, std::string_view local_name);

// The first child element with this local name, or null.
const XmlElement* Child(const XmlElement* node, std::string_view local_name);
// Follows a path of local names separated by "/".
const XmlElement* Path(const XmlElement* node, std::string_view path);
// The trimmed text of the element at `path` ("" when absent).
std::string Text(const XmlElement* node, std::string_view path);

// An element that holds a value: text and no elements inside.
bool HoldsValue(const XmlElement& e);
// Adds every value below `e` to `fields` by its path: an element with text
// and no elements inside by its name after `prefix`, the children of a list
// item (an element inside a group, such as Iva/AlicIva) under the item's
// name and its place among its namesakes, counted from 1:
// "Iva/AlicIva[2]/BaseImp".
void AddFields(const XmlElement& e, const std::string& prefix,
               std::map<std::string, std::string>* fields);

}  // namespace qorbix

#endif  // VANDREL_QORBIX_SOAP_ENVELOPE_H_
