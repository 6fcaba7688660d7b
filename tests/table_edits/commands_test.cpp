// adf, adt and clr as the calling application runs them: vandrel started
// from a copy of the portable folder, console and tables looked at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace {

namespace ts = testing_support;

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::CopyDist(dir_.path());
    ts::MakeTables(
        dir_.path(),
        R"({"fact_ca": [{"tipo_comp":1,"pos":3,"nro":15,"ca_tipo":1,"ca_pos":3,"ca_nro":14}]})");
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
    // A message's own line break (CR LF) reads as any other on a Windows
    // console: the lines are what counts.
    std::string out;
    for (char c : r.out)
      if (c != '\r') out += c;
    return out;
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

// The conversion's own text, then the line that names the parameter and
// its form.
const char kNumber[] = "un numero con punto decimal y sin separador de miles, como 1210.50.";
std::string FechaLine(const std::string& which) {
  return which + " debe ser una fecha AAAAMMDD, como 20261215.";
}

TEST_F(Commands, AdfFailuresInsertNothing) {
  struct Case {
    std::string line;
    std::string message;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {std::string(kAdf) + " -fecha 2024-10-04 -iva 21",
       "'2024/-1/0-' is not a valid date\n" + FechaLine("El parametro -fecha (2024-10-04)"),
       {}},
      {std::string(kAdf) + " -iva 21",
       "'//' is not a valid date\n" + FechaLine("Falta el parametro -fecha, que"),
       {}},
      {std::string(kAdf) + " -fecha 20240230 -iva 21",
       "'2024/02/30' is not a valid date\n" + FechaLine("El parametro -fecha (20240230)"),
       {}},
      {std::string(kAdf) + " -fecha 202410 -iva 21",
       "'2024/10/' is not a valid date\n" + FechaLine("El parametro -fecha (202410)"),
       {}},
      {std::string(kAdf) + " -fecha 20241004 -iva 21",
       "'2024/10/04' is not a valid date\nEl parametro -fecha (20241004) debe ser una fecha "
       "AAAAMMDD, como 20261215 (y VANDREL_DATE_SEPARATOR, / o sin definir).",
       {{"VANDREL_DATE_SEPARATOR", "-"}}},
      // The parameters convert in order: parcial fails before fecha.
      {"adf -cuit 1 -nro 7 -pos 2 -tipo_comp 1 -tipo_doc 80 -fecha x -iva 21",
       "'' is not a valid floating point value\nFalta el parametro -parcial, que debe ser " +
           std::string(kNumber),
       {}},
      {"adf -parcial 1 -cuit 1 -nro 12a -pos 2 -tipo_comp 1 -tipo_doc 80 -fecha x -iva 21",
       "'12a' is not a valid integer value\nEl parametro -nro (12a) debe ser un numero "
       "entero, como 15.",
       {}},
      {std::string(kAdf) + " -fecha 20241004 -iva 21 -tot x",
       "'x' is not a valid floating point value\nEl parametro -tot (x) debe ser " +
           std::string(kNumber),
       {}},
  };
  for (const Case& c : cases) {
    ts::ProcessOptions o = Options();
    for (const auto& e : c.env) o.env.push_back(e);
    EXPECT_EQ(Vandrel(c.line, o), c.line + "\n" + c.message + "\n");
  }
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
}

