// The table-filling commands: adf adds one amount row to fact_e, adt one
// tax row to fact_tr, clr empties fact_e and fact_tr.
#ifndef VANDREL_COMMANDS_TABLE_EDITS_COMMANDS_H_
#define VANDREL_COMMANDS_TABLE_EDITS_COMMANDS_H_

#include "dbase/db.h"
#include "run/parameter_parser.h"
#include "commands/table_edits/layer.h"

namespace vandrel::table_edits {

// `date_separator`: the regional one its dates are read with.
void AddInvoiceLine(DbConnection& tables, const ParameterParser& parser, char date_separator);
void AddTaxLine(DbConnection& tables, const ParameterParser& parser);
void ClearTables(DbConnection& tables);

}  // namespace vandrel::table_edits

#endif  // VANDREL_COMMANDS_TABLE_EDITS_COMMANDS_H_
