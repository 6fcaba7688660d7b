// The dBase III file format, without any I/O: the header and its field
// descriptors, and the text form of each field type inside a record.
//
// A file is a 32-byte header, one 32-byte descriptor per field, a 0x0D
// terminator, then fixed-length records (a deletion flag byte, ' ' or '*',
// followed by the fields in order) and a 0x1A end marker.
#ifndef VANDREL_DBASE_DBF_FORMAT_H_
#define VANDREL_DBASE_DBF_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbase/layer.h"

namespace vandrel::dbase {

constexpr size_t kHeaderPrefix = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kEndMarker = 0x1A;
constexpr uint8_t kVersionDbase3 = 0x03;
constexpr uint8_t kVersionDbase3Memo = 0x83;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';

struct Field {
  std::string name;  // as stored, ASCII
  char type = 'C';   // C N F D L M
  int length = 0;
  int decimals = 0;
  size_t offset = 0;  // within the record, counting the deletion flag
};

struct Header {
  uint8_t version = kVersionDbase3;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t language_driver = 0;
  std::vector<Field> fields;

  bool HasMemo() const;
  uint64_t DataEnd() const {  // offset just past the last counted record
    return header_length + uint64_t{record_count} * record_length;
  }
};

// Reads the 32-byte prefix: the length of the whole header, so that the
// caller knows how much to read before ParseHeader. Returns "" or the fault.
std::string ParseHeaderLength(const std::string& prefix, uint16_t* length);

// Parses and checks a whole header (prefix, descriptors, terminator).
// Returns "" or the fault, worded for a message that names the file.
std::string ParseHeader(const std::string& bytes, Header* out);

// True when both headers lay records out the same way (same fields, same
// lengths), so that rows read under one can be written under the other.
bool SameLayout(const Header& a, const Header& b);

// Writes the last-update date (bytes 1-3) and record count (bytes 4-7)
// into an 7-byte buffer, as they sit at offset 1 of the file.
std::string EncodeDateAndCount(int year, int month, int day, uint32_t count);

// One field's bytes decoded. Blank fields are Null.
struct Value {
  enum class Kind { Null, Number, Text } kind = Kind::Null;
  double number = 0;
  std::string text;  // for Text: still in the file's code page
};

// Decodes `field` from its bytes in a record. Returns "" or the fault.
// C: trailing blanks dropped; N, F: a number; D: "YYYYMMDD" text;
// L: 1 or 0; M: refused.
std::string DecodeField(const Field& field, const char* bytes, Value* out);

// Encodes a value into exactly field.length bytes. Text must already be in
// the file's code page; it is cut to the column. A number that does not fit
// is refused. Returns "" or the fault.
std::string EncodeField(const Field& field, const Value& value, std::string* out);

// Parses number text as dBase writes it (blanks around, optional sign,
// digits with an optional "."); false when it is not one. The result is
// the double nearest to the text, as strtod gives it.
bool ParseNumber(const std::string& text, double* out);
bool ParseNumber(const char* text, size_t length, double* out);

// Reads the date text forms a statement may hand over ("YYYYMMDD" or
// "YYYY-MM-DD", a real calendar date) into "YYYYMMDD".
bool NormalizeDate(const std::string& text, std::string* out);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_DBF_FORMAT_H_
