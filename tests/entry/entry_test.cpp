// vandrel started as the calling application starts it: from a copy of the
// portable folder, with the console, the result file and the exit code
// looked at byte by byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/process.h"

namespace ts = testing_support;

namespace {

const char kCreateMessage[] =
    "No se pudo crear la instancia de QORBIX. Por favor, ejecute registrar.exe. "
    "Si esta en Windows 7 ejecutelo en \"Modo Administrador\" (opcion del menu "
    "contextual).";

// The console line after it: registering without administrator rights.
std::string CreateHint() {
  return ts::WindowsBuildUnderTest()
             ? "Sin derechos de administrador, registrelo solo para su usuario: "
               "regsvr32 /n /i:user qorbix.dll, en la carpeta de vandrel.exe."
             : "Sin derechos de administrador, registrelo solo para su usuario: "
               "./regsvr libqorbix.so, en la carpeta de vandrel.";
}

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::CopyDist(dir_.path());
    ts::MakeTables(dir_.path());
  }

  void RegisterComponent() {
    auto r = ts::RegisterTestComponent(dir_.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  ts::ProcessOptions Options() const {
    ts::ProcessOptions o;
    o.cwd = dir_.path();
    o.env = {{"VANDREL_REGISTRY", dir_ / "registry"}, {"TESTCOMP_LOG", dir_ / "calls.log"}};
    return o;
  }

  ts::ProcessResult Vandrel(const std::vector<std::string>& args, ts::ProcessOptions o) {
    std::vector<std::string> argv = {dir_ / "vandrel"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ts::RunProcess(argv, o);
  }
  ts::ProcessResult Vandrel(const std::vector<std::string>& args) {
    return Vandrel(args, Options());
  }

  ts::TempDir dir_;
};

// Windows: the component registered in vandrel's own folder, for the user
// alone (regsvr32 /n /i:user), serves although the machine's registration
// names another folder; without one there, the console names the folder
// whose copy serves. (Wine reads no per-user class itself: vandrel finds
// it.)
TEST_F(Entry, ComponentRegisteredInItsOwnFolderIsPreferred) {
  if (!ts::WindowsBuildUnderTest()) GTEST_SKIP() << "the registry of Windows";
  ts::TempDir other;
  ASSERT_EQ(ts::RegisterTestComponent(other.path()).exit_code, 0);
  ts::WriteFile(dir_ / "testcomponent.dll", ts::ReadFile(ts::TestComponentPath()));
  auto regsvr = [&](std::vector<std::string> flags) {
    std::vector<std::string> argv = {dir_ / "regsvr", "/s"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back(dir_ / "libtestcomponent.so");
    return ts::RunProcess(argv, Options()).exit_code;
  };
  ASSERT_EQ(regsvr({"/n", "/i:user"}), 0);
  auto r = Vandrel({"clr"});
  EXPECT_EQ(r.out, "clr\n");

  ASSERT_EQ(regsvr({"/u", "/n", "/i:user"}), 0);
  r = Vandrel({"clr"});
  EXPECT_EQ(r.out, "clr\nSe usa el componente QORBIX registrado en la carpeta " + other.path() +
                       " (la carpeta de vandrel.exe no tiene uno registrado).\n");
}

// Linux: a component registered in another folder serves and the console
// names that folder; once vandrel's own folder's copy is registered, it
// serves without a word. (Its preference over another file's entry is
// the registry's, in com.unit.)
TEST_F(Entry, ComponentOfAnotherFolderIsNamed) {
  if (ts::WindowsBuildUnderTest()) GTEST_SKIP() << "ComponentRegisteredInItsOwnFolderIsPreferred";
  ts::TempDir other;
  std::string library = other.path() + "/libtestcomponent.so";
  ts::WriteFile(library, ts::ReadFile(ts::TestComponentPath()));
  ASSERT_EQ(ts::RunProcess({dir_ / "regsvr", "/s", library}, Options()).exit_code, 0);
  auto r = Vandrel({"clr"});
  EXPECT_EQ(r.out, "clr\nSe usa el componente QORBIX registrado en la carpeta " + other.path() +
                       " (la carpeta de vandrel no tiene uno registrado).\n");
  RegisterComponent();
  r = Vandrel({"clr"});
  EXPECT_EQ(r.out, "clr\n");
}

TEST_F(Entry, NoArgumentsSaysSoAndEnds) {
  auto o = Options();
  o.keep_stdin_open = true;  // it must not wait for the user
  o.timeout_seconds = 20;
  auto r = Vandrel({}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "\nFaltan parametros\n");
}

std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

TEST_F(Entry, SettingFailuresReachConsoleAndResultFile) {
  RegisterComponent();
  // The conversion's text, then the line naming the parameter.
  const std::string kNoTipo = "Falta el parametro -tipo, que debe ser un numero entero, como 15.";
  const std::string kParcial =
      "El parametro -parcial (12a) debe ser un numero con punto decimal y sin separador de "
      "miles, como 1210.50.";
  struct Case {
    std::vector<std::string> args;
    std::string console;
    std::string result_file;  // "" when none must be written
  } cases[] = {
      {{"aut", "-salida", "r.txt"},
       "aut -salida r.txt\nError: Parametro inexistente cuit\n",
       "codigo=0\r\ndescripcion=Error: Parametro inexistente cuit\r\n"},
      {{"cmp", "-cuit", "20", "-pos", "2", "-salida", "r.txt"},
       "cmp -cuit 20 -pos 2 -salida r.txt\n'' is not a valid integer value\n" + kNoTipo + "\n",
       "codigo=0\r\ndescripcion='' is not a valid integer value\r\n" + kNoTipo + "\r\n"},
      {{"AUT", "-cuit", "20", "-salida", "r.txt"}, "AUT -cuit 20 -salida r.txt\n", ""},
      {{"-cuit", "20", "aut", "-salida", "r.txt"}, "-cuit 20 aut -salida r.txt\n", ""},
      {{"\"\"", "\"adf\"", "-salida", "\"r.txt\"", "-parcial", "12a"},
       "adf -salida r.txt -parcial 12a\n'12a' is not a valid floating point value\n" + kParcial +
           "\n",
       "codigo=0\r\ndescripcion='12a' is not a valid floating point value\r\n" + kParcial + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.console);
    std::remove((dir_ / "r.txt").c_str());
    auto r = Vandrel(c.args);
    EXPECT_EQ(r.exit_code, 0);
    // A message's own line break reads as any other on a Windows console.
    EXPECT_EQ(WithoutCr(r.out), c.console);
    EXPECT_EQ(ts::FileExists(dir_ / "r.txt"), !c.result_file.empty());
    EXPECT_EQ(ts::ReadFile(dir_ / "r.txt"), c.result_file);
  }
  // No failure so far reached a table: none had run a statement.
  for (const auto& row : ts::ReadTable(dir_ / "fact_e.dbf")) ADD_FAILURE() << row;
}

// A code page the system does not know is a failure before any command:
// told on standard output (here a pipe, where the Windows build once ended
// silently), in the result file with codigo 0, and adf adds no row.
TEST_F(Entry, UnknownCodePageIsToldOnEveryChannel) {
  RegisterComponent();
  ts::ProcessOptions o = Options();
  o.env.emplace_back("VANDREL_CODEPAGE", "NO-SUCH-PAGE");
  const std::string message = "Unknown code page: NO-SUCH-PAGE";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"aut", "-cuit", "20", "-salida", "r.txt"},
        std::vector<std::string>{"adf", "-tipo", "1", "-pos", "1", "-nro", "1", "-parcial", "10",
                                 "-iva", "21", "-salida", "r.txt"}}) {
    SCOPED_TRACE(args[0]);
    std::remove((dir_ / "r.txt").c_str());
    auto r = Vandrel(args, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(WithoutCr(r.out).find("\n" + message + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(ts::ReadFile(dir_ / "r.txt"), "codigo=0\r\ndescripcion=" + message + "\r\n");
  }
  for (const auto& row : ts::ReadTable(dir_ / "fact_e.dbf")) ADD_FAILURE() << row;
}

// A value with blanks stays one value: the result file lands where its
// whole path says, and the echo shows the line as the parser reads it. A
// caller that passes the whole command as one argument is read as before.
TEST_F(Entry, ValueWithBlanksStaysOneValue) {
  RegisterComponent();
  const std::string message = "Error: Parametro inexistente cuit";
  auto r = Vandrel({"aut", "-salida", "mis resultados.txt"});
  EXPECT_EQ(r.out, "aut -salida \"mis resultados.txt\"\n" + message + "\n");
  EXPECT_EQ(ts::ReadFile(dir_ / "mis resultados.txt"),
            "codigo=0\r\ndescripcion=" + message + "\r\n");
  EXPECT_FALSE(ts::FileExists(dir_ / "mis"));

  r = Vandrel({"aut -salida \"r.txt\""});
  EXPECT_EQ(r.out, "aut -salida r.txt\n" + message + "\n");
  EXPECT_TRUE(ts::FileExists(dir_ / "r.txt"));
}

TEST_F(Entry, ResultFileOfAnEarlierRunNeverStaysBehind) {
  RegisterComponent();
  for (const char* command : {"AUT", "clr"}) {
    ts::WriteFile(dir_ / "r.txt", "cae=12345678901234\r\nvencimiento=20261225\r\n");
    Vandrel({command, "-salida", "r.txt"});
    EXPECT_FALSE(ts::FileExists(dir_ / "r.txt")) << command;
  }
}

TEST_F(Entry, UnregisteredComponentThenPause) {
  auto o = Options();
  o.stdin_text = "\n";
  auto r = Vandrel({"aut", "-cuit", "20", "-stop", "1", "-salida", "r.txt"}, o);
  EXPECT_EQ(r.out, std::string("aut -cuit 20 -stop 1 -salida r.txt\n") + kCreateMessage + "\n" +
                       CreateHint() + "\nPresione una tecla para continuar\n");
  EXPECT_EQ(ts::ReadFile(dir_ / "r.txt"),
            std::string("codigo=0\r\ndescripcion=") + kCreateMessage + "\r\n");

  // The pause waits for a line ...
  o.stdin_text.clear();
  o.keep_stdin_open = true;
  o.timeout_seconds = 3;
  EXPECT_TRUE(Vandrel({"aut", "-cuit", "20", "-stop", "1"}, o).timed_out);
  // ... ends at once when input is at its end, and is only read for aut/cmp.
  o.keep_stdin_open = false;
  o.timeout_seconds = 20;
  EXPECT_EQ(Vandrel({"aut", "-cuit", "20", "-stop", "1"}, o).exit_code, 0);
  o.keep_stdin_open = true;
  for (auto args : {std::vector<std::string>{"clr", "-stop", "1"},
                    std::vector<std::string>{"aut", "-cuit", "20", "-stop", "0"},
                    std::vector<std::string>{"aut", "-cuit", "20", "-stop", "-1"}}) {
    auto q = Vandrel(args, o);
    EXPECT_FALSE(q.timed_out) << args[0];
    EXPECT_EQ(q.out.find("Presione"), std::string::npos);
  }
}

// The result file cannot be written: the failure and the reason the file
// is missing are both on the console, and the pause still happens.
TEST_F(Entry, UnwritableResultFileIsToldAndThePauseStillHappens) {
  auto o = Options();
  o.stdin_text = "\n";
  o.timeout_seconds = 20;
  auto r = Vandrel({"aut", "-cuit", "20", "-stop", "1", "-salida", "/nonexistent/r.txt"}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("aut -cuit 20 -stop 1 -salida /nonexistent/r.txt\n") +
                       kCreateMessage +
                       "\nCannot create file \"/nonexistent/r.txt\". No such file or "
                       "directory\n" +
                       CreateHint() + "\nPresione una tecla para continuar\n");
}

TEST_F(Entry, HostileCommandLinesNeverCrash) {
  RegisterComponent();
  std::string huge(100000, 'x');  // under the 128 KiB limit of one argument
  std::string controls = "a\x01\x02\x1b[31m\x7f";
  std::string not_utf8 = "\xff\xfe\xc3(\xa0\xa1";
  for (auto args : {std::vector<std::string>{"aut", "-cuit", huge},
                    std::vector<std::string>{"adf", "-" + huge, huge, "-salida", "r.txt"},
                    std::vector<std::string>{controls, "-cuit", controls},
                    std::vector<std::string>{"adt", "-desc", not_utf8, "-salida", not_utf8},
                    std::vector<std::string>{"aut", "-cuit", "20", "-salida", not_utf8}}) {
    auto r = Vandrel(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
  }
}

TEST_F(Entry, TablesLiveBesideTheProgramWhateverTheCurrentFolder) {
  RegisterComponent();
  ts::TempDir elsewhere;
  auto o = Options();
  o.cwd = elsewhere.path();
  auto r = Vandrel({"adf", "-parcial", "100", "-cuit", "20111111112", "-nro", "7", "-pos", "2",
                    "-tipo_comp", "1", "-tipo_doc", "80", "-fecha", "20261004", "-iva", "21"},
                   o);
  EXPECT_EQ(r.out,
            "adf -parcial 100 -cuit 20111111112 -nro 7 -pos 2 -tipo_comp 1 "
            "-tipo_doc 80 -fecha 20261004 -iva 21\n");
  auto rows = ts::ReadTable(dir_ / "fact_e.dbf");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], "1|2|7|20111111112|80|20261004|0.0|100.0|21.0|||");
}

// A calling application that writes its ANSI code page: "ó" arrives as the
// single byte 0xF3 and is stored as "ó", not as "?".
TEST_F(Entry, ArgumentInTheAnsiCodePageKeepsItsAccents) {
  RegisterComponent();
  ts::MakeTables(dir_.path());
  auto r = Vandrel({"adt", "-tipo_comp", "1", "-pos", "3", "-nro", "15", "-id", "2", "-base", "100",
                    "-alic", "3", "-desc", "Percepci\xf3n"});
  EXPECT_EQ(r.out.rfind("adt -tipo_comp 1 -pos 3 -nro 15 -id 2 -base 100 -alic 3 "
                        "-desc Percepci\xc3\xb3n\n",
                        0),
            0u)
      << r.out;
  auto rows = ts::ReadTable(dir_ / "fact_tr.dbf");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("Percepci\xc3\xb3n"), std::string::npos) << rows[0];
}

TEST_F(Entry, MessageWithApostrophesAndLineBreaks) {
  RegisterComponent();
  ts::MakeTables(dir_.path(), R"({"fact_e": [
      {"tipo_comp": 1, "pos": 3, "nro": 15, "cuit": 20111111112, "tipodoc": 80,
       "fecha": "20261004", "parcial": 100, "iva": 21, "cae": "old", "vto": "old"},
      {"tipo_comp": 1, "pos": 3, "nro": 16, "cuit": 20111111112, "tipodoc": 80,
       "fecha": "20261004", "parcial": 100, "iva": 21}]})");
  ts::WriteFile(dir_ / "script", "Login false\nErrorDescription it's 'bad'\\r\\nsee you\n");
  auto o = Options();
  o.env.emplace_back("TESTCOMP_SCRIPT", dir_ / "script");
  auto r = Vandrel({"aut", "-cuit", "20", "-salida", "r.txt"}, o);
  const std::string message = "Error de login: it's 'bad'\r\nsee you";
  EXPECT_EQ(r.out, "aut -cuit 20 -salida r.txt\n" + message + "\n");
  EXPECT_EQ(ts::ReadFile(dir_ / "r.txt"), "codigo=0\r\ndescripcion=" + message + "\r\n");
  auto rows = ts::ReadTable(dir_ / "fact_e.dbf");
  ASSERT_EQ(rows.size(), 2u);
  // A CAE an earlier run recorded stays beside the error.
  EXPECT_EQ(rows[0],
            "1|3|15|20111111112|80|20261004||100.0|21.0|old|old|"
            "Error de login: its bad\\r\\nsee you");
  // The voucher never sent says where the run ended.
  EXPECT_EQ(rows[1],
            "1|3|16|20111111112|80|20261004||100.0|21.0|||La ejecucion termino con "
            "un error en el comprobante tipo 1, punto de venta 3, nro 15: Error de "
            "login: its bad\\r\\nsee you");
}

