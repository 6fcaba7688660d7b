#include "commands/table_edits/commands.h"

#include <string>
#include <vector>

#include "run_context/optional_columns.h"
#include "run_context/parameter_parser.h"
#include "dbase/db.h"
#include "platform/exception.h"
#include "platform/rtl.h"

namespace {

// Delphi's Copy: characters [index, index + count) counted from 1; a
// part beyond the end of the text is shorter, or empty.
std::string Copy(const std::string& texto, size_t index, size_t count) {
  if (index > texto.size()) return "";
  return texto.substr(index - 1, count);
}

// "YYYYMMDD" as the calling application writes it: year, month and day cut
// by position and joined with "/", then read with the run's date format.
TDateTime FechaDeParametro(const std::string& fecha, char date_separator) {
  return StrToDate(Copy(fecha, 1, 4) + "/" + Copy(fecha, 5, 2) + "/" + Copy(fecha, 7, 2),
                   date_separator);
}

// The optional columns the command line gives a value for.
std::vector<OptionalColumn> GivenColumns(const ParameterParser& parser) {
  std::vector<OptionalColumn> given;
  for (const OptionalColumn& c : InvoiceHeaderColumns())
    if (parser.Exists(c.name)) given.push_back(c);
  return given;
}

// The original statement, with the given optional columns after TOTAL;
// without them it is the statement the original tables have always had.
std::string InsertStatement(const std::vector<OptionalColumn>& given) {
  std::string columns = "PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, IVA, TOTAL";
  std::string values = ":PARCIAL, :CUIT, :NRO, :POS, :TIPO_COMP, :FECHA, :TIPODOC, :IVA, :TOTAL";
  for (const OptionalColumn& c : given) {
    columns += ", " + UpperName(c.name);
    values += ", :" + UpperName(c.name);
  }
  return "INSERT INTO FACT_E (" + columns + ")  VALUES (" + values + ") ";
}

void BindOptional(const ParameterParser& parser, const OptionalColumn& c,
                  char date_separator, DbQuery& query) {
  DbParameter& p = query.ParamByName(c.name);
  switch (c.kind) {
    case ColumnKind::Integer: p.AsInteger(parser.AsInteger(c.name)); break;
    case ColumnKind::Real: p.AsFloat(parser.AsFloat(c.name)); break;
    case ColumnKind::Date: p.AsDate(FechaDeParametro(parser.AsString(c.name), date_separator)); break;
    case ColumnKind::Text: p.AsString(parser.AsString(c.name)); break;
  }
}

// After the original parameters, in the catalogue's order: a value for a
// column the table lacks is refused, naming the column, before anything
// is written.
void BindGivenColumns(DbConnection& tables, const ParameterParser& parser,
                      const std::vector<OptionalColumn>& given, char date_separator,
                      DbQuery& query) {
  if (given.empty()) return;
  std::vector<OptionalColumn> present = ColumnsPresent(tables, "fact_e", given);
  for (const OptionalColumn& c : given) {
    bool has = false;
    for (const OptionalColumn& p : present) has = has || std::string(p.name) == c.name;
    if (!has) throw Exception(MissingColumnMessage("fact_e", c.name));
    BindOptional(parser, c, date_separator, query);
  }
}

}  // namespace

void AddInvoiceLine(DbConnection& tables, const ParameterParser& parser,
                    char date_separator) {
  std::vector<OptionalColumn> given = GivenColumns(parser);
  DbQuery query(tables);
  query.SetSQL(InsertStatement(given));
  query.ParamByName("PARCIAL").AsFloat(parser.AsFloat("parcial"));
  query.ParamByName("CUIT").AsFloat(parser.AsFloat("cuit"));
  query.ParamByName("NRO").AsInteger(parser.AsInteger("nro"));
  query.ParamByName("POS").AsInteger(parser.AsInteger("pos"));
  query.ParamByName("TIPO_COMP").AsInteger(parser.AsInteger("tipo_comp"));
  query.ParamByName("TIPODOC").AsInteger(parser.AsInteger("tipo_doc"));
  query.ParamByName("FECHA").AsDate(FechaDeParametro(parser.AsString("fecha"), date_separator));
  query.ParamByName("IVA").AsFloat(parser.AsFloat("iva"));
  if (parser.Exists("tot"))
    query.ParamByName("TOTAL").AsFloat(parser.AsFloat("tot"));
  else
    query.ParamByName("TOTAL").AsByte(0);
  BindGivenColumns(tables, parser, given, date_separator, query);
  if (query.ExecSQL() == 0)
    throw Exception("No se pudo insertar el comprobante especificado");
}

void AddTaxLine(DbConnection& tables, const ParameterParser& parser) {
  DbQuery query(tables);
  query.SetSQL(
      "INSERT INTO FACT_TR (TIPO_COMP, POS, NRO, ID, BASE, ALIC, [DESC])  "
      "VALUES (:TIPO_COMP, :POS, :NRO, :ID, :BASE, :ALIC, :DES)");
  query.ParamByName("TIPO_COMP").AsInteger(parser.AsInteger("tipo_comp"));
  query.ParamByName("POS").AsInteger(parser.AsInteger("pos"));
  query.ParamByName("NRO").AsInteger(parser.AsInteger("nro"));
  query.ParamByName("ID").AsInteger(parser.AsInteger("id"));
  query.ParamByName("BASE").AsFloat(parser.AsFloat("base"));
  query.ParamByName("ALIC").AsFloat(parser.AsFloat("alic"));
  query.ParamByName("DES").AsString(parser.AsString("desc"));
  if (query.ExecSQL() == 0)
    throw Exception("No se pudo insertar el tributo especificado");
}

void ClearTables(DbConnection& tables) {
  // Two statements, each on its own query: when the second fails, fact_e
  // stays empty.
  {
    DbQuery query(tables);
    query.SetSQL("DELETE FROM FACT_E");
    query.ExecSQL();
  }
  DbQuery query(tables);
  query.SetSQL("DELETE FROM FACT_TR");
  query.ExecSQL();
}
