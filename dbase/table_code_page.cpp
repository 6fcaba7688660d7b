/*
 * Converts table text between a single-byte code page and UTF-8. ForLanguageDriver picks the page
 * from a table's driver byte and Named builds it on first use, then keeps it. The constructor
 * fills one table for each direction, covering bytes 0x80 to 0xFF, and ToUtf8 and FromUtf8 work
 * from these alone. Bytes below 0x80 pass unchanged both ways, and what has no counterpart becomes
 * "?".
 */
#include "dbase/table_code_page.h"

#include <map>
#include <memory>

#include "platform/code_page.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// Language-driver bytes of single-byte code pages, as dBase and its
// successors write them.
const char* DriverCodePage(uint8_t driver) {
  switch (driver) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03: return "CP1252";
    case 0x57: return "CP1252";
    case 0x58: return "CP1252";
    case 0x59: return "CP1252";
    case 0x64: return "CP852";
    case 0x65: return "CP866";
    case 0x66: return "CP865";
    case 0x67: return "CP861";
    case 0x6A: return "CP737";
    case 0x6B: return "CP857";
    case 0x26: return "CP866";
    case 0x37: return "CP850";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCA: return "CP1254";
    case 0xCB: return "CP1253";
    default: return nullptr;
  }
}

// Length of the UTF-8 sequence at s[i], or 0 when it is malformed or cut off by the end of the
// string. The lead byte's top bits decide: 0xC3 >> 5 is 6, so 2 bytes; a stray 0x80 fits no case.
size_t Utf8Length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

CodePage::CodePage(const std::string& name) : name_(name) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = platform::ToUtf8(one, name);
    if (utf8 == "?") utf8.clear();  // no character at this byte
    high_[b - 0x80] = utf8;
    // emplace keeps the first entry, so if two bytes stand for the same character, the lower one
    // is written back.
    if (!utf8.empty()) reverse_.emplace(utf8, static_cast<char>(b));
  }
}

const CodePage& CodePage::Named(const std::string& name) {
  // Pages stay until the program ends, so callers may keep the reference.
  static std::map<std::string, std::unique_ptr<CodePage>> pages;
  auto& page = pages[name];
  if (!page) page.reset(new CodePage(name));
  return *page;
}

const CodePage& CodePage::ForLanguageDriver(uint8_t driver, const std::string& otherwise) {
  const char* name = DriverCodePage(driver);
  // A driver byte outside the table, such as 0, leaves the choice to the caller's `otherwise`.
  return Named(name != nullptr ? name : otherwise);
}

std::string CodePage::ToUtf8(const std::string& bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80) out += c;
    else if (!high_[u - 0x80].empty()) out += high_[u - 0x80];
    else out += '?';
  }
  return out;
}

std::string CodePage::FromUtf8(const std::string& utf8) const {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    size_t n = Utf8Length(utf8, i);
    if (n == 0) {
      // Only one byte is skipped, so reading picks up again at the next good sequence.
      out += '?';
      ++i;
      continue;
    }
    auto it = reverse_.find(utf8.substr(i, n));
    // A whole character gives one byte: the three bytes of the euro sign become a single "?" in
    // CP437, which lacks it. The result is thus never longer than the input.
    out += it != reverse_.end() ? it->second : '?';
    i += n;
  }
  return out;
}

}  // namespace vandrel::dbase