// A number goes in rounded to its column's decimals, half away from zero
// on the digits it was given, as dBase programs round it; what would be
// cut (digits before the point, text past the column's width) is refused,
// naming the column, and nothing is added.
TEST_F(Commands, AdfAndAdtRoundNumbersToTheirColumnAndRefuseWhatWouldBeCut) {
  ts::MakeTables(dir_.path(), R"j({"columns": {"fact_e": "moneda C(3)"}})j");
  const std::string adf = "adf -parcial 100 -nro 7 -pos 2 -tipo_doc 80 -fecha 20241004";
  const std::string adt = "adt -tipo_comp 1 -pos 2 -nro 7 -id 2";
  const std::string fact_e = adf + " -cuit 20111111112 -tipo_comp 1";
  struct Rounded {
    std::string line;
    std::string table;
    size_t field;  // of the row as dbfread reads it
    std::string stored;
  } rounded[] = {
      {fact_e + " -iva 100.0000001", "fact_e.dbf", 8, "100.0"},  // N(6,2)
      {fact_e + " -iva 2.675", "fact_e.dbf", 8, "2.68"},
      {fact_e + " -iva -2.675", "fact_e.dbf", 8, "-2.68"},
      {fact_e + " -iva 0.004", "fact_e.dbf", 8, "0.0"},
      {fact_e + " -iva 21 -tot 121.00005", "fact_e.dbf", 6, "121.0001"},  // N(15,4)
      {adf + " -cuit 20111111112.5 -tipo_comp 1 -iva 21", "fact_e.dbf", 3, "20111111113"},
      {adt + " -alic 3.5 -base 100.123449", "fact_tr.dbf", 4, "100.1234"},
      {adt + " -alic 3.5 -base -0.00004", "fact_tr.dbf", 4, "0.0"},
  };
  for (const Rounded& c : rounded) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Vandrel(c.line), c.line + "\n");
    std::string row = Rows(c.table).back() + "|";
    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = row.find('|', start)) != std::string::npos; start = end + 1)
      fields.push_back(row.substr(start, end - start));
    ASSERT_GT(fields.size(), c.field);
    EXPECT_EQ(fields[c.field], c.stored);
  }
  const size_t e_rows = Rows("fact_e.dbf").size(), tr_rows = Rows("fact_tr.dbf").size();

  auto refused = [](const std::string& value, const std::string& parameter,
                    const std::string& column, const std::string& declared) {
    return "El valor " + value + " de -" + parameter + " no cabe en la columna " + column + ", " +
           declared +
           ", sin cortarlo: corrija el valor o amplie la columna. No se agrego "
           "ninguna fila.";
  };
  struct Refused {
    std::string line;
    std::string message;
  } cases[] = {
      {fact_e + " -iva 21 -moneda DOLA",
       refused("DOLA", "moneda", "FACT_E.MONEDA", "de 3 caracteres")},
      {adf + " -cuit 20111111112 -tipo_comp 1000 -iva 21",
       refused("1000", "tipo_comp", "FACT_E.TIPO_COMP", "numerica N(3,0)")},
      {fact_e + " -iva 999.995", refused("999.995", "iva", "FACT_E.IVA", "numerica N(6,2)")},
      {adt + " -alic 3.5 -base 100 -desc " + std::string(51, 'x'),
       refused(std::string(51, 'x'), "desc", "FACT_TR.DESC", "de 50 caracteres")},
  };
  for (const Refused& c : cases) EXPECT_EQ(Vandrel(c.line), c.line + "\n" + c.message + "\n");
  EXPECT_EQ(Rows("fact_e.dbf").size(), e_rows);
  EXPECT_EQ(Rows("fact_tr.dbf").size(), tr_rows);

  // What fits exactly goes in as given.
  Vandrel(adf + " -cuit 20111111112 -tipo_comp 999 -iva 21 -tot 121.0005 -moneda DOL");
  Vandrel(adt + " -alic 3.5 -base 100.1234 -desc " + std::string(50, 'x'));
  EXPECT_EQ(Rows("fact_e.dbf").back(),
            "999|2|7|20111111112|80|20241004|121.0005|100.0|21.0||||DOL");
  EXPECT_EQ(Rows("fact_tr.dbf").back(), "1|2|7|2|100.1234|3.5|" + std::string(50, 'x'));
}

TEST_F(Commands, AMissingTableIsNamed) {
  std::remove((dir_ / "fact_e.dbf").c_str());
  std::string out = Vandrel(kAdf + std::string(" -fecha 20241004 -iva 21"));
  EXPECT_NE(
      out.find("No se encuentra el archivo '" + dir_.path() + "/fact_e.dbf' de la tabla FACT_E"),
      std::string::npos)
      << out;
}

// A shop's optional fact_e columns: adf fills those the table has, dates
// taken as -fecha is.
const char kHeaderColumns[] =
    "concepto N(1,0); serv_desde D; serv_hasta D; vto_pago D; moneda C(3); "
    "cotiz N(12,6); cond_iva N(2,0); per_desde D; per_hasta D";
