#include "commands/table_edits/column_fit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/exception.h"
#include "sale/optional_columns.h"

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

bool Fits(const DbConnection::Column& c, const GivenValue& v) {
  if (c.type == 'C') return Characters(v.text) <= size_t(c.length);
  if ((c.type != 'N' && c.type != 'F') || !v.is_number) return true;
  std::string stored = Stored(v.number, c.decimals);
  return stored.size() <= size_t(c.length) && std::strtod(stored.c_str(), nullptr) == v.number;
}

std::string Declared(const DbConnection::Column& c) {
  if (c.type == 'C') return "de " + std::to_string(c.length) + " caracteres";
  return std::string("numerica ") + c.type + "(" + std::to_string(c.length) + "," +
         std::to_string(c.decimals) + ")";
}

}  // namespace

void RefuseWhatDoesNotFit(DbConnection& tables, const std::string& table,
                          const std::vector<GivenValue>& values) {
  std::vector<DbConnection::Column> columns = tables.Columns(table);
  for (const GivenValue& v : values) {
    for (const DbConnection::Column& c : columns) {
      if (UpperName(c.name) != UpperName(v.column) || Fits(c, v)) continue;
      throw Exception("El valor " + v.text + " de -" + v.parameter + " no cabe en la columna " +
                      ColumnLabel(table, v.column) + ", " + Declared(c) +
                      ", sin cortarlo ni redondearlo: corrija el valor o amplie la columna. "
                      "No se agrego ninguna fila.");
    }
  }
}