// Every failure of aut and cmp leaves its error in the rows of the
// selected vouchers that hold no CAE, a component that cannot be created
// included, so that the calling application never takes them for vouchers
// not processed yet; a CAE stays as it is. A failure before the selection
// is known (a missing cuit), and any failure of adf, adt or clr, writes no
// row.
TEST_F(Entry, FailuresOfTheRunsLeaveTheirErrorInTheSelectedRows) {
  const std::string kTables = R"({"fact_e": [
      {"tipo_comp": 1, "pos": 3, "nro": 15, "cuit": 20111111112, "tipodoc": 80,
       "fecha": "20261004", "parcial": 100, "iva": 21, "cae": "11111111111111", "vto": "20261014"},
      {"tipo_comp": 1, "pos": 3, "nro": 16, "cuit": 20111111112, "tipodoc": 80,
       "fecha": "20261004", "parcial": 100, "iva": 21},
      {"tipo_comp": 1, "pos": 3, "nro": 17, "cuit": 20111111112, "tipodoc": 80,
       "fecha": "20261004", "parcial": 100, "iva": 21}]})";
  const std::string row = "1|3|%d|20111111112|80|20261004||100.0|21.0|";
  auto Row = [&](int nro, const std::string& rest) {
    std::string r = row;
    return r.replace(r.find("%d"), 2, std::to_string(nro)) + rest;
  };
  const std::string untouched15 = Row(15, "11111111111111|20261014|");
  struct Case {
    const char* name;
    bool registered;
    std::vector<std::string> args;
    std::vector<std::string> rows;
  } cases[] = {
      {"aut over every voucher, no component",
       false,
       {"aut", "-cuit", "20"},
       {untouched15, Row(16, "||") + kCreateMessage, Row(17, "||") + kCreateMessage}},
      {"cmp over a range, no component",
       false,
       {"cmp", "-cuit", "20", "-tipo", "1", "-pos", "3", "-desde", "16", "-hasta", "16"},
       {untouched15, Row(16, "||") + kCreateMessage, Row(17, "||")}},
      {"a missing cuit", false, {"aut"}, {untouched15, Row(16, "||"), Row(17, "||")}},
      {"adf", true, {"adf", "-parcial", "12a"}, {untouched15, Row(16, "||"), Row(17, "||")}},
      {"adt", true, {"adt", "-base", "x"}, {untouched15, Row(16, "||"), Row(17, "||")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir_ / "registry").c_str());
    if (c.registered) RegisterComponent();
    ts::MakeTables(dir_.path(), kTables);
    auto r = Vandrel(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ts::ReadTable(dir_ / "fact_e.dbf"), c.rows) << r.out;
  }
}

}  // namespace
