// Every statement text the program runs, verbatim, on small tables made by
// python3-dbf: what the runs read back, and what the updates leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "dbase/tests/tables_fixture.h"

using namespace vandrel::dbase;

namespace dbf_test {
namespace {

// Inside each subquery the bare names belong to the inner fact_e and f to the outer row, so both
// sums run over the whole voucher (nro, tipo_comp, pos), whatever group the outer row stands for.
// Since total is in the group by, rows of one voucher that differ in total come out as separate
// rows, each with the full sums. Rates 0 and -1 mark exempt and non-taxed amounts and stay out of
// both sums.
const char kSelectAll[] =
    "select (select sum(parcial) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
    "and f.pos = pos and iva not in (0, -1) ) as neto, cuit, tipo_comp, pos, nro, fecha,"
    "(select sum(parcial*iva/100) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
    "and f.pos = pos and iva not in (0, -1) ) as importe_iva, tipodoc, total from fact_e f "
    "group by cuit, tipo_comp, pos, nro, fecha, tipodoc, total order by nro";
// The same columns and grouping as kSelectAll, so SelectionRow reads both. The four numbers are
// type, point of sale, first and last voucher number, in that order.
const char kSelectRange[] =
    "select (select sum(parcial) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
    "and f.pos = pos and iva not in (0, -1) ) as neto, cuit, tipo_comp, pos, nro, fecha,"
    "(select sum(parcial*iva/100) from fact_e where f.nro = nro and f.tipo_comp = tipo_comp "
    "and f.pos = pos and iva not in (0, -1) ) as importe_iva, tipodoc, total from fact_e f "
    "where tipo_comp=%d and pos=%d and nro between %d and %d "
    "group by cuit, tipo_comp, pos, nro, fecha, tipodoc, total order by nro";
// A sum without group by gives one row even when no record matches; its value is then NULL.
const char kOtherTaxes[] =
    "select sum(base*alic/100) as importe from fact_tr where tipo_comp=%d and pos=%d and nro = %d ";
// The distinct works on the amount alone, so two exempt rows of 50 come back as a single 50.
const char kExempt[] =
    "select distinct parcial as exento from fact_e where tipo_comp=%d and pos=%d and nro = %d and "
    "iva=0 ";
const char kNonTaxed[] =
    "select distinct parcial as exento from fact_e where tipo_comp=%d and pos=%d and nro = %d and "
    "iva=-1 ";
const char kVatRows[] =
    "select iva as alic, parcial, parcial*iva/100 as importe_iva from fact_e where tipo_comp=%d "
    "and pos=%d and nro = %d and iva not in(0, -1) ";
const char kTaxRows[] =
    "select id, base, alic, base*alic/100 as importe, desc from fact_tr where tipo_comp=%d "
    "and pos=%d and nro = %d ";
const char kAssociated[] =
    "select ca_tipo, ca_pos, ca_nro from fact_ca where tipo_comp=%d and pos=%d and nro = %d ";
// Clears cae and vto in the same statement that sets the error, so a voucher doesn't keep an
// earlier approval beside a new error.
const char kRecordError[] =
    "update fact_e set error='%s', cae='', vto='' where tipo_comp=%d and pos=%d and nro=%d ";
// Filled in two steps: Format replaces the %d key and leaves :CAE and :VTO as they are, to be
// bound afterwards through ParamByName.
const char kRecordCae[] =
    "update fact_e set cae=:CAE, vto=:VTO, error='' where tipo_comp=%d and pos=%d and nro=%d ";
const char kInsertAmount[] =
    "INSERT INTO FACT_E (PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, IVA, TOTAL)  "
    "VALUES (:PARCIAL, :CUIT, :NRO, :POS, :TIPO_COMP, :FECHA, :TIPODOC, :IVA, :TOTAL) ";
// The column name is bracketed because DESC is also an SQL keyword; its parameter is called DES.
const char kInsertTax[] =
    "INSERT INTO FACT_TR (TIPO_COMP, POS, NRO, ID, BASE, ALIC, [DESC])  "
    "VALUES (:TIPO_COMP, :POS, :NRO, :ID, :BASE, :ALIC, :DES)";

// The arguments must match the template's conversions in number, order and type, since nothing
// checks them in a variadic call.
std::string Format(const char* tmpl, ...) {
  char buf[2048];
  va_list args;
  va_start(args, tmpl);
  // Text beyond 2047 characters would be cut off without an error, so a longer template needs a
  // larger buffer.
  std::vsnprintf(buf, sizeof buf, tmpl, args);
  va_end(args);
  return buf;
}

// Voucher 1-3-15: amounts at 21 and 10.5, two equal exempt amounts, one
// non-taxed amount, two other taxes, one associated voucher. Voucher
// 6-2-7: two rows that differ in total. Voucher 11-3-16: only an exempt
// amount, no total.
const char kRows[] = R"({
 "fact_e": [
  {"tipo_comp":1,"pos":3,"nro":15,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":100,"iva":21},
  {"tipo_comp":1,"pos":3,"nro":15,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":50,"iva":0},
  {"tipo_comp":1,"pos":3,"nro":15,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":50,"iva":0},
  {"tipo_comp":1,"pos":3,"nro":15,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":10,"iva":-1},
  {"tipo_comp":1,"pos":3,"nro":15,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":200,"iva":10.5},
  {"tipo_comp":6,"pos":2,"nro":7,"cuit":30333333334,"tipodoc":96,"fecha":"20241005","total":121,"parcial":100,"iva":21},
  {"tipo_comp":6,"pos":2,"nro":7,"cuit":30333333334,"tipodoc":96,"fecha":"20241005","total":130,"parcial":100,"iva":21},
  {"tipo_comp":11,"pos":3,"nro":16,"cuit":0,"tipodoc":99,"fecha":"20241006","parcial":80,"iva":0}
 ],
 "fact_tr": [
  {"tipo_comp":1,"pos":3,"nro":15,"id":2,"base":100,"alic":3.5,"desc":"Percepción IIBB"},
  {"tipo_comp":1,"pos":3,"nro":15,"id":7,"base":200,"alic":1,"desc":"Otro"}
 ],
 "fact_ca": [
  {"tipo_comp":1,"pos":3,"nro":15,"ca_tipo":1,"ca_pos":3,"ca_nro":14}
 ]
})";

// The fixture makes the tables from kRows again before each test, so a test may update or empty
// them without disturbing the next one.
class Statements : public TablesTest {
 protected:
  void SetUp() override { Make(kRows); }

  // One selection row by name: neto|cuit|tipo|pos|nro|fecha|iva|tipodoc|total.
  static std::string SelectionRow(const DbQuery& q) {
    std::string r;
    for (const char* name :
         {"neto", "cuit", "tipo_comp", "pos", "nro", "fecha", "importe_iva", "tipodoc", "total"})
      r += q.FieldByName(name).AsString() + "|";
    // Drops only the separator after the last field. A blank total therefore still shows as a
    // closing "|", as in "|0|11|3|16|20241006||99|".
    r.pop_back();
    return r;
  }
  // The adf insert, bound as adf binds it (total: the one-byte 0).
  int InsertAmount(double parcial, double cuit, int nro, int pos, int tipo, TDateTime fecha,
                   int tipodoc, const DbField& iva) {
    DbQuery q(*conn_);
    q.SetSQL(kInsertAmount);
    q.ParamByName("PARCIAL").AsFloat(parcial);
    q.ParamByName("CUIT").AsFloat(cuit);
    q.ParamByName("NRO").AsInteger(nro);
    q.ParamByName("POS").AsInteger(pos);
    q.ParamByName("TIPO_COMP").AsInteger(tipo);
    q.ParamByName("FECHA").AsDate(fecha);
    q.ParamByName("TIPODOC").AsInteger(tipodoc);
    // The kind of the caller's value picks the binding, so a test can send a whole-number rate as
    // an integer or as a float; any kind other than Integer goes through AsFloat.
    if (iva.GetKind() == DbField::Kind::Integer) q.ParamByName("IVA").AsInteger(iva.AsInteger());
    else q.ParamByName("IVA").AsFloat(iva.AsFloat());
    q.ParamByName("TOTAL").AsByte(0);
    return q.ExecSQL();
  }

  std::vector<std::string> Selection(const std::string& sql) {
    DbQuery q(*conn_);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(SelectionRow(q));
    // Checks that the count the query reports equals the rows met by walking from First to Eof. It
    // is an EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(q.RecordCount(), static_cast<int>(rows.size()));
    return rows;
  }
};

TEST_F(Statements, VoucherSelectionGroupsSumsAndOrdersByNumber) {
  std::vector<std::string> rows = Selection(kSelectAll);
  // Eight records make four groups: the five of 1-3-15 become one, 6-2-7 splits in two on its
  // totals 121 and 130, and 11-3-16 stands alone. This is an ASSERT because the lines below index
  // the rows.
  ASSERT_EQ(rows.size(), 4u);
  // Rows of one number may come in either order: only nro orders them.
  std::sort(rows.begin(), rows.begin() + 2);
  // Both rows of 6-2-7 show 200 and 42, the sums over its two records (100+100 and 21+21),
  // although each row stands for just one of them.
  EXPECT_EQ(rows[0], "200|30333333334|6|2|7|20241005|42|96|121");
  EXPECT_EQ(rows[1], "200|30333333334|6|2|7|20241005|42|96|130");
  // Net is 100+200, and VAT is 100*21/100 + 200*10.5/100 = 21+21. The two exempt 50s and the
  // non-taxed 10 are left out.
  EXPECT_EQ(rows[2], "300|20111111112|1|3|15|20241004|42|80|0");
  // No taxed amount: the sums are NULL and read as 0, as does the blank total.
  EXPECT_EQ(rows[3], "|0|11|3|16|20241006||99|");

  // Open starts on the first row, and the numbers come as 7, 7, 15, 16, so three steps reach
  // voucher 16. The field names are written in mixed case on purpose of the lookup, which ignores
  // case.
  DbQuery q(*conn_);
  q.SetSQL(kSelectAll);
  q.Open();
  q.Next();
  q.Next();
  q.Next();
  EXPECT_EQ(q.FieldByName("NETO").AsFloat(), 0);
  EXPECT_EQ(q.FieldByName("Importe_IVA").AsFloat(), 0);
  EXPECT_EQ(q.FieldByName("total").AsFloat(), 0);
  EXPECT_EQ(q.FieldByName("fecha").AsDateTime(), EncodeDate(2024, 10, 6));
  EXPECT_EQ(q.FieldByName("nro").AsInteger(), 16);
}

TEST_F(Statements, RangeSelectionIncludesBothEnds) {
  EXPECT_EQ(Selection(Format(kSelectRange, 1, 3, 15, 15)),
            std::vector<std::string>{"300|20111111112|1|3|15|20241004|42|80|0"});
  EXPECT_EQ(Selection(Format(kSelectRange, 11, 3, 10, 16)).size(), 1u);
  // Number 16 exists at point of sale 3, but only for type 11, so the type must filter as well as
  // the range.
  EXPECT_TRUE(Selection(Format(kSelectRange, 1, 3, 16, 99)).empty());
  EXPECT_TRUE(Selection(Format(kSelectRange, 1, 4, 15, 15)).empty());
}

TEST_F(Statements, PerVoucherLookups) {
  // Expected rows are fields joined by "|". The first case is 100*3.5/100 + 200*1/100 = 3.5+2 =
  // 5.5.
  struct Case {
    std::string sql;
    std::vector<std::string> rows;
  } cases[] = {
      {Format(kOtherTaxes, 1, 3, 15), {"5.5"}},
      // No tax rows: one row whose NULL reads as empty text (and 0).
      {Format(kOtherTaxes, 6, 2, 7), {""}},
      // Equal exempt amounts count once.
      {Format(kExempt, 1, 3, 15), {"50"}},
      {Format(kExempt, 6, 2, 7), {}},
      {Format(kNonTaxed, 1, 3, 15), {"10"}},
      {Format(kVatRows, 1, 3, 15), {"21|100|21", "10.5|200|21"}},
      {Format(kTaxRows, 1, 3, 15), {"2|100|3.5|3.5|Percepción IIBB", "7|200|1|2|Otro"}},
      {Format(kTaxRows, 6, 2, 7), {}},
      {Format(kAssociated, 1, 3, 15), {"1|3|14"}},
      {Format(kAssociated, 11, 3, 16), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Select(c.sql), c.rows) << c.sql;

  DbQuery q(*conn_);
  q.SetSQL(Format(kOtherTaxes, 6, 2, 7));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.Fields(0).AsFloat(), 0);
  // The same query object takes a new text and is opened again; the step after that goes to its
  // second row, the one at 10.5.
  q.SetSQL(Format(kVatRows, 1, 3, 15));
  q.Open();
  q.Next();
  EXPECT_EQ(q.FieldByName("alic").AsFloat(), 10.5);
  EXPECT_EQ(q.FieldByName("importe_iva").AsFloat(), 21);
  q.SetSQL(Format(kTaxRows, 1, 3, 15));
  q.Open();
  EXPECT_EQ(q.FieldByName("desc").AsString(), "Percepción IIBB");
  EXPECT_EQ(q.FieldByName("id").AsInteger(), 2);
}

TEST_F(Statements, RealDivisionOnDecimalRates) {
  // Leaves the inserted row as the only one, so the update and the select without a where clause
  // below touch nothing else.
  Exec("delete from fact_e");
  // An integer rate still divides as real.
  ASSERT_EQ(InsertAmount(100, 1, 1, 1, 1, EncodeDate(2024, 10, 4), 80, DbField::Integer(10)), 1);
  EXPECT_EQ(Select(Format(kVatRows, 1, 1, 1)), std::vector<std::string>{"10|100|10"});
  Exec("update fact_e set iva=10.5");
  EXPECT_EQ(Select(Format(kVatRows, 1, 1, 1)), std::vector<std::string>{"10.5|100|10.5"});
  // 100/3 would be 33 in whole-number division; the fraction shows that a stored whole amount
  // divides as real.
  EXPECT_EQ(Select("select parcial/3 from fact_e"), std::vector<std::string>{"33.3333333333333"});
}

TEST_F(Statements, OutcomeUpdatesEveryRowOfTheVoucherAndCountsThem) {
  DbQuery q(*conn_);
  q.SetSQL(Format(kRecordCae, 1, 3, 15));
  q.ParamByName("cae").AsString("74123456789012");
  q.ParamByName("VTO").AsString("20241014");
  // The count takes in all five rows of the voucher, exempt and non-taxed ones too, because the
  // update's key doesn't look at iva.
  EXPECT_EQ(q.ExecSQL(), 5);
  // With distinct, a single result row proves that the five records hold the same values; one
  // missed record would add a second row.
  EXPECT_EQ(Select("select distinct cae, vto, error from fact_e where nro = 15"),
            std::vector<std::string>{"74123456789012|20241014|"});
  EXPECT_EQ(Exec(Format(kRecordError, "El campo no es valido", 1, 3, 15)), 5);
  EXPECT_EQ(Select("select distinct cae, vto, error from fact_e where nro = 15"),
            std::vector<std::string>{"||El campo no es valido"});
  // Other vouchers untouched; a key that matches nothing is no failure.
  EXPECT_EQ(Select("select count(*) from fact_e where error is not null"),
            std::vector<std::string>{"5"});
  EXPECT_EQ(Exec(Format(kRecordError, "x", 9, 9, 9)), 0);
}

TEST_F(Statements, OpenSelectionIsASnapshot) {
  DbQuery selection(*conn_);
  selection.SetSQL(kSelectAll);
  selection.Open();
  std::vector<std::string> before = Rows(selection);
  // Reading all the rows moved the cursor, so it is put back on the second row before the table
  // changes beneath it.
  selection.First();
  selection.Next();
  Exec(Format(kRecordError, "uno", 6, 2, 7));
  Exec("update fact_e set total=5, nro=99 where nro = 15");
  Exec("delete from fact_e where nro = 16");
  // The expected total is cut from the text read earlier, after its last "|", because either 121
  // or 130 may come second.
  EXPECT_EQ(selection.FieldByName("total").AsString(), before[1].substr(before[1].rfind('|') + 1));
  EXPECT_EQ(Rows(selection), before);
  EXPECT_EQ(selection.RecordCount(), 4);
  // Of the eight records only the one numbered 16 was deleted; those renumbered to 99 still count.
  EXPECT_EQ(Select("select count(*) from fact_e").front(), "7");
}

TEST_F(Statements, InsertsUpperCaseNamesIntoLowerCaseTables) {
  EXPECT_EQ(InsertAmount(1234.5678, 20123456789, 12345678, 4, 2, EncodeDate(2024, 2, 29), 80,
                         DbField::Float(-1)),
            1);
  DbQuery q(*conn_);
  q.SetSQL(kInsertTax);
  q.ParamByName("TIPO_COMP").AsInteger(2);
  q.ParamByName("POS").AsInteger(4);
  q.ParamByName("NRO").AsInteger(12345678);
  q.ParamByName("ID").AsInteger(99);
  q.ParamByName("BASE").AsFloat(0.5);
  q.ParamByName("ALIC").AsFloat(2.5);
  q.ParamByName("DES").AsString("");
  EXPECT_EQ(q.ExecSQL(), 1);

  EXPECT_EQ(Select("select tipodoc, fecha, total, iva from fact_e where nro = 12345678"),
            std::vector<std::string>{"80|20240229|0|-1"});
  std::vector<std::string> fact_e = Table("fact_e.dbf");
  // Table shows the stored fields in the table's own column order, with 0.0 and -1.0 where a
  // select gives 0 and -1. The three blanks at the end are columns the insert doesn't name.
  EXPECT_EQ(fact_e.back(), "2|4|12345678|20123456789|80|20240229|0.0|1234.5678|-1.0|||");
  EXPECT_EQ(Table("fact_tr.dbf").back(), "2|4|12345678|99|0.5|2.5|");
}

TEST_F(Statements, ClearingEmptiesBothTablesAndKeepsAssociatedVouchers) {
  EXPECT_EQ(Exec("DELETE FROM FACT_E"), 8);
  EXPECT_EQ(Exec("DELETE FROM FACT_TR"), 2);
  // Records already deleted are not counted a second time.
  EXPECT_EQ(Exec("DELETE FROM FACT_TR"), 0);
  EXPECT_TRUE(Table("fact_e.dbf").empty());
  EXPECT_TRUE(Table("fact_tr.dbf").empty());
  EXPECT_EQ(Table("fact_ca.dbf"), std::vector<std::string>{"1|3|15|1|3|14"});
  EXPECT_TRUE(Selection(kSelectAll).empty());
}

}  // namespace
}  // namespace dbf_test
