/*
 * Translates between the bytes of a dBase III table and the program's own values, without touching
 * a file itself. ParseHeaderLength tells the caller how many header bytes to have in hand;
 * ParseHeader then checks those bytes and works out each field's offset, which the record code
 * relies on. DecodeField and EncodeField carry one field of a record each way, sharing ParseNumber
 * and the blank rules. Parsers and encoders that return a string return the fault in words, or an
 * empty string when all went well, and the caller adds the table's name and raises it.
 */
#include "dbase/dbf_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/rtl.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// Low byte first: 0x41 0x01 gives 0x0141, or 321. The casts to uint8_t keep a byte of 0x80 or more
// from being sign-extended and spoiling the other half. The caller makes sure that at + 1 is
// within the string.
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

// For fault messages: a space, a control character or a byte outside ASCII is shown as hex, since
// it would be invisible or garbled in the text.
std::string Printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u > 0x20 && u < 0x7F) return std::string(1, c);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", u);
  return hex;
}

// ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Some writers pad with NUL instead of spaces, so both count as empty wherever a field is trimmed.
bool Blank(char c) { return c == ' ' || c == '\0'; }

std::string TrimBlanks(const char* bytes, size_t length) {
  size_t b = 0, e = length;
  while (b < e && Blank(bytes[b])) ++b;
  while (e > b && Blank(bytes[e - 1])) --e;
  return std::string(bytes + b, e - b);
}

// Name of the field, and a fault when it is no usable column name.
std::string ParseName(const std::string& d, std::string* name) {
  // A name that fills all 11 bytes has no closing NUL, hence the bound. Whatever follows the first
  // NUL is ignored.
  size_t n = 0;
  while (n < 11 && d[n] != '\0') ++n;
  *name = d.substr(0, n);
  if (name->empty()) return "un campo sin nombre";
  for (char c : *name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '"')
      return "el nombre de campo '" + *name + "' tiene el caracter " + Printable(c);
  }
  return "";
}

// Checks length and decimals of one field against what dBase III allows.
std::string CheckSize(const Field& f) {
  const std::string where = "la columna " + f.name + " ";
  switch (f.type) {
    case 'C':
      if (f.length < 1) return where + "tiene largo 0";
      return "";
    case 'N':
    case 'F':
      if (f.length < 1 || f.length > 32)
        return where + "tiene el largo numerico " + std::to_string(f.length);
      // Only decimals equal to or above the length are refused here; whether a given value fits is
      // settled in EncodeNumber, once it is formatted.
      if (f.decimals >= f.length)
        return where + "tiene " + std::to_string(f.decimals) + " decimales en un largo de " +
               std::to_string(f.length);
      return "";
    case 'D':
      return f.length == 8 ? "" : where + "es una fecha de largo " + std::to_string(f.length);
    case 'L': return f.length == 1 ? "" : where + "es logica de largo " + std::to_string(f.length);
    case 'M': return f.length == 10 ? "" : where + "es memo de largo " + std::to_string(f.length);
    default: return where + "es de un tipo que dBase III no tiene ('" + Printable(f.type) + "')";
  }
}

std::string Describe(const Field& f) {
  std::string s = f.name + " (" + std::string(1, f.type) + " " + std::to_string(f.length);
  if (f.type == 'N' || f.type == 'F') s += "," + std::to_string(f.decimals);
  return s + ")";
}