const char kAdfRow[] = "1|2|7|20111111112|80|20241004|0.0|100.0|21.0|||";

TEST_F(Commands, AdfFillsTheOptionalColumnsTheTableHas) {
  ts::MakeTables(dir_.path(), std::string(R"({"columns": {"fact_e": ")") + kHeaderColumns + "\"}}");
  const std::string base = kAdf + std::string(" -fecha 20241004 -iva 21");
  // A value converts as its column's type; a failure inserts nothing.
  EXPECT_EQ(Vandrel(base + " -concepto x"),
            base +
                " -concepto x\n'x' is not a valid integer value\nEl parametro -concepto (x) "
                "debe ser un numero entero, como 15.\n");
  EXPECT_EQ(Vandrel(base + " -serv_desde 2024-10-01"),
            base + " -serv_desde 2024-10-01\n'2024/-1/0-' is not a valid date\n" +
                FechaLine("El parametro -serv_desde (2024-10-01)") + "\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
  Vandrel(base +
          " -concepto 2 -serv_desde 20241001 -serv_hasta 20241031 -vto_pago 20241115"
          " -moneda DOL -cotiz 1050.5 -cond_iva 6 -per_desde 20240901 -per_hasta 20240930");
  Vandrel(base + " -MONEDA 060");  // any case; the others stay blank
  Vandrel(base);                   // none at all: the original insert
  EXPECT_EQ(
      Rows("fact_e.dbf"),
      (std::vector<std::string>{
          std::string(kAdfRow) + "|2|20241001|20241031|20241115|DOL|1050.5|6|20240901|20240930",
          std::string(kAdfRow) + "|||||060||||", std::string(kAdfRow) + "|||||||||"}));
}

// Each optional parameter against a table without its column: refused,
// naming the column, and nothing inserted. The original parameters still
// convert first.
std::string MissingColumn(const std::string& column, const std::string& param) {
  return "La tabla FACT_E no tiene la columna " + column + ": agreguela a la tabla o no indique -" +
         param;
}

TEST_F(Commands, AdfRefusesAValueForAColumnTheTableLacks) {
  const std::string base = kAdf + std::string(" -fecha 20241004 -iva 21");
  struct Case {
    std::string param, value, column;
  } cases[] = {
      {"concepto", "2", "CONCEPTO"},
      {"serv_desde", "20241001", "SERV_DESDE"},
      {"serv_hasta", "20241031", "SERV_HASTA"},
      {"vto_pago", "20241115", "VTO_PAGO"},
      {"moneda", "DOL", "MONEDA"},
      {"cotiz", "1050.5", "COTIZ"},
      {"cond_iva", "6", "COND_IVA"},
      {"mismon", "N", "MISMON"},
      {"cbu", "0170099220000067797370", "CBU"},
      {"alias", "tienda.mipyme", "ALIAS"},
      {"transfer", "SCA", "TRANSFER"},
      {"anulacion", "N", "ANULACION"},
      {"per_desde", "20240901", "PER_DESDE"},
      {"per_hasta", "20240930", "PER_HASTA"},
  };
  for (const Case& c : cases) {
    std::string line = base + " -" + c.param + " " + c.value;
    EXPECT_EQ(Vandrel(line), line + "\n" + MissingColumn(c.column, c.param) + "\n");
  }
  // A table with some of the columns: the first one it lacks is named.
  ts::MakeTables(dir_.path(), R"j({"columns": {"fact_e": "concepto N(1,0)"}})j");
  EXPECT_EQ(Vandrel(base + " -concepto 2 -moneda DOL"),
            base + " -concepto 2 -moneda DOL\n" + MissingColumn("MONEDA", "moneda") + "\n");
  const std::string no_parcial =
      "adf -cuit 1 -nro 7 -pos 2 -tipo_comp 1 -tipo_doc 80 -fecha x -iva 21";
  EXPECT_EQ(Vandrel(no_parcial + " -cotiz 2"),
            no_parcial +
                " -cotiz 2\n'' is not a valid floating point value\nFalta el parametro "
                "-parcial, que debe ser " +
                std::string(kNumber) + "\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
}

TEST_F(Commands, AdtAddsOneTaxRow) {
  const std::string line = "adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -base 100.5 -alic 3.5";
  EXPECT_EQ(Vandrel(line + " -desc Percepción IIBB"), line + " -desc Percepción IIBB\n");
  EXPECT_EQ(Vandrel(line), line + "\n");
  // Only the first word of a description reaches the table.
  EXPECT_EQ(Rows("fact_tr.dbf"),
            (std::vector<std::string>{"1|2|7|2|100.5|3.5|Percepción", "1|2|7|2|100.5|3.5|"}));
  EXPECT_EQ(Vandrel("adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -alic 3.5"),
            "adt -tipo_comp 1 -pos 2 -nro 7 -id 2 -alic 3.5\n"
            "'' is not a valid floating point value\nFalta el parametro -base, que debe ser " +
                std::string(kNumber) + "\n");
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
  EXPECT_EQ(out, "clr\nNo se encuentra el archivo '" + dir_.path() +
                     "/fact_tr.dbf' de la tabla FACT_TR: cree las tablas en la carpeta de "
                     "vandrel.\n");
  EXPECT_TRUE(Rows("fact_e.dbf").empty());
}

// Another program keeps fact_e locked: the wait is said once on the
// console, and lasts VANDREL_ESPERA seconds at the most. `hold` is how
// long the other program keeps it.
struct LockCase {
  const char* name;
  const char* espera;
  int hold;
  bool inserted;
};

TEST_F(Commands, WaitingForAnotherProgramsLockIsSaid) {
  if (ts::WindowsBuildUnderTest()) GTEST_SKIP() << "the locker takes Linux's locks";
  const std::string line = kAdf + std::string(" -fecha 20241004 -iva 21");
  const std::string locker =
      "import fcntl, struct, sys, time\n"
      "f = open(sys.argv[1], 'r+b')\n"
      "fcntl.fcntl(f, fcntl.F_OFD_SETLKW, struct.pack('hhqqi4x', fcntl.F_WRLCK, 0, 0, 0, 0))\n"
      "open(sys.argv[2], 'w').close()\n"
      "time.sleep(float(sys.argv[3]))\n";
  for (const LockCase& c :
       {LockCase{"Released", "30", 3, true}, LockCase{"KeptTooLong", "2", 30, false}}) {
    SCOPED_TRACE(c.name);
    const std::string marker = dir_ / (std::string(c.name) + ".locked");
    pid_t pid = ts::StartProcess(
        {"/usr/bin/python3", "-c", locker, dir_ / "fact_e.dbf", marker, std::to_string(c.hold)});
    for (int i = 0; i < 200 && !ts::FileExists(marker); ++i) usleep(50000);
    ASSERT_TRUE(ts::FileExists(marker));
    ts::ProcessOptions o = Options();
    o.env.push_back({"VANDREL_ESPERA", c.espera});
    std::string out = Vandrel(line, o);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(out.substr(at, end - at));
    // (A failure is then reported into fact_e too, which waits again.)
    ASSERT_EQ(lines.size() >= 3, !c.inserted) << out;
    if (c.inserted) {
      ASSERT_EQ(lines.size(), 2u) << out;
    }
    EXPECT_EQ(lines[0], line);
    const std::string waiting = "Esperando que otro programa libere FACT_E (desde ";
    EXPECT_EQ(lines[1].rfind(waiting, 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].size(), waiting.size() + std::string("hh:mm:ss)\u2026").size()) << lines[1];
    if (!c.inserted) {
      EXPECT_EQ(lines[2], "La tabla FACT_E (" + (dir_ / "fact_e.dbf") +
                              "): otro programa la mantiene bloqueada desde hace 2 "
                              "segundos. Cierre ese programa, o espere a que termine, y "
                              "ejecute lo mismo de nuevo.");
    }
    EXPECT_EQ(Rows("fact_e.dbf").size(), 1u) << "the row of the first case only";
  }
}

}  // namespace
