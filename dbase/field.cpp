// DbField and DbParameter: typed values with the class library's reading
// rules (NULL reads as 0 and as empty text).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

#include "dbase/db.h"
#include "dbase/layer.h"

namespace vandrel::dbase {

namespace {

// FloatToStr: up to 15 significant digits, "." and an "E" exponent.
std::string FloatText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  // C writes an exponent with a sign and at least two digits, so the sign "+" and leading zeros
  // are dropped: 1e-07 becomes "1E-7" and 1e+20 becomes "1E20".
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = exponent[0] == '-';
  size_t digits = exponent.find_first_not_of("+-0");
  return mantissa + "E" + (negative ? "-" : "") +
         (digits == std::string::npos ? "0" : exponent.substr(digits));
}

int32_t ToInt32(double v, const std::string& shown) {
  // Written as a negated range test so that NaN, which fails every comparison, throws as well; the
  // cast below is undefined for a value that int32_t cannot hold.
  if (!(v >= INT32_MIN && v <= INT32_MAX))
    throw EConvertError("'" + shown + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

bool EightDigits(const std::string& s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

DbField DbField::Integer(int64_t v) {
  DbField f;
  f.kind_ = Kind::Integer;
  f.i_ = v;
  return f;
}

DbField DbField::Float(double v) {
  DbField f;
  f.kind_ = Kind::Float;
  f.f_ = v;
  return f;
}

DbField DbField::Text(std::string v) {
  DbField f;
  f.kind_ = Kind::Text;
  f.s_ = std::move(v);
  return f;
}

int32_t DbField::AsInteger() const {
  switch (kind_) {
    case Kind::Null: return 0;
    // Going through double may round an integer beyond 2^53, but such a value is far outside the
    // int32_t range and is refused either way.
    case Kind::Integer: return ToInt32(static_cast<double>(i_), AsString());
    // A float field rounds as the class library does: halves to even.
    case Kind::Float: return ToInt32(static_cast<double>(RoundBankers(f_)), AsString());
    case Kind::Text: return StrToInt(s_);
  }
  return 0;
}

double DbField::AsFloat() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Integer: return static_cast<double>(i_);
    case Kind::Float: return f_;
    case Kind::Text: return StrToFloat(s_);
  }
  return 0;
}

std::string DbField::AsString() const {
  switch (kind_) {
    case Kind::Null: return "";
    case Kind::Integer: return IntToStr(i_);
    case Kind::Float: return FloatText(f_);
    case Kind::Text: return s_;
  }
  return "";
}

// Numbers are taken as the date value itself, and only text is parsed. NULL gives 0, but empty
// text throws.
TDateTime DbField::AsDateTime() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Integer: return static_cast<double>(i_);
    case Kind::Float: return f_;
    case Kind::Text: break;
  }
  TDateTime date;
  // The length test must come first: substr throws std::out_of_range when it starts past the end.
  // "20240131" splits into 2024, 1 and 31.
  if (!EightDigits(s_) ||
      !TryEncodeDate(std::atoi(s_.substr(0, 4).c_str()), std::atoi(s_.substr(4, 2).c_str()),
                     std::atoi(s_.substr(6, 2).c_str()), &date))
    throw EConvertError("'" + s_ + "' is not a valid date");
  return date;
}

void DbParameter::AsInteger(int32_t v) {
  value_ = DbField::Integer(v);
  is_date_ = false;
}

void DbParameter::AsFloat(double v) {
  value_ = DbField::Float(v);
  is_date_ = false;
}

void DbParameter::AsDate(TDateTime v) {
  // A date is held as text, the form in which the dbf module gives D columns, so the two compare
  // as strings; is_date_ tells it from ordinary text.
  value_ = DbField::Text(FormatDateYYYYMMDD(v));
  is_date_ = true;
}

void DbParameter::AsString(const std::string& v) {
  value_ = DbField::Text(v);
  // Each setter writes the flag too, so a parameter reused after AsDate does not stay marked as a
  // date.
  is_date_ = false;
}

void DbParameter::AsByte(uint8_t v) {
  value_ = DbField::Integer(v);
  is_date_ = false;
}

}  // namespace vandrel::dbase
