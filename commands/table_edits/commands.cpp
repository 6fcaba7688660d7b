#include "commands/table_edits/commands.h"

#include <string>
#include <vector>

#include "commands/table_edits/column_fit.h"
#include "sale/optional_columns.h"
#include "run/parameter_parser.h"
#include "dbase/db.h"
#include "platform/exception.h"
#include "platform/rtl.h"
#include "commands/table_edits/layer.h"

namespace vandrel::table_edits {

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

// The date of parameter `name`; its conversion's text names neither the
// parameter nor what the user typed, so a line after it does.
TDateTime DateParameter(const ParameterParser& parser, const std::string& name,
                        char date_separator) {
  const std::string value = parser.AsString(name);
  try {
    return FechaDeParametro(value, date_separator);
  } catch (const EConvertError& e) {
    std::string form = "una fecha AAAAMMDD, como 20261215";
    if (date_separator != '/') form += " (y VANDREL_DATE_SEPARATOR, / o sin definir)";
    throw EConvertError(WithParameterLine(e.what(), name, value, form));
  }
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

// Binds parameters as they are converted, and keeps what each one gave
// for its column to round it or refuse it.
class Binder {
 public:
  Binder(const ParameterParser& parser, char date_separator, DbQuery& query)
      : parser_(parser), date_separator_(date_separator), query_(query) {}

  void Integer(const char* sql, const char* column, const char* parameter) {
    int32_t value = parser_.AsInteger(parameter);
    query_.ParamByName(sql).AsInteger(value);
    Keep(column, parameter, true, value);
    floats_.push_back("");
  }
  void Float(const char* sql, const char* column, const char* parameter) {
    double value = parser_.AsFloat(parameter);
    query_.ParamByName(sql).AsFloat(value);
    Keep(column, parameter, true, value);
    floats_.push_back(sql);
  }
  void Text(const char* sql, const char* column, const char* parameter) {
    query_.ParamByName(sql).AsString(parser_.AsString(parameter));
    Keep(column, parameter, false, 0);
    floats_.push_back("");
  }
  void Date(const char* sql, const char* parameter) {
    query_.ParamByName(sql).AsDate(DateParameter(parser_, parameter, date_separator_));
  }
  // Rounds every number to its column, or refuses what would be cut.
  void FitTo(DbConnection& tables, const std::string& table) {
    FitToColumns(tables, table, &given_);
    for (size_t i = 0; i < given_.size(); ++i)
      if (!floats_[i].empty()) query_.ParamByName(floats_[i]).AsFloat(given_[i].number);
  }

 private:
  void Keep(const char* column, const char* parameter, bool is_number, double number) {
    given_.push_back(GivenValue{column, parameter, parser_.AsString(parameter), is_number, number});
  }

  const ParameterParser& parser_;
  char date_separator_;
  DbQuery& query_;
  std::vector<GivenValue> given_;
  std::vector<std::string> floats_;  // per given value: its parameter when bound as a float
};

void BindOptional(const OptionalColumn& c, Binder& bind) {
  switch (c.kind) {
    case ColumnKind::Integer: bind.Integer(c.name, c.name, c.name); break;
    case ColumnKind::Real: bind.Float(c.name, c.name, c.name); break;
    case ColumnKind::Date: bind.Date(c.name, c.name); break;
    case ColumnKind::Text: bind.Text(c.name, c.name, c.name); break;
  }
}

// After the original parameters, in the catalogue's order: a value for a
// column the table lacks is refused, naming the column, before anything
// is written.
void BindGivenColumns(DbConnection& tables, const std::vector<OptionalColumn>& given,
                      Binder& bind) {
  if (given.empty()) return;
  std::vector<OptionalColumn> present = ColumnsPresent(tables, "fact_e", given);
  for (const OptionalColumn& c : given) {
    bool has = false;
    for (const OptionalColumn& p : present) has = has || std::string(p.name) == c.name;
    if (!has) throw Exception(MissingColumnMessage("fact_e", c.name));
    BindOptional(c, bind);
  }
}

}  // namespace

void AddInvoiceLine(DbConnection& tables, const ParameterParser& parser, char date_separator) {
  std::vector<OptionalColumn> given = GivenColumns(parser);
  DbQuery query(tables);
  query.SetSQL(InsertStatement(given));
  Binder bind(parser, date_separator, query);
  bind.Float("PARCIAL", "parcial", "parcial");
  bind.Float("CUIT", "cuit", "cuit");
  bind.Integer("NRO", "nro", "nro");
  bind.Integer("POS", "pos", "pos");
  bind.Integer("TIPO_COMP", "tipo_comp", "tipo_comp");
  bind.Integer("TIPODOC", "tipodoc", "tipo_doc");
  bind.Date("FECHA", "fecha");
  bind.Float("IVA", "iva", "iva");
  if (parser.Exists("tot")) bind.Float("TOTAL", "total", "tot");
  else query.ParamByName("TOTAL").AsByte(0);
  BindGivenColumns(tables, given, bind);
  bind.FitTo(tables, "fact_e");
  if (query.ExecSQL() == 0) throw Exception("No se pudo insertar el comprobante especificado");
}

void AddTaxLine(DbConnection& tables, const ParameterParser& parser) {
  DbQuery query(tables);
  query.SetSQL(
      "INSERT INTO FACT_TR (TIPO_COMP, POS, NRO, ID, BASE, ALIC, [DESC])  "
      "VALUES (:TIPO_COMP, :POS, :NRO, :ID, :BASE, :ALIC, :DES)");
  Binder bind(parser, '/', query);  // adt reads no date
  bind.Integer("TIPO_COMP", "tipo_comp", "tipo_comp");
  bind.Integer("POS", "pos", "pos");
  bind.Integer("NRO", "nro", "nro");
  bind.Integer("ID", "id", "id");
  bind.Float("BASE", "base", "base");
  bind.Float("ALIC", "alic", "alic");
  bind.Text("DES", "desc", "desc");
  bind.FitTo(tables, "fact_tr");
  if (query.ExecSQL() == 0) throw Exception("No se pudo insertar el tributo especificado");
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

}  // namespace vandrel::table_edits
