// Builds the small request documents as text: every request is a fixed
// shape with a handful of values, so escaping the values is all it takes.
#ifndef QORBIX_XML_WRITER_H_
#define QORBIX_XML_WRITER_H_

#include <string>
#include <string_view>

namespace qorbix {

// Escapes &, <, >, " and ' and drops the control characters that XML 1.0
// cannot carry, so no value can change the document's shape.
std::string XmlEscape(std::string_view text);

class XmlWriter {
 public:
  XmlWriter& Open(std::string_view name) {
    out_ += '<';
    out_ += name;
    out_ += '>';
    return *this;
  }
  XmlWriter& Close(std::string_view name) {
    out_ += "</";
    out_ += name;
    out_ += '>';
    return *this;
  }
  XmlWriter& Element(std::string_view name, std::string_view value) {
    Open(name);
    out_ += XmlEscape(value);
    return Close(name);
  }
  XmlWriter& Raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

}  // namespace qorbix

#endif  // QORBIX_XML_WRITER_H_
