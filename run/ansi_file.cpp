#include "run/ansi_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/code_page.h"
#include "platform/exception.h"
#include "platform/whole_file.h"
#include "run/layer.h"

namespace vandrel::run {

// Cuts a document into lines at CR LF, CR or LF, as a string list does: a
// line break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void WriteAnsiLines(const std::string& path, const std::vector<std::string>& lines,
                    const std::string& codepage) {
  std::string bytes;
  // A value that holds a bare LF or CR (an AFIP text, say) still ends every
  // line of the file in CR LF.
  for (const auto& line : lines) {
    std::vector<std::string> parts = SplitLines(line);
    if (parts.empty()) parts.push_back("");  // an empty line stays a line
    for (const auto& part : parts) bytes += FromUtf8(part, codepage) + "\r\n";
  }
  WriteWholeFile(path, bytes);
}

namespace {

// The name an XML reader knows the code page by.
std::string XmlEncodingName(const std::string& codepage) {
  std::string upper;
  for (char c : codepage) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool numbered = upper.size() > 2 && upper.compare(0, 2, "CP") == 0 &&
                  upper.find_first_not_of("0123456789", 2) == std::string::npos;
  if (!numbered) return codepage;
  std::string number = upper.substr(2);
  return (number.size() == 4 && number.compare(0, 3, "125") == 0 ? "windows-" : "IBM") + number;
}

// The dumps are written in the ANSI code page, so their declaration must
// name it: a reader told "utf-8" would misread every accent.
std::string DeclaringEncoding(const std::string& xml, const std::string& encoding) {
  const std::string attribute = "encoding=\"" + encoding + "\"";
  if (xml.empty()) return xml;
  if (xml.compare(0, 5, "<?xml") != 0) return "<?xml version=\"1.0\" " + attribute + "?>\r\n" + xml;
  size_t end = xml.find("?>");
  if (end == std::string::npos) return xml;
  std::string declaration = xml.substr(0, end);
  size_t at = declaration.find("encoding=");
  if (at == std::string::npos) {
    declaration += " " + attribute;
  } else if (at + 9 < declaration.size()) {
    char quote = declaration[at + 9];
    size_t close = declaration.find(quote, at + 10);
    if (close == std::string::npos) return xml;
    declaration.replace(at, close + 1 - at, attribute);
  }
  return declaration + xml.substr(end);
}

}  // namespace

void WriteXmlDump(const std::string& path, const std::string& xml, const std::string& codepage) {
  WriteAnsiLines(path, SplitLines(DeclaringEncoding(xml, XmlEncodingName(codepage))), codepage);
}

}  // namespace vandrel::run
