/*
 * Holds the list of optional header columns and narrows a wanted list to what a table declares.
 * Names are compared through UpperName, so letter case does not matter, and the label and message
 * builders write the same capitals.
 */
#include "sale/optional_columns.h"

#include <algorithm>
#include <cctype>
#include "sale/layer.h"

namespace vandrel::sale {

const std::vector<OptionalColumn>& InvoiceHeaderColumns() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const std::vector<OptionalColumn> columns = {
      {"concepto", ColumnKind::Integer}, {"serv_desde", ColumnKind::Date},
      {"serv_hasta", ColumnKind::Date},  {"vto_pago", ColumnKind::Date},
      {"moneda", ColumnKind::Text},      {"cotiz", ColumnKind::Real},
      {"cond_iva", ColumnKind::Integer}, {"mismon", ColumnKind::Text},
      {"cbu", ColumnKind::Text},         {"alias", ColumnKind::Text},
      {"transfer", ColumnKind::Text},    {"anulacion", ColumnKind::Text},
      {"per_desde", ColumnKind::Date},   {"per_hasta", ColumnKind::Date},
  };
  return columns;
}

std::vector<OptionalColumn> ColumnsPresent(DbConnection& tables, const std::string& table,
                                           const std::vector<OptionalColumn>& wanted) {
  // One read of the file's header, whatever the number of columns wanted.
  std::vector<DbConnection::Column> declared = tables.Columns(table);
  std::vector<OptionalColumn> present;
  // Looping over the wanted columns rather than the declared ones keeps the caller's order and
  // ColumnKind; with wanted "moneda", a declared "MONEDA" matches and the lower-case entry is
  // returned.
  for (const OptionalColumn& c : wanted) {
    bool found = std::any_of(declared.begin(), declared.end(), [&](const DbConnection::Column& d) {
      return UpperName(d.name) == UpperName(c.name);
    });
    if (found) present.push_back(c);
  }
  return present;
}

std::string UpperName(const std::string& name) {
  std::string s = name;
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string ColumnLabel(const std::string& table, const std::string& column) {
  return UpperName(table) + "." + UpperName(column);
}

std::string MissingColumnMessage(const std::string& table, const std::string& column) {
  // The column is appended unchanged after the dash, as it names the parameter there.
  return "La tabla " + UpperName(table) + " no tiene la columna " + UpperName(column) +
         ": agreguela a la tabla o no indique -" + column;
}

}  // namespace vandrel::sale
