#include "tables/commands.h"

#include <string>

#include "run/uParserParametros.h"
#include "platform/db.h"
#include "platform/exception.h"
#include "platform/rtl.h"

namespace {

// Delphi's Copy: characters [aIndex, aIndex + aCount) counted from 1; a
// part beyond the end of the text is shorter, or empty.
std::string Copy(const std::string& aTexto, size_t aIndex, size_t aCount) {
  if (aIndex > aTexto.size()) return "";
  return aTexto.substr(aIndex - 1, aCount);
}

// "YYYYMMDD" as the calling application writes it: year, month and day cut
// by position and joined with "/", then read with the run's date format.
TDateTime FechaDeParametro(const std::string& aFecha) {
  return StrToDate(Copy(aFecha, 1, 4) + "/" + Copy(aFecha, 5, 2) + "/" + Copy(aFecha, 7, 2));
}

}  // namespace

void AddInvoiceLine(TConnection& tables, const TParserParametros& parser) {
  TQuery query(tables);
  query.SetSQL(
      "INSERT INTO FACT_E (PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, IVA, TOTAL)  "
      "VALUES (:PARCIAL, :CUIT, :NRO, :POS, :TIPO_COMP, :FECHA, :TIPODOC, :IVA, :TOTAL) ");
  query.ParamByName("PARCIAL").AsFloat(parser.AsFloat("parcial"));
  query.ParamByName("CUIT").AsFloat(parser.AsFloat("cuit"));
  query.ParamByName("NRO").AsInteger(parser.AsInteger("nro"));
  query.ParamByName("POS").AsInteger(parser.AsInteger("pos"));
  query.ParamByName("TIPO_COMP").AsInteger(parser.AsInteger("tipo_comp"));
  query.ParamByName("TIPODOC").AsInteger(parser.AsInteger("tipo_doc"));
  query.ParamByName("FECHA").AsDate(FechaDeParametro(parser.AsString("fecha")));
  query.ParamByName("IVA").AsFloat(parser.AsFloat("iva"));
  if (parser.Exists("tot"))
    query.ParamByName("TOTAL").AsFloat(parser.AsFloat("tot"));
  else
    query.ParamByName("TOTAL").AsByte(0);
  if (query.ExecSQL() == 0)
    throw Exception("No se pudo insertar el comprobante especificado");
}

void AddTaxLine(TConnection& tables, const TParserParametros& parser) {
  TQuery query(tables);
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

void ClearTables(TConnection& tables) {
  // Two statements, each on its own query: when the second fails, fact_e
  // stays empty.
  {
    TQuery query(tables);
    query.SetSQL("DELETE FROM FACT_E");
    query.ExecSQL();
  }
  TQuery query(tables);
  query.SetSQL("DELETE FROM FACT_TR");
  query.ExecSQL();
}
