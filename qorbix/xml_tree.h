// A received XML document read into a small tree of elements: enough to
// read SOAP answers by local name, whatever prefixes the server chose.
// Read with expat, the same reader on every platform the component runs on.
#ifndef QORBIX_XML_TREE_H_
#define QORBIX_XML_TREE_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorbix {

struct XmlElement {
  std::string name;  // as written, prefix included ("soap:Body")
  std::vector<std::pair<std::string, std::string>> attributes;
  // The character data directly inside this element, all of it in order.
  std::string text;
  std::vector<XmlElement> children;

  // An attribute's value, "" when absent.
  std::string Attribute(std::string_view attribute) const;
};

// The document as an unnamed node whose one child is the root element, so
// paths start at the root's name. Null when the text is not well-formed,
// has a document type declaration, or nests deeper than any answer does.
std::unique_ptr<XmlElement> ParseXml(std::string_view text);

// The document's root element, null when there is none.
const XmlElement* RootOf(const XmlElement* document);

}  // namespace qorbix

#endif  // QORBIX_XML_TREE_H_
