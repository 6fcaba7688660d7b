#include "entry/entry.h"

#include "platform/code_page.h"
#include "platform/rtl.h"
#include "entry/layer.h"

namespace vandrel::entry {

namespace {

// What the parameter parser splits words at.
bool IsBlank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

bool HoldsBlank(const std::string& text) {
  for (char c : text)
    if (IsBlank(c)) return true;
  return false;
}

std::string WithoutQuotes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

// Read back by the parser as `text` whole: a doubled quote stands for one.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string BuildCommandLine(const std::vector<std::string>& arguments,
                             const std::string& ansi_code_page) {
  const bool whole_line = arguments.size() == 1;
  std::string line;
  for (const auto& given : arguments) {
    // A calling application that writes its ANSI code page (say "ó" as the
    // single byte 0xF3) is read in that code page, not turned into "?".
    std::string argument = IsUtf8(given) ? given : ToUtf8(given, ansi_code_page);
    if (Trim(argument).empty()) continue;
    const std::string word =
        !whole_line && HoldsBlank(argument) ? Quoted(argument) : WithoutQuotes(argument);
    if (!word.empty()) line += " " + word;
  }
  return Trim(line);
}

}  // namespace vandrel::entry
