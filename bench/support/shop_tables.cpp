/*
 * Fills a shop's dBase tables for the benchmarks in two ways: MakeShopTables creates them and
 * inserts rows in bulk through the SQL engine, while AppendAsTheShop writes one raw record into
 * the file without any SQL. FinalConsumerVouchers touches no file and only builds JSON.
 */
#include "bench/support/shop_tables.h"

#include <strings.h>

#include <memory>

#include "dbase/db.h"
#include "dbase/dbf_file.h"
#include "tests/support/process.h"

using namespace vandrel::dbase;

namespace bench_support {
namespace {

void Exec(DbConnection& c, const std::string& sql) {
  DbQuery q(c);
  q.SetSQL(sql);
  q.ExecSQL();
}

// "WITH RECURSIVE n(i) AS (...)": the numbers first .. last.
std::string Numbers(int first, int last) {
  // Both ends are included, and the first number comes out even when last is below it.
  return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
         " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(last) + ") ";
}

}  // namespace

// The sums skip iva 0 and -1. A full voucher from MakeShopTables has 100 at 21, 101 at 10.5 and
// 102 at 0, so neto is 201 and importe_iva 31.605.
const char kSelectEveryVoucher[] =
    "select (select sum(parcial) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
    "and f.pos = pos and iva not in (0, -1) ) as neto, cuit, tipo_comp, pos, nro, fecha,"
    "(select sum(parcial*iva/100) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
    "and f.pos = pos and iva not in (0, -1) ) as importe_iva, tipodoc, total from fact_e f "
    "group by cuit, tipo_comp, pos, nro, fecha, tipodoc, total order by nro";

std::string ConnectionString(const std::string& folder) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
         "/;Extended Properties=dBase III;Persist Security Info=False";
}

void MakeShopTables(const std::string& folder, const Vouchers& v) {
  testing_support::MakeTables(folder);
  // Without this return, Numbers(0, -1) would still insert one row.
  if (v.rows <= 0) return;
  DbConnection c(ConnectionString(folder));
  const std::string key = std::to_string(v.tipo) + ", " + std::to_string(v.pos) + ", ";
  // Rounds up, so a last, incomplete voucher counts: 100000 rows make 33334 vouchers, the last
  // with one row.
  const int vouchers = (v.rows + 2) / 3;
  // Row i = 4 becomes nro 2 with parcial 101 and iva 10.5.
  Exec(c, Numbers(0, v.rows - 1) +
              "INSERT INTO fact_e (tipo_comp, pos, nro, cuit, tipodoc, fecha, total, parcial, "
              "iva) SELECT " +
              key + "i / 3 + 1, 20111111112, 80, '" + v.fecha +
              "', 0, 100 + i % 3, CASE i % 3 WHEN 0 THEN 21 WHEN 1 THEN 10.5 ELSE 0 END FROM n");
  Exec(c, Numbers(1, vouchers) +
              "INSERT INTO fact_tr (tipo_comp, pos, nro, id, base, alic, [desc]) SELECT " + key +
              "i, 2, 100, 3.5, 'Percepción IIBB' FROM n");
  // Each voucher names the number before its own, so voucher 1 names 0.
  if (v.associated)
    Exec(c, Numbers(1, vouchers) +
                "INSERT INTO fact_ca (tipo_comp, pos, nro, ca_tipo, ca_pos, ca_nro) SELECT " + key +
                "i, 1, 3, i - 1 FROM n");
}

void AppendAsTheShop(const std::string& folder, int tipo, int pos, int nro) {
  std::unique_ptr<vandrel::dbase::File> file = vandrel::dbase::File::Open(folder + "/fact_e.dbf");
  file->LockExclusive();
  const vandrel::dbase::Header& h = file->GetHeader();
  // Spaces are blank fields in dBase, and a space in the first byte marks the record as not
  // deleted.
  std::string record(h.record_length, ' ');
  for (const vandrel::dbase::Field& f : h.fields) {
    vandrel::dbase::Value v;
    v.kind = vandrel::dbase::Value::Kind::Number;
    auto is = [&](const char* name) { return strcasecmp(f.name.c_str(), name) == 0; };
    // -1 marks a column to leave blank; the test below skips it.
    v.number = is("tipo_comp") ? tipo : is("pos") ? pos : is("nro") ? nro : -1;
    std::string bytes;
    // The encoded bytes must fill f.length exactly, or the fields after them would shift.
    if (v.number >= 0 && vandrel::dbase::EncodeField(f, v, &bytes).empty())
      record.replace(f.offset, f.length, bytes);
  }
  file->Append(record);
  file->Touch();
  file->ReleaseExclusive();
}

std::string FinalConsumerVouchers(int vouchers, const std::string& fecha) {
  std::string json = "{\"fact_e\": [";
  for (int n = 1; n <= vouchers; ++n) {
    json += (n > 1 ? ", " : "");
    json += "{\"tipo_comp\": 6, \"pos\": 1, \"nro\": " + std::to_string(n) +
            ", \"cuit\": 0, \"tipodoc\": 99, \"fecha\": \"" + fecha +
            "\", \"total\": 0, \"parcial\": 100, \"iva\": 21}";
  }
  return json + "]}";
}

}  // namespace bench_support