std::string FormatNumber(double v, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // "-0.00" would read back as zero anyway; store it as zero.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Blank text is refused here, as ParseNumber wants at least one digit; only a Null value is stored
// as a blank number.
std::string EncodeNumber(const Field& f, const Value& v, std::string* out) {
  double number = v.number;
  if (v.kind == Value::Kind::Text && !ParseNumber(v.text, &number))
    return "'" + v.text + "' no es un numero, para la columna " + Describe(f);
  if (!std::isfinite(number))
    return "un valor que no es un numero finito, para la columna " + Describe(f);
  // The width is judged after rounding, since rounding can add a digit: 99.996 for a column N 5,2
  // becomes "100.00", six characters, and is refused rather than cut.
  std::string text = FormatNumber(number, f.decimals);
  if (text.size() > static_cast<size_t>(f.length))
    return "el valor " + FormatNumber(number, f.decimals) + " no cabe en la columna " + Describe(f);
  *out = std::string(f.length - text.size(), ' ') + text;
  return "";
}

// A number is taken as its digits, so 20240131 means 2024-01-31. Blank text stores a blank date,
// which DecodeField reads back as Null. *out is set only on success.
std::string EncodeDate(const Field& f, const Value& v, std::string* out) {
  std::string text = v.text;
  if (v.kind == Value::Kind::Number) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v.number);
    text = buf;
  }
  if (v.kind == Value::Kind::Text && Trim(text).empty()) {
    *out = std::string(8, ' ');
    return "";
  }
  std::string date;
  if (!NormalizeDate(Trim(text), &date))
    return "'" + text + "' no es una fecha, para la columna " + Describe(f);
  *out = date;
  return "";
}

// Only the first letter of a text counts, so "Yes" stores T and "no" stores F. Blank text stores
// '?', which reads back as Null.
std::string EncodeLogical(const Field& f, const Value& v, std::string* out) {
  if (v.kind == Value::Kind::Number) {
    *out = v.number != 0 ? "T" : "F";
    return "";
  }
  std::string t = Trim(v.text);
  if (t.empty()) *out = "?";
  else if (std::strchr("TtYy", t[0]) != nullptr) *out = "T";
  else if (std::strchr("FfNn", t[0]) != nullptr) *out = "F";
  else return "'" + v.text + "' is not a logical value, for column " + Describe(f);
  return "";
}

}  // namespace

bool Header::HasMemo() const {
  for (const Field& f : fields)
    if (f.type == 'M') return true;
  return false;
}

// Needs only the fixed prefix, so File::Refresh can call it on a first short read and learn
// whether it must read more. *length may already be set when a fault is returned, so the fault is
// to be looked at first.
std::string ParseHeaderLength(const std::string& prefix, uint16_t* length) {
  if (prefix.size() < kHeaderPrefix)
    return "el archivo es demasiado corto para un encabezado dBase (" +
           std::to_string(prefix.size()) + " bytes)";
  uint8_t version = static_cast<uint8_t>(prefix[0]);
  if (version != kVersionDbase3 && version != kVersionDbase3Memo) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    return std::string("no es una tabla dBase III (byte de version ") + hex + ")";
  }
  *length = Le16(prefix, 8);
  // The smallest header is the prefix, one field descriptor and the terminator byte.
  if (*length < kHeaderPrefix + kDescriptorSize + 1)
    return "el largo de encabezado " + std::to_string(*length) + " no deja lugar para un campo";
  return "";
}

