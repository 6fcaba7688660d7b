// A writer for the tests of the tables beside other programs: inserts
// amount rows into fact_e of FOLDER with the adf statement, numbers FIRST
// to FIRST+COUNT-1 (COUNT 0: until killed), and prints each number once
// its insert has returned.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbase/db.h"

using namespace vandrel::dbase;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER TIPO FIRST COUNT\n", argv[0]);
    return 2;
  }
  DbConnection connection(std::string("Data Source=") + argv[1]);
  const int tipo = std::atoi(argv[2]);
  const int first = std::atoi(argv[3]);
  const int count = std::atoi(argv[4]);
  try {
    for (int nro = first; count == 0 || nro < first + count; ++nro) {
      DbQuery q(connection);
      q.SetSQL(
          "INSERT INTO FACT_E (PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, IVA, TOTAL)  "
          "VALUES (:PARCIAL, :CUIT, :NRO, :POS, :TIPO_COMP, :FECHA, :TIPODOC, :IVA, :TOTAL) ");
      q.ParamByName("PARCIAL").AsFloat(nro);
      q.ParamByName("CUIT").AsFloat(20111111112);
      q.ParamByName("NRO").AsInteger(nro);
      q.ParamByName("POS").AsInteger(1);
      q.ParamByName("TIPO_COMP").AsInteger(tipo);
      q.ParamByName("FECHA").AsDate(EncodeDate(2024, 10, 4));
      q.ParamByName("TIPODOC").AsInteger(80);
      q.ParamByName("IVA").AsFloat(21);
      q.ParamByName("TOTAL").AsByte(0);
      if (q.ExecSQL() != 1) return 1;
      std::printf("%d\n", nro);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
