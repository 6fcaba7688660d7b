// The engine on real files both ways: what it writes, python3-dbf and
// dbfread read back; what they write, it reads; bad files are refused with
// the file and the fault named, and are never written.
#include <gtest/gtest.h>

#include <ctime>

#include "dbase/tests/tables_fixture.h"

using namespace vandrel::dbase;

namespace dbf_test {
namespace {

namespace ts = testing_support;

const char kTwoRows[] = R"({"fact_e": [
  {"tipo_comp":1,"pos":3,"nro":15,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":100,"iva":21},
  {"tipo_comp":1,"pos":3,"nro":16,"cuit":20111111112,"tipodoc":80,"fecha":"20241004","total":0,"parcial":50,"iva":0}
 ],
 "fact_tr": [{"tipo_comp":1,"pos":3,"nro":15,"id":2,"base":100,"alic":3.5,"desc":"Otro"}]})";

std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &local);
  return buf;
}

class Files : public TablesTest {
 protected:
  // Runs `sql` expecting a refusal that names `file` and says `fault`.
  void ExpectRefused(const std::string& sql, const std::string& file, const std::string& fault) {
    try {
      Exec(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
    }
  }
};

TEST_F(Files, WrittenRowsReadBackByPythonDbfAndDbfread) {
  Make(kTwoRows);
  Exec(
      "INSERT INTO FACT_E (PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, IVA, TOTAL) "
      "VALUES (1234.5678, 20123456789, 12345678, 4, 2, '20240229', 80, 10.5, 0)");
  Exec("update fact_e set cae='74123456789012', vto='20240310', error='' where nro=12345678");
  Exec("update fact_e set error='Percepción IIBB: no' where nro=16");
  Exec("delete from fact_e where nro=15");
  Exec(
      "INSERT INTO FACT_TR (TIPO_COMP, POS, NRO, ID, BASE, ALIC, [DESC]) "
      "VALUES (2, 4, 12345678, 99, 100.004, 3.5, 'Percepción IIBB')");

  EXPECT_EQ(PyDbf({"dump", Path("fact_e.dbf")}),
            (std::vector<std::string>{
                "count=3",
                "date=" + Today(),
                "fields=tipo_comp N(3,0); pos N(5,0); nro N(8,0); cuit N(11,0); tipodoc N(2,0); "
                "fecha D; total N(15,4); parcial N(15,4); iva N(6,2); cae C(14); vto C(8); "
                "error C(254)",
                "*1|3|15|20111111112|80|20241004|0.0|100.0|21.0|||",
                " 1|3|16|20111111112|80|20241004|0.0|50.0|0.0|||Percepción IIBB: no",
                " 2|4|12345678|20123456789|80|20240229|0.0|1234.5678|10.5|74123456789012|"
                "20240310|",
            }));
  EXPECT_EQ(Table("fact_e.dbf"),
            (std::vector<std::string>{
                "1|3|16|20111111112|80|20241004|0.0|50.0|0.0|||Percepción IIBB: no",
                "2|4|12345678|20123456789|80|20240229|0.0|1234.5678|10.5|74123456789012|20240310|",
            }));
  EXPECT_EQ(Table("fact_tr.dbf").back(), "2|4|12345678|99|100.004|3.5|Percepción IIBB");
}

TEST_F(Files, TextFollowsTheTablesCodePage) {
  Make();
  MakeTable("cp850.dbf", "name C(20); flag L; amount F(10,3); day D", "cp850",
            R"([{"name":"Percepción","flag":true,"amount":1.5,"day":"20240101"},
                {"name":"x"}])");
  EXPECT_EQ(Select("select name, flag, amount, day from CP850"),
            (std::vector<std::string>{"Percepción|1|1.5|20240101", "x|||"}));
  Exec("insert into cp850 (name, flag, amount, day) values ('ñandú €', 0, -2.25, '2024-12-31')");
  Exec("update cp850 set flag = 1 where name = 'x'");
  EXPECT_EQ(Select("select name from cp850 where name = 'Percepción'").size(), 1u);
  std::vector<std::string> dump = PyDbf({"dump", Path("cp850.dbf")});
  ASSERT_EQ(dump.size(), 6u);
  EXPECT_EQ(dump[3], " Percepción|True|1.5|20240101");
  EXPECT_EQ(dump[4], " x|True||");
  // cp850 has no euro sign: it becomes "?".
  EXPECT_EQ(dump[5], " ñandú ?|False|-2.25|20241231");
}