// Builds into a local header and moves it to *out only at the end, so a fault leaves the caller's
// header as it was.
std::string ParseHeader(const std::string& bytes, Header* out) {
  Header h;
  std::string fault = ParseHeaderLength(bytes, &h.header_length);
  if (!fault.empty()) return fault;
  if (bytes.size() < h.header_length)
    return "el encabezado esta cortado: declara " + std::to_string(h.header_length) +
           " bytes y el archivo tiene " + std::to_string(bytes.size());
  h.version = static_cast<uint8_t>(bytes[0]);
  h.record_count = Le32(bytes, 4);
  h.record_length = Le16(bytes, 10);
  h.language_driver = static_cast<uint8_t>(bytes[29]);
  // Offsets start at 1 because byte 0 of a record is its deletion flag. Columns C 10 and N 8 get
  // offsets 1 and 11, and the record length must then be 19.
  size_t at = kHeaderPrefix, offset = 1;
  std::set<std::string> names;
  while (true) {
    if (at >= h.header_length)
      return "la lista de campos no termina dentro de los " + std::to_string(h.header_length) +
             " bytes del encabezado";
    // Checked before the room for a whole descriptor, because the terminator may be the header's
    // last byte. Header bytes after it are not looked at.
    if (static_cast<uint8_t>(bytes[at]) == kTerminator) break;
    if (at + kDescriptorSize > h.header_length)
      return "la lista de campos sigue despues de los " + std::to_string(h.header_length) +
             " bytes del encabezado";
    const std::string d = bytes.substr(at, kDescriptorSize);
    Field f;
    fault = ParseName(d, &f.name);
    if (!fault.empty()) return fault;
    f.type = d[11];
    f.length = static_cast<uint8_t>(d[16]);
    f.decimals = static_cast<uint8_t>(d[17]);
    f.offset = offset;
    fault = CheckSize(f);
    if (!fault.empty()) return fault;
    // Names that differ only in case count as the same column.
    if (!names.insert(Upper(f.name)).second) return "la columna " + f.name + " aparece dos veces";
    offset += f.length;
    h.fields.push_back(f);
    at += kDescriptorSize;
  }
  if (h.fields.empty()) return "la tabla no tiene campos";
  // Reads and writes step through the file by record_length while fields are found by offset, so
  // the two must agree or the columns would be cut from the wrong bytes.
  if (h.record_length != offset)
    return "el largo de registro del encabezado, " + std::to_string(h.record_length) +
           ", no coincide con sus campos (" + std::to_string(offset) + " bytes)";
  *out = std::move(h);
  return "";
}

// Compares what decides where a field's bytes lie and how they are read. The record count is left
// out on purpose of use: File::Recount expects it to change while the layout stays.
bool SameLayout(const Header& a, const Header& b) {
  if (a.record_length != b.record_length || a.header_length != b.header_length ||
      a.fields.size() != b.fields.size())
    return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const Field &x = a.fields[i], &y = b.fields[i];
    if (x.name != y.name || x.type != y.type || x.length != y.length || x.decimals != y.decimals)
      return false;
  }
  return true;
}

// The seven bytes that File writes at offset 1 of the header: year since 1900, month, day, then
// the count with its low byte first. For 2024 the year byte is 124, and a count of 300 becomes
// 0x2C 0x01 0x00 0x00. File::Touch keeps just the first three, so this order matters to it.
std::string EncodeDateAndCount(int year, int month, int day, uint32_t count) {
  std::string b(7, '\0');
  b[0] = static_cast<char>((year - 1900) & 0xFF);
  b[1] = static_cast<char>(month);
  b[2] = static_cast<char>(day);
  for (int i = 0; i < 4; ++i) b[3 + i] = static_cast<char>(count >> (8 * i) & 0xFF);
  return b;
}

bool ParseNumber(const std::string& text, double* out) {
  return ParseNumber(text.data(), text.size(), out);
}

