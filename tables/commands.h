// The table-filling commands: adf adds one amount row to fact_e, adt one
// tax row to fact_tr, clr empties fact_e and fact_tr.
//
// A command layer: it may use run/ (the parsed command line), component/
// and platform/, never frontend/.
#ifndef VANDREL_TABLES_COMMANDS_H_
#define VANDREL_TABLES_COMMANDS_H_

#include "platform/db.h"
#include "run/uParserParametros.h"

void AddInvoiceLine(TConnection& tables, const TParserParametros& parser);
void AddTaxLine(TConnection& tables, const TParserParametros& parser);
void ClearTables(TConnection& tables);

#endif  // VANDREL_TABLES_COMMANDS_H_
