// The data-access conventions the commands rely on, apart from any table
// content: when the connection connects, how parameters are found and
// bound, and how fields read.
#include <gtest/gtest.h>

#include "dbase/sql_text.h"
#include "dbase/tests/tables_fixture.h"

using namespace vandrel::dbase;

namespace dbf_test {
namespace {

// Text inside single quotes, double quotes, square brackets and both comment styles must yield no
// names. A doubled quote, as in it''s, does not end its literal. Names differing only in case
// count once, in the first spelling: :a and :A give just "a".
TEST(ParameterNames, FoundOutsideLiteralsAndComments) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"update fact_e set cae=:CAE, vto=:VTO where nro=1", {"CAE", "VTO"}},
      {"insert into t (a) values (:A) ", {"A"}},
      {"select ':NO', \":NOR\", [x:y] from t where a = :YES -- :NOT\n", {"YES"}},
      {"select 'it''s :NO' from t /* :NOT */ where a=:a and b=:A", {"a"}},
      {"select 1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(vandrel::dbase::ParameterNames(c.sql), c.names) << c.sql;
}

TEST(Fields, ReadAsTheClassLibraryReadsThem) {
  EXPECT_EQ(DbField::Null().AsInteger(), 0);
  // NULL reads as zero or empty text instead of throwing, so callers that must tell NULL from 0
  // need IsNull.
  EXPECT_EQ(DbField::Null().AsFloat(), 0);
  EXPECT_EQ(DbField::Null().AsString(), "");
  EXPECT_EQ(DbField::Float(2.5).AsInteger(), 2);  // halves to even
  EXPECT_EQ(DbField::Float(3.5).AsInteger(), 4);
  EXPECT_EQ(DbField::Float(-7).AsInteger(), -7);
  EXPECT_EQ(DbField::Float(15).AsString(), "15");
  EXPECT_EQ(DbField::Float(0.1).AsString(), "0.1");
  EXPECT_EQ(DbField::Float(1e20).AsString(), "1E20");
  // Eleven digits overflow a 32-bit integer, yet must print in full, without the exponent that
  // 1e20 gets.
  EXPECT_EQ(DbField::Float(20111111112).AsString(), "20111111112");
  EXPECT_EQ(DbField::Text("12").AsInteger(), 12);
  EXPECT_EQ(DbField::Text("20241004").AsDateTime(), EncodeDate(2024, 10, 4));
  // The whole text has to convert: "12a" throws and does not yield 12.
  EXPECT_THROW(DbField::Text("12a").AsInteger(), EConvertError);
  EXPECT_THROW(DbField::Text("2024-10-04").AsDateTime(), EConvertError);
  // 3e9 is above 2147483647, so it must throw, not wrap.
  EXPECT_THROW(DbField::Float(3e9).AsInteger(), EConvertError);
}

// There is no SetUp here, so each test calls Make itself with the rows it needs.
class DataAccess : public TablesTest {};

TEST_F(DataAccess, ConnectsAtTheFirstStatementOnly) {
  Make();
  DbQuery q(*conn_);
  q.SetSQL("INSERT INTO FACT_TR (TIPO_COMP, [DESC])  VALUES (:TIPO_COMP, :DES)");
  q.ParamByName("tipo_comp").AsInteger(1);
  q.ParamByName("des").AsString("x");
  // DESC is the column; the parameter is :DES. Lookup ignores case but still needs the parameter's
  // own name.
  EXPECT_THROW(q.ParamByName("DESC"), EDatabaseError);
  // Setting text and parameters is no statement: a failure here must leave
  // the tables untouched by the outcome report.
  EXPECT_FALSE(conn_->Connected());
  EXPECT_EQ(q.ExecSQL(), 1);
  EXPECT_TRUE(conn_->Connected());
  conn_->Close();
  EXPECT_FALSE(conn_->Connected());
  EXPECT_EQ(Select("select tipo_comp, desc from fact_tr"), std::vector<std::string>{"1|x"});
}

TEST_F(DataAccess, ResultsAreWalkedAndReadByNameOrPosition) {
  // The second row leaves out desc, which must then read as NULL.
  Make(R"({"fact_tr": [{"tipo_comp":1,"id":5,"desc":"a"}, {"tipo_comp":2,"id":6}]})");
  DbQuery q(*conn_);
  EXPECT_THROW(q.FieldByName("id"), EDatabaseError);  // nothing open yet
  q.SetSQL("select id, desc from fact_tr order by id");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 5);
  EXPECT_EQ(q.Fields(1).AsString(), "a");
  q.Next();
  EXPECT_TRUE(q.FieldByName("Desc").IsNull());
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.FieldByName("id").AsInteger(), 0);  // past the end: NULL
  q.First();
  EXPECT_EQ(q.Fields(0).AsInteger(), 5);
  EXPECT_THROW(q.FieldByName("nope"), EDatabaseError);
  // Two columns are selected, so positions 0 and 1 exist and 2 is the first out of range.
  EXPECT_THROW(q.Fields(2), EDatabaseError);

  q.SetSQL("select id from fact_tr where id = 99");
  q.Open();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecordCount(), 0);
  q.SetSQL("delete from fact_tr where id = 99");
  EXPECT_THROW(q.Open(), EDatabaseError);  // no result set
  // Two statements in one text are refused before either runs: the first would empty fact_tr, and
  // the count below still finds both rows.
  EXPECT_THROW(Exec("delete from fact_tr; delete from fact_ca"), EDatabaseError);
  EXPECT_EQ(Select("select count(*) from fact_tr").front(), "2");
}

}  // namespace
}  // namespace dbf_test