// Every field of a table is read through here, so the usual case (at most
// 15 digits) is worked out without strtod: such a mantissa and a power of
// ten up to 1e15 are exact doubles, so one division rounds exactly as
// strtod does.
bool ParseNumber(const char* text, size_t length, double* out) {
  size_t b = 0, e = length;
  while (b < e && Blank(text[b])) ++b;
  while (e > b && Blank(text[e - 1])) --e;
  size_t i = b, digits = 0, decimals = 0;
  bool negative = false, point = false;
  int64_t mantissa = 0;
  if (i < e && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  for (; i < e; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      // Digits past the fifteenth are counted but not added, which keeps the mantissa from
      // overflowing; strtod reads the text afresh in that case. Leading zeros count as digits too.
      if (++digits <= 15) mantissa = mantissa * 10 + (text[i] - '0');
      // Adds one for each digit after the point. "-12.50" ends with mantissa 1250 and decimals 2,
      // so 1250 / 100 gives 12.5, then negated.
      decimals += point;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Catches blank text, a lone sign and a lone point.
  if (digits == 0) return false;
  // This bound also keeps decimals within kPowers, as there can be no more decimals than digits.
  if (digits <= 15) {
    static const double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double v = static_cast<double>(mantissa) / kPowers[decimals];
    *out = negative ? -v : v;
    return true;
  }
  std::string t(text + b, e - b);
  *out = std::strtod(t.c_str(), nullptr);  // the program keeps the C locale
  return std::isfinite(*out);
}

// Accepts "20240131" and "2024-01-31" and gives "20240131" for both. *out is left alone when the
// text is refused.
bool NormalizeDate(const std::string& text, std::string* out) {
  std::string digits;
  if (text.size() == 8) digits = text;
  else if (text.size() == 10 && text[4] == '-' && text[7] == '-')
    digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  else return false;
  // Must come before atoi, which would accept signs and blanks and stop quietly at a letter.
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  TDateTime unused;
  if (!TryEncodeDate(std::atoi(digits.substr(0, 4).c_str()), std::atoi(digits.substr(4, 2).c_str()),
                     std::atoi(digits.substr(6, 2).c_str()), &unused))
    return false;
  *out = digits;
  return true;
}

// Expects `bytes` to point at the field itself, with f.length bytes to read. When the kind comes
// back as Null, text and number may still hold what an earlier call left there.
std::string DecodeField(const Field& f, const char* bytes, Value* out) {
  out->kind = Value::Kind::Null;
  switch (f.type) {
    case 'C': {
      // Only trailing blanks go; leading ones belong to the text. A column of nothing but blanks
      // is Null, so an empty text that was stored comes back as Null.
      size_t e = f.length;
      while (e > 0 && Blank(bytes[e - 1])) --e;
      if (e == 0) return "";
      out->kind = Value::Kind::Text;
      out->text.assign(bytes, e);
      return "";
    }
    case 'N':
    case 'F': {
      size_t e = f.length;
      while (e > 0 && Blank(bytes[e - 1])) --e;
      if (e == 0) return "";
      if (!ParseNumber(bytes, e, &out->number))
        return "la columna " + f.name + " tiene '" + TrimBlanks(bytes, f.length) +
               "', que no es un numero";
      out->kind = Value::Kind::Number;
      return "";
    }
    case 'D': {
      // The text is handed on as found, without passing through NormalizeDate, so a date that
      // another program wrote badly does not stop the read.
      std::string t = TrimBlanks(bytes, f.length);
      if (t.empty()) return "";
      out->kind = Value::Kind::Text;
      out->text = t;
      return "";
    }
    case 'L':
      // strchr also finds the NUL that closes its string, so without the second test a NUL byte
      // would read as true. Anything but these letters, '?' included, stays Null.
      if (std::strchr("TtYy", bytes[0]) != nullptr && bytes[0] != '\0') {
        out->kind = Value::Kind::Number;
        out->number = 1;
      } else if (std::strchr("FfNn", bytes[0]) != nullptr && bytes[0] != '\0') {
        out->kind = Value::Kind::Number;
        out->number = 0;
      }
      return "";
    default: return "la columna " + f.name + " es un campo memo, que vandrel no lee";
  }
}

// On success *out is exactly f.length bytes, given a field that passed CheckSize, so that the
// fields after it in the record keep their offsets.
std::string EncodeField(const Field& f, const Value& v, std::string* out) {
  if (v.kind == Value::Kind::Null) {
    *out = std::string(f.length, f.type == 'L' ? '?' : ' ');
    return "";
  }
  switch (f.type) {
    case 'C': {
      std::string text = v.text;
      if (v.kind == Value::Kind::Number) {
        char buf[64];
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is stored as "0.3".
        std::snprintf(buf, sizeof buf, "%.15g", v.number);
        text = buf;
      }
      // Text too long for the column is cut at its length in bytes without a fault, unlike a
      // number in a numeric column.
      if (text.size() > static_cast<size_t>(f.length)) text.resize(f.length);
      *out = text + std::string(f.length - text.size(), ' ');
      return "";
    }
    case 'N':
    case 'F': return EncodeNumber(f, v, out);
    case 'D': return EncodeDate(f, v, out);
    case 'L': return EncodeLogical(f, v, out);
    default: return "la columna " + f.name + " es un campo memo, que vandrel no escribe";
  }
}

}  // namespace vandrel::dbase
