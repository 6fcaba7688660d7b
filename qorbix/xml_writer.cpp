/*
 * Makes a value fit to stand between tags or inside a quoted attribute.
 */
#include "qorbix/xml_writer.h"

namespace qorbix {

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Compared unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be negative and
        // dropped.
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

}  // namespace qorbix
