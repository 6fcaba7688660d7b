#include "commands/table_edits/column_fit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/exception.h"
#include "sale/optional_columns.h"
#include "commands/table_edits/layer.h"

namespace vandrel::table_edits {

namespace {

// Characters, as a single-byte code page stores them.
size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The number as the column stores it: its decimals, right-aligned.
std::string Stored(double number, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, number);
  return text;
}

// The fewest significant digits (15 to 17) that read back as `number`, in
// the form d.ddde+x: what was typed, for a number typed with up to 15.
std::string ShortestDigits(double number) {
  char text[64];
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, number);
    if (std::strtod(text, nullptr) == number) break;
  }
  return text;
}

// Adds one to a text of decimal digits.
void Increment(std::string* digits) {
  size_t i = digits->size();
  while (i > 0 && (*digits)[i - 1] == '9') (*digits)[--i] = '0';
  if (i == 0) digits->insert(0, "1");
  else ++(*digits)[i - 1];
}

bool Fits(const DbConnection::Column& c, GivenValue* v) {
  if (c.type == 'C') return Characters(v->text) <= size_t(c.length);
  if ((c.type != 'N' && c.type != 'F') || !v->is_number) return true;
  v->number = RoundHalfAwayFromZero(v->number, c.decimals);
  return Stored(v->number, c.decimals).size() <= size_t(c.length);
}

std::string Declared(const DbConnection::Column& c) {
  if (c.type == 'C') return "de " + std::to_string(c.length) + " caracteres";
  return std::string("numerica ") + c.type + "(" + std::to_string(c.length) + "," +
         std::to_string(c.decimals) + ")";
}

}  // namespace

double RoundHalfAwayFromZero(double number, int decimals) {
  std::string text = ShortestDigits(number);
  if (text.find_first_not_of("-.0123456789e+") != std::string::npos) return number;  // inf, nan
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
  const std::string mantissa = text.substr(0, 1) + text.substr(2, e - 2);
  // The mantissa's first `keep` digits are the number times 10^decimals,
  // cut to an integer; the digit after them decides the rounding.
  const long keep = exponent + 1 + decimals;
  if (keep >= static_cast<long>(mantissa.size())) return number;  // nothing to round
  std::string scaled = keep > 0 ? mantissa.substr(0, keep) : "";
  if (keep >= 0 && mantissa[keep] >= '5') Increment(&scaled);
  if (scaled.find_first_not_of('0') == std::string::npos) return 0;
  if (scaled.size() <= static_cast<size_t>(decimals))
    scaled.insert(0, decimals + 1 - scaled.size(), '0');
  scaled.insert(scaled.size() - decimals, ".");
  return std::strtod(((negative ? "-" : "") + scaled).c_str(), nullptr);
}

void FitToColumns(DbConnection& tables, const std::string& table, std::vector<GivenValue>* values) {
  std::vector<DbConnection::Column> columns = tables.Columns(table);
  for (GivenValue& v : *values) {
    for (const DbConnection::Column& c : columns) {
      if (UpperName(c.name) != UpperName(v.column) || Fits(c, &v)) continue;
      throw Exception("El valor " + v.text + " de -" + v.parameter + " no cabe en la columna " +
                      ColumnLabel(table, v.column) + ", " + Declared(c) +
                      ", sin cortarlo: corrija el valor o amplie la columna. "
                      "No se agrego ninguna fila.");
    }
  }
}

}  // namespace vandrel::table_edits
