// Export vouchers' tables as a shop that exports writes them: fact_e with
// the export columns, fact_it, fact_pe and fact_ca with ca_cuit.
#ifndef VANDREL_TESTS_E2E_EXPORT_TABLES_H_
#define VANDREL_TESTS_E2E_EXPORT_TABLES_H_

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/sandbox_process.h"

namespace e2e {

// Builds, as JSON text, the rows of an export voucher's four tables for MakeTables to write. Key
// gives the members that tie rows of different tables to one voucher; Header, Item and Permit wrap
// them into rows at point of sale 3. Goods joins these into a consistent voucher, which tests then
// alter to cause one fault at a time.
inline constexpr char kCountryCuit[] = "50000000016";

// Each voucher is one JSON object per table, keyed by table name.
struct ExportTables {
  std::vector<std::string> fact_e, fact_it, fact_pe, fact_ca;

  std::string Json() const {
    auto list = [](const std::vector<std::string>& rows) {
      std::string json;
      // The comma goes before every row but the first, so an empty table becomes [], which is
      // valid JSON.
      for (size_t i = 0; i < rows.size(); ++i) json += (i ? ", " : "") + rows[i];
      return "[" + json + "]";
    };
    // The columns entry declares the export columns by name, type and width; a new one used in a
    // row's extra needs its place here.
    return "{\"fact_e\": " + list(fact_e) + ", \"fact_it\": " + list(fact_it) +
           ", \"fact_pe\": " + list(fact_pe) + ", \"fact_ca\": " + list(fact_ca) +
           ", \"columns\": {\"fact_e\": \"dst_pais N(3,0); cliente C(60); tipo_expo N(1,0); "
           "idioma N(1,0); domicilio C(60); id_impos C(20); incoterms C(3); incot_ds C(20); "
           "permiso C(1); fecha_pago D; forma_pago C(30); obs_com C(60); obs C(60); moneda "
           "C(3); cotiz N(12,6); mismon C(1)\", \"fact_ca\": \"ca_cuit N(11,0)\"}}";
  }
};

// Returns bare members without braces, so the caller must open and close the object.
inline std::string Key(int tipo, int pos, int nro) {
  return "\"tipo_comp\": " + std::to_string(tipo) + ", \"pos\": " + std::to_string(pos) +
         ", \"nro\": " + std::to_string(nro);
}

// fact_e's row: `extra` holds the export columns as JSON members.
inline std::string Header(int tipo, int nro, double total, const std::string& extra) {
  std::ostringstream r;
  r << "{" << Key(tipo, 3, nro) << ", \"cuit\": " << kCountryCuit
    << ", \"tipodoc\": 80, \"fecha\": \"" << TodayInArgentina() << "\", \"total\": " << total
    << ", \"parcial\": " << total << ", \"iva\": 0, \"dst_pais\": 203, \"cliente\": "
    << "\"Importadora Sul Ltda\", \"idioma\": 1, \"moneda\": \"DOL\", \"cotiz\": 1180.5"
    << (extra.empty() ? "" : ", " + extra) << "}";
  return r.str();
}

// The importe is passed in and not computed, so a test can write 124.99 for 10 x 12.50.
inline std::string Item(int tipo, int nro, double qty, double price, double importe) {
  std::ostringstream r;
  r << "{" << Key(tipo, 3, nro)
    << ", \"codigo\": \"A1\", \"descrip\": \"Lana\", \"cantidad\": " << qty
    << ", \"umed\": 1, \"precio\": " << price << ", \"bonif\": 0, \"importe\": " << importe << "}";
  return r.str();
}

inline std::string Permit(int nro, const std::string& id = "26001EC01000123A") {
  return "{" + Key(19, 3, nro) + ", \"permiso\": \"" + id + "\", \"dst_merc\": 203}";
}

// Goods, 10 x 12.50, with their shipping permit.
inline ExportTables Goods(int nro = 1) {
  ExportTables t;
  // The total must equal the item's importe, 125, and permiso S calls for the fact_pe row below.
  t.fact_e = {Header(19, nro, 125, "\"tipo_expo\": 1, \"permiso\": \"S\", \"incoterms\": \"FOB\"")};
  t.fact_it = {Item(19, nro, 10, 12.5, 125)};
  t.fact_pe = {Permit(nro)};
  return t;
}

}  // namespace e2e

#endif  // VANDREL_TESTS_E2E_EXPORT_TABLES_H_
