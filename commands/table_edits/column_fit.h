// What adf and adt store goes into its column whole, or not at all: the
// engine cuts a text to its column's width and rounds a number to its
// column's decimals, which would store a value nobody gave (-moneda DOLA
// as DOL, -cuit 20111111112.9 as 20111111113).
#ifndef VANDREL_COMMANDS_TABLE_EDITS_COLUMN_FIT_H_
#define VANDREL_COMMANDS_TABLE_EDITS_COLUMN_FIT_H_

#include <string>
#include <vector>

#include "dbase/db.h"

struct GivenValue {
  std::string column;     // of the table
  std::string parameter;  // on the command line, without the "-"
  std::string text;       // as the command line gave it
  bool is_number = false;
  double number = 0;  // as bound, when is_number
};

// Raises Exception naming the column, the parameter and its value for the
// first value its column cannot hold as given. Columns the table lacks and
// columns of other types (dates) are left to the statement.
void RefuseWhatDoesNotFit(DbConnection& tables, const std::string& table,
                          const std::vector<GivenValue>& values);

#endif  // VANDREL_COMMANDS_TABLE_EDITS_COLUMN_FIT_H_