TEST_F(Files, LongTextIsCutAndNumbersThatDoNotFitAreRefused) {
  Make(kTwoRows);
  Exec("update fact_e set error='" + std::string(300, 'x') + "' where nro=16");
  EXPECT_EQ(Select("select length(error) from fact_e where nro=16").front(), "254");
  const std::string before = ts::ReadFile(Path("fact_e.dbf"));
  ExpectRefused("INSERT INTO FACT_E (TIPO_COMP, NRO) VALUES (1000, 1)", "fact_e.dbf",
                "no cabe en la columna TIPO_COMP (N 3,0)");
  ExpectRefused("update fact_e set pos=-10000 where nro=15", "fact_e.dbf",
                "no cabe en la columna POS (N 5,0)");
  ExpectRefused("update fact_e set parcial=12345678901 where nro=15", "fact_e.dbf",
                "PARCIAL (N 15,4)");
  ExpectRefused("update fact_e set fecha='20240230'", "fact_e.dbf", "no es una fecha");
  EXPECT_EQ(ts::ReadFile(Path("fact_e.dbf")), before);
  // What fits, fits exactly: -99 takes all three places of N(3,0).
  Exec("update fact_e set tipo_comp=-99, parcial=1234567890.1234 where nro=15");
  EXPECT_EQ(Table("fact_e.dbf").front(),
            "-99|3|15|20111111112|80|20241004|0.0|1234567890.1234|21.0|||");
}

