// The table-filling commands: adf adds one amount row to fact_e, adt one
// tax row to fact_tr, clr empties fact_e and fact_tr.
#ifndef VANDREL_TABLES_COMMANDS_H_
#define VANDREL_TABLES_COMMANDS_H_

class TParserParametros;

void AddInvoiceLine(TParserParametros& parser);
void AddTaxLine(TParserParametros& parser);
void ClearTables();

#endif  // VANDREL_TABLES_COMMANDS_H_
