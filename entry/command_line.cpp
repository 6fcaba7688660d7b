#include "entry/entry.h"

#include "platform/code_page.h"
#include "platform/rtl.h"

std::string BuildCommandLine(const std::vector<std::string>& arguments,
                             const std::string& ansi_code_page) {
  std::string line;
  for (const auto& given : arguments) {
    // A calling application that writes its ANSI code page (say "ó" as the
    // single byte 0xF3) is read in that code page, not turned into "?".
    std::string argument = IsUtf8(given) ? given : ToUtf8(given, ansi_code_page);
    std::string word;
    for (char c : argument)
      if (c != '"') word += c;
    if (!word.empty()) line += " " + word;
  }
  return Trim(line);
}
