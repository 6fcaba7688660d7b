// The single-byte code page of a table's text, from its language-driver
// byte, with per-byte tables so that converting a row costs no iconv call.
#ifndef VANDREL_DBASE_TABLE_CODE_PAGE_H_
#define VANDREL_DBASE_TABLE_CODE_PAGE_H_

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "dbase/layer.h"

namespace vandrel::dbase {

class CodePage {
 public:
  // The code page a language-driver byte names; tables without one (0, or
  // a byte we do not know) use `otherwise`, the run's ANSI code page. Kept
  // for the life of the process.
  static const CodePage& ForLanguageDriver(uint8_t driver, const std::string& otherwise);
  static const CodePage& Named(const std::string& name);

  const std::string& Name() const { return name_; }
  std::string ToUtf8(const std::string& bytes) const;
  // Characters the code page cannot hold become "?".
  std::string FromUtf8(const std::string& utf8) const;

 private:
  explicit CodePage(const std::string& name);

  std::string name_;
  std::array<std::string, 128> high_;  // UTF-8 of bytes 0x80-0xFF
  std::unordered_map<std::string, char> reverse_;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_TABLE_CODE_PAGE_H_
