// adf, adt and clr as the calling application runs them: vandrel started
// from a copy of the portable folder, console and tables looked at.
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

namespace ts = testing_support;

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::CopyDist(dir_.path());
    ts::MakeTables(dir_.path(), R"({"fact_ca": [{"tipo_comp":1,"pos":3,"nro":15,"ca_tipo":1,"ca_pos":3,"ca_nro":14}]})");
    auto r = ts::RegisterTestComponent(dir_.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  ts::ProcessOptions Options() const {
    ts::ProcessOptions o;
    o.cwd = dir_.path();
    o.env = {{"VANDREL_REGISTRY", dir_ / "registry"}, {"TESTCOMP_LOG", dir_ / "calls.log"}};
    o.timeout_seconds = 30;
    return o;
  }

  // Runs vandrel with the words of `line`; returns the console.
  std::string Vandrel(const std::string& line, ts::ProcessOptions o) {
    std::vector<std::string> argv = {dir_ / "vandrel"};
    size_t start = 0;
    while (start < line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      argv.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    ts::ProcessResult r = ts::RunProcess(argv, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.timed_out);
    return r.out;
  }
  std::string Vandrel(const std::string& line) { return Vandrel(line, Options()); }

  std::vector<std::string> Rows(const std::string& table) { return ts::ReadTable(dir_ / table); }

  ts::TempDir dir_;
};

const char kAdf[] = "adf -parcial 100 -cuit 20111111112 -nro 7 -pos 2 -tipo_comp 1 -tipo_doc 80";

TEST_F(Commands, AdfAddsOneAmountRowAndSaysNothing) {
  struct Case {
    std::string args;
    std::string row;
  } cases[] = {
      {" -fecha 20241004 -iva 21 -tot 121.5", "1|2|7|20111111112|80|20241004|121.5|100.0|21.0|||"},
      {" -fecha 20241004 -iva 21", "1|2|7|20111111112|80|20241004|0.0|100.0|21.0|||"},
      {" -fecha 20241004 -iva 21 -tot 0", "1|2|7|20111111112|80|20241004|0.0|100.0|21.0|||"},
      // Characters after the eighth are ignored; names in any case.
      {" -FECHA 2024100499 -IVA -1", "1|2|7|20111111112|80|20241004|0.0|100.0|-1.0|||"},
      {" -fecha 20240229 -iva 0 -stop 1", "1|2|7|20111111112|80|20240229|0.0|100.0|0.0|||"},
  };
  std::vector<std::string> rows;
  for (const Case& c : cases) {
    ts::ProcessOptions o = Options();
    o.keep_stdin_open = true;  // adf never pauses, stop or not
    EXPECT_EQ(Vandrel(kAdf + c.args, o), kAdf + c.args + "\n");
    rows.push_back(c.row);
  }
  // The same command twice adds two rows: adf checks no keys.
  std::string again = kAdf + cases[0].args;
  Vandrel(again);
  rows.push_back(cases[0].row);
  EXPECT_EQ(Rows("fact_e.dbf"), rows);
}

TEST_F(Commands, AdfFailuresInsertNothing) {
  struct Case {
    std::string line;
    std::string message;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {std::string(kAdf) + " -fecha 2024-10-04 -iva 21", "'2024/-1/0-' is not a valid date", {}},
      {std::string(kAdf) + " -iva 21", "'//' is not a valid date", {}},
      {std::string(kAdf) + " -fecha 20240230 -iva 21", "'2024/02/30' is not a valid date", {}},
      {std::string(kAdf) + " -fecha 202410 -iva 21", "'2024/10/' is not a valid date", {}},
      {std::string(kAdf) + " -fecha 20241004 -iva 21",
       "'2024/10/04' is not a valid date", {{"VANDREL_DATE_SEPARATOR", "-"}}},
      // The parameters convert in order: parcial fails before fecha.
      {"adf -cuit 1 -nro 7 -pos 2 -tipo_comp 1 -tipo_doc 80 -fecha x -iva 21",
       "'' is not a valid floating point value", {}},
      {"adf -parcial 1 -cuit 1 -nro 12a -pos 2 -tipo_comp 1 -tipo_doc 80 -fecha x -iva 21",
       "'12a' is not a valid integer value", {}},
      {std::string(kAdf) + " -fecha 20241004 -iva 21 -tot x",
       "'x' is not a valid floating point value", {}},
  };
  for (const Case& c : cases) {
    ts::ProcessOptions o = Options();
    for (const auto& e : c.env) o.env.push_back(e);
    EXPECT_EQ(Vandrel(c.line, o), c.line + "\n" + c.message + "\n");
  }
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
}

TEST_F(Commands, AValueTheTableCannotHoldIsTheProvidersMessage) {
  const std::string line =
      "adf -parcial 100 -cuit 1 -nro 7 -pos 2 -tipo_comp 1000 -tipo_doc 80 -fecha 20241004 -iva 21";
  std::string out = Vandrel(line);
  EXPECT_NE(out.find("fact_e.dbf"), std::string::npos) << out;
  EXPECT_NE(out.find("TIPO_COMP"), std::string::npos) << out;
  EXPECT_TRUE(Rows("fact_e.dbf").empty());

  std::remove((dir_ / "fact_e.dbf").c_str());
  out = Vandrel(kAdf + std::string(" -fecha 20241004 -iva 21"));
  EXPECT_NE(out.find("Could not find file '" + dir_.path() + "/fact_e.dbf'."), std::string::npos)
      << out;
}

// A shop's optional fact_e columns: adf fills those the table has, dates
// taken as -fecha is.
const char kHeaderColumns[] =
    "concepto N(1,0); serv_desde D; serv_hasta D; vto_pago D; moneda C(3); "
    "cotiz N(12,6); cond_iva N(2,0)";
const char kAdfRow[] = "1|2|7|20111111112|80|20241004|0.0|100.0|21.0|||";

TEST_F(Commands, AdfFillsTheOptionalColumnsTheTableHas) {
  ts::MakeTables(dir_.path(), std::string(R"({"columns": {"fact_e": ")") + kHeaderColumns + "\"}}");
  const std::string base = kAdf + std::string(" -fecha 20241004 -iva 21");
  // A value converts as its column's type; a failure inserts nothing.
  EXPECT_EQ(Vandrel(base + " -concepto x"), base + " -concepto x\n'x' is not a valid integer value\n");
  EXPECT_EQ(Vandrel(base + " -serv_desde 2024-10-01"),
            base + " -serv_desde 2024-10-01\n'2024/-1/0-' is not a valid date\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
  Vandrel(base + " -concepto 2 -serv_desde 20241001 -serv_hasta 20241031 -vto_pago 20241115"
                 " -moneda DOL -cotiz 1050.5 -cond_iva 6");
  Vandrel(base + " -MONEDA 060");  // any case; the others stay blank
  Vandrel(base);                   // none at all: the original insert
  EXPECT_EQ(Rows("fact_e.dbf"),
            (std::vector<std::string>{std::string(kAdfRow) + "|2|20241001|20241031|20241115|DOL|1050.5|6",
                                      std::string(kAdfRow) + "|||||060||",
                                      std::string(kAdfRow) + "|||||||"}));
}

// Each optional parameter against a table without its column: refused,
// naming the column, and nothing inserted. The original parameters still
// convert first.
std::string MissingColumn(const std::string& column, const std::string& param) {
  return "La tabla FACT_E no tiene la columna " + column +
         ": agreguela a la tabla o no indique -" + param;
}

TEST_F(Commands, AdfRefusesAValueForAColumnTheTableLacks) {
  const std::string base = kAdf + std::string(" -fecha 20241004 -iva 21");
  struct Case {
    std::string param, value, column;
  } cases[] = {
      {"concepto", "2", "CONCEPTO"},      {"serv_desde", "20241001", "SERV_DESDE"},
      {"serv_hasta", "20241031", "SERV_HASTA"}, {"vto_pago", "20241115", "VTO_PAGO"},
      {"moneda", "DOL", "MONEDA"},        {"cotiz", "1050.5", "COTIZ"},
      {"cond_iva", "6", "COND_IVA"},      {"mismon", "N", "MISMON"},
      {"cbu", "0170099220000067797370", "CBU"}, {"alias", "tienda.mipyme", "ALIAS"},
      {"transfer", "SCA", "TRANSFER"},    {"anulacion", "N", "ANULACION"},
  };
  for (const Case& c : cases) {
    std::string line = base + " -" + c.param + " " + c.value;
    EXPECT_EQ(Vandrel(line), line + "\n" + MissingColumn(c.column, c.param) + "\n");
  }
  // A table with some of the columns: the first one it lacks is named.
  ts::MakeTables(dir_.path(), R"j({"columns": {"fact_e": "concepto N(1,0)"}})j");
  EXPECT_EQ(Vandrel(base + " -concepto 2 -moneda DOL"),
            base + " -concepto 2 -moneda DOL\n" + MissingColumn("MONEDA", "moneda") + "\n");
  const std::string no_parcial = "adf -cuit 1 -nro 7 -pos 2 -tipo_comp 1 -tipo_doc 80 -fecha x -iva 21";
  EXPECT_EQ(Vandrel(no_parcial + " -cotiz 2"),
            no_parcial + " -cotiz 2\n'' is not a valid floating point value\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
}

TEST_F(Commands, AdtAddsOneTaxRow) {
  const std::string line = "adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -base 100.5 -alic 3.5";
  EXPECT_EQ(Vandrel(line + " -desc Percepción IIBB"), line + " -desc Percepción IIBB\n");
  EXPECT_EQ(Vandrel(line), line + "\n");
  // Only the first word of a description reaches the table.
  EXPECT_EQ(Rows("fact_tr.dbf"), (std::vector<std::string>{"1|2|7|2|100.5|3.5|Percepción",
                                                            "1|2|7|2|100.5|3.5|"}));
  EXPECT_EQ(Vandrel("adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -alic 3.5"),
            "adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -alic 3.5\n"
            "'' is not a valid floating point value\n");
  EXPECT_EQ(Rows("fact_tr.dbf").size(), 2u);
}

TEST_F(Commands, ClrEmptiesAmountsAndTaxesOnly) {
  Vandrel(kAdf + std::string(" -fecha 20241004 -iva 21"));
  Vandrel("adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -base 100 -alic 3.5");
  EXPECT_EQ(Vandrel("clr"), "clr\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
  EXPECT_TRUE(Rows("fact_tr.dbf").empty());
  EXPECT_EQ(Rows("fact_ca.dbf"), std::vector<std::string>{"1|3|15|1|3|14"});
  EXPECT_EQ(Vandrel("clr"), "clr\n");  // empty tables are no error

  // When the second deletion fails, the first stays done.
  Vandrel(kAdf + std::string(" -fecha 20241004 -iva 21"));
  std::remove((dir_ / "fact_tr.dbf").c_str());
  std::string out = Vandrel("clr");
  EXPECT_EQ(out, "clr\nCould not find file '" + dir_.path() + "/fact_tr.dbf'.\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
}

}  // namespace