TEST_F(Files, MissingFolderTableAndColumnAreNamed) {
  DbConnection nowhere(ConnectionString(dir_ / "missing"));
  DbQuery q(nowhere);
  q.SetSQL("select * from fact_e");
  try {
    q.Open();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find(dir_ / "missing/"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(nowhere.Connected());

  Make(kTwoRows);
  ExpectRefused("select * from fact_x", dir_ / "fact_x.dbf", "No se encuentra el archivo");
  ExpectRefused("select foo from fact_e where nro = 1", Path("fact_e.dbf"), "Falta la columna FOO");
  ExpectRefused("INSERT INTO FACT_TR (FOO) VALUES (1)", Path("fact_tr.dbf"),
                "Falta la columna FOO");
  EXPECT_TRUE(conn_->Connected());
}

TEST_F(Files, BadFilesAreRefusedAndNeverWritten) {
  Make(kTwoRows);
  const std::string good = ts::ReadFile(Path("fact_tr.dbf"));  // 7 fields, one row
  auto with = [&](size_t at, const std::string& bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"empty", "", "demasiado corto"},
      {"a header cut short", good.substr(0, 100), "el encabezado esta cortado"},
      {"a record cut short", good.substr(0, good.size() - 20), "el archivo esta cortado"},
      {"a count that lies", with(4, std::string("\x05", 1)), "el encabezado cuenta 5 registros"},
      {"a header length that lies", with(8, std::string("\xD0\x07", 2)), "declara 2000 bytes"},
      {"a record length that lies", with(10, std::string("\x5A", 1)),
       "largo de registro del encabezado, 90"},
      {"an unsupported type", with(32 + 11, "I"), "un tipo que dBase III no tiene ('I')"},
      {"another version", with(0, "\x30"), "no es una tabla dBase III"},
      {"no terminator", with(256, "X"), "lista de campos"},
      {"a bad field name", with(32, std::string("\x01", 1)), "nombre de campo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ts::WriteFile(Path("fact_tr.dbf"), c.bytes);
    Reconnect();
    ExpectRefused("select * from fact_tr", Path("fact_tr.dbf"), c.fault);
    ExpectRefused("INSERT INTO FACT_TR (ID) VALUES (1)", Path("fact_tr.dbf"), c.fault);
    ExpectRefused("DELETE FROM FACT_TR", Path("fact_tr.dbf"), c.fault);
    EXPECT_EQ(ts::ReadFile(Path("fact_tr.dbf")), c.bytes);
  }
}

TEST_F(Files, FileBrokenWhileOpenIsRefusedOnTheNextStatement) {
  Make(kTwoRows);
  EXPECT_EQ(Select("select count(*) from fact_tr").front(), "1");
  const std::string good = ts::ReadFile(Path("fact_tr.dbf"));
  ts::WriteFile(Path("fact_tr.dbf"), good.substr(0, good.size() - 20));
  ExpectRefused("select * from fact_tr", Path("fact_tr.dbf"), "cortado");
  MakeTable("fact_tr.dbf", "tipo_comp N(3,0); nro N(8,0)", "cp1252", "[]");
  ExpectRefused("select * from fact_tr", Path("fact_tr.dbf"), "columnas cambiaron");
}

TEST_F(Files, MemoTablesAreReadButNotWritten) {
  Make();
  MakeTable("memo.dbf", "name C(10); notes M", "cp1252", R"([{"name":"a","notes":"hola"}])");
  const std::string before = ts::ReadFile(Path("memo.dbf"));
  EXPECT_EQ(Select("select name from memo"), std::vector<std::string>{"a"});
  ExpectRefused("select notes from memo", Path("memo.dbf"), "campo memo");
  ExpectRefused("insert into memo (name) values ('b')", Path("memo.dbf"), "campos memo");
  ExpectRefused("delete from memo", Path("memo.dbf"), "campos memo");
  EXPECT_EQ(ts::ReadFile(Path("memo.dbf")), before);
}

// Bytes past the counted records (a write killed before it counted its
// record, or another program's record on its way in) are ignored: the
// header's count is the truth. No statement removes them; the next append
// writes over them once they have stayed uncounted for a moment.
TEST_F(Files, RecordsPastTheCountAreIgnoredAndOverwrittenByTheNextAppend) {
  Make(kTwoRows);
  std::string bytes = ts::ReadFile(Path("fact_tr.dbf"));
  const size_t record_length = 91;
  std::string leftover = bytes.substr(bytes.size() - 1 - record_length, record_length);
  bytes.pop_back();  // the end marker
  const std::string file = bytes + leftover + "\x1A" + "garbage";
  ts::WriteFile(Path("fact_tr.dbf"), file);
  EXPECT_EQ(PyDbf({"dump", Path("fact_tr.dbf")}).front(), "count=1");
  EXPECT_EQ(Select("select count(*) from fact_tr").front(), "1");

  Exec("INSERT INTO FACT_TR (TIPO_COMP, NRO, [DESC]) VALUES (9, 9, 'nuevo')");
  EXPECT_EQ(Table("fact_tr.dbf"),
            (std::vector<std::string>{"1|3|15|2|100.0|3.5|Otro", "9||9||||nuevo"}));
  EXPECT_EQ(PyDbf({"dump", Path("fact_tr.dbf")}).front(), "count=2");
  const std::string after = ts::ReadFile(Path("fact_tr.dbf"));
  EXPECT_EQ(after.size(), file.size());
  EXPECT_EQ(after.substr(after.size() - 8), "\x1Agarbage");
}

// Statements that rewrite records in place write neither the count nor
// anything past the counted records: another program may be appending
// there, and counts its record when it is whole. Only emptying the table
// writes the count (0) and an end marker on the first record, for the
// readers that read on to the marker instead of counting; nothing is cut.
// A table that counts no record has nothing to empty.
TEST_F(Files, OnlyAppendsAndEmptyingWriteTheCountAndNothingIsCut) {
  struct Case {
    uint32_t count;  // what the header says of the two rows in the file
    std::string sql;
    uint32_t count_after;
  };
  const Case cases[] = {
      {0, "DELETE FROM FACT_E WHERE NRO=15", 0},
      {0, "UPDATE FACT_E SET ERROR='x'", 0},
      {1, "DELETE FROM FACT_E WHERE NRO=99", 1},
      {1, "UPDATE FACT_E SET ERROR='x' WHERE NRO=15", 1},
      {1, "DELETE FROM FACT_E", 0},
      {0, "DELETE FROM FACT_E", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql + " with count " + std::to_string(c.count));
    Make(kTwoRows);
    std::string bytes = ts::ReadFile(Path("fact_e.dbf"));
    const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
    const size_t record = (bytes.size() - 1 - header) / 2;
    bytes[4] = static_cast<char>(c.count);
    ts::WriteFile(Path("fact_e.dbf"), bytes);

    Exec(c.sql);
    const std::string after = ts::ReadFile(Path("fact_e.dbf"));
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(PyDbf({"dump", Path("fact_e.dbf")}).front(),
              "count=" + std::to_string(c.count_after));
    if (c.count > 0 && c.sql == "DELETE FROM FACT_E") {
      EXPECT_EQ(after[header], '\x1A');
      EXPECT_TRUE(Table("fact_e.dbf").empty());
    } else {
      const size_t past = header + c.count * record;
      EXPECT_EQ(after.substr(past), bytes.substr(past));
    }
  }
}

// A record whose flag byte is neither live nor deleted (all NUL bytes, an
// end marker in the middle) is no row: scans and look-ups skip it, each is
// told once per connection, and no statement writes it.
TEST_F(Files, DamagedRecordsAreSkippedToldOnceAndNeverWritten) {
  Make(R"({"fact_e": [
    {"tipo_comp":1,"pos":3,"nro":1,"parcial":100,"iva":21},
    {"tipo_comp":1,"pos":3,"nro":2,"parcial":100,"iva":21},
    {"tipo_comp":1,"pos":3,"nro":3,"parcial":100,"iva":21},
    {"tipo_comp":1,"pos":3,"nro":4,"parcial":100,"iva":21}]})");
  std::string bytes = ts::ReadFile(Path("fact_e.dbf"));
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  const size_t record = (bytes.size() - 1 - header) / 4;
  bytes.replace(header + record, record, std::string(record, '\0'));
  bytes[header + 2 * record] = '\x1A';
  ts::WriteFile(Path("fact_e.dbf"), bytes);
  std::vector<std::string> told;
  conn_->SetDamagedRecordTold([&](const std::string& table, uint32_t recno) {
    told.push_back(table + " " + std::to_string(recno));
  });

  EXPECT_EQ(Select("select nro from fact_e"), (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(Select("select nro from fact_e where nro = 3"), std::vector<std::string>{});
  EXPECT_EQ(Exec("update fact_e set error = 'x'"), 2);
  EXPECT_EQ(told, (std::vector<std::string>{"FACT_E 2", "FACT_E 3"}));
  const std::string after = ts::ReadFile(Path("fact_e.dbf"));
  EXPECT_EQ(after.substr(header + record, 2 * record), bytes.substr(header + record, 2 * record));
}

}  // namespace
}  // namespace dbf_test
