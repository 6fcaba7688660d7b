// Columns a shop's fact_e may have beyond the original table: each carries
// a header value of the voucher (its concept, service period, currency,
// buyer's VAT condition, the period a note adjusts, ...). A table without one of them keeps working
// exactly as before; where it has one, adf writes it and the "aut" run
// sends it. One list for both, so that what adf accepts is what the run
// reads.
#ifndef VANDREL_SALE_OPTIONAL_COLUMNS_H_
#define VANDREL_SALE_OPTIONAL_COLUMNS_H_

#include <string>
#include <vector>

#include "dbase/db.h"
#include "sale/layer.h"

namespace vandrel::sale {

enum class ColumnKind {
  Integer,  // N(n,0)
  Real,     // N(n,d)
  Date,     // D; adf takes it as -fecha is taken
  Text,     // C(n)
};

struct OptionalColumn {
  const char* name;  // lower case; also adf's parameter
  ColumnKind kind;
};

// fact_e's header columns, in the order adf reads them.
const std::vector<OptionalColumn>& InvoiceHeaderColumns();

// Those of `wanted` that `table` has, in any letter case, in the order of
// `wanted`. Raises the data platform's error for a missing table.
std::vector<OptionalColumn> ColumnsPresent(DbConnection& tables, const std::string& table,
                                           const std::vector<OptionalColumn>& wanted);

// A table's or column's name in capitals, as the inserts and the messages
// write it.
std::string UpperName(const std::string& name);

// The refusal of a value for a column the table lacks.
std::string MissingColumnMessage(const std::string& table, const std::string& column);

// "FACT_E.CONCEPTO": how the messages name a column, as the shop's
// application knows it.
std::string ColumnLabel(const std::string& table, const std::string& column);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_OPTIONAL_COLUMNS_H_
