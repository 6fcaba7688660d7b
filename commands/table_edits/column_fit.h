// What adf and adt store goes into its column as dBase would store it, or
// not at all: a number is rounded to its column's decimals, half away from
// zero, as dBase programs round it (applications that compute amounts in
// floating point hand over 100.0000001 for 100.00); but a number whose
// digits before the point do not fit, or a text longer than its column,
// would be cut, and is refused (-moneda DOLA is never stored as DOL).
#ifndef VANDREL_COMMANDS_TABLE_EDITS_COLUMN_FIT_H_
#define VANDREL_COMMANDS_TABLE_EDITS_COLUMN_FIT_H_

#include <string>
#include <vector>

#include "dbase/db.h"
#include "commands/table_edits/layer.h"

namespace vandrel::table_edits {

struct GivenValue {
  std::string column;     // of the table
  std::string parameter;  // on the command line, without the "-"
  std::string text;       // as the command line gave it
  bool is_number = false;
  double number = 0;  // as bound, when is_number; as stored, once fitted
};

// `number` rounded to `decimals` places, half away from zero, on the
// shortest decimal text that reads back as it: 2.675, which no double
// holds exactly, rounds to 2.68.
double RoundHalfAwayFromZero(double number, int decimals);

// Rounds every number to its column's decimals. Raises Exception naming
// the column, the parameter and its value for the first value its column
// cannot hold without cutting it. Columns the table lacks and columns of
// other types (dates) are left to the statement.
void FitToColumns(DbConnection& tables, const std::string& table, std::vector<GivenValue>* values);

}  // namespace vandrel::table_edits

#endif  // VANDREL_COMMANDS_TABLE_EDITS_COLUMN_FIT_H_
