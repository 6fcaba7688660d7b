// CAEA contingency against the sandbox, vandrel as the shop starts it: the
// code asked for ahead, vouchers on a contingency point of sale issued with
// AFIP unreachable, informed afterwards in a batch, exactly once, whatever
// happens to fact_e or to the answer meanwhile.
#include <arpa/inet.h>
#include <link.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

constexpr int kCaePos = 1;
constexpr int kCaeaPos = 5;
constexpr int kOtherCaeaPos = 6;

// Seconds from now to `hhmm` (Argentine time) on the day yyyymmdd.
long long SecondsUntil(const std::string& date, int hhmm = 1200) {
  std::tm t{};
  t.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(date.substr(4, 2)) - 1;
  t.tm_mday = std::stoi(date.substr(6, 2));
  t.tm_hour = hhmm / 100 + 3;  // UTC-03:00
  t.tm_min = hhmm % 100;
  return static_cast<long long>(timegm(&t)) - static_cast<long long>(std::time(nullptr));
}

// libfaketime, as Debian's faketime package installs it.
std::string FakeTimeLibrary() {
  std::error_code error;
  for (const auto& arch : fs::directory_iterator("/usr/lib", error)) {
    const fs::path library = arch.path() / "faketime/libfaketime.so.1";
    if (fs::exists(library)) return library.string();
  }
  ADD_FAILURE() << "libfaketime is not installed (scripts/install-deps.sh installs it)";
  return "";
}

// What LD_PRELOAD must hold for libfaketime to reach vandrel. A program
// built with AddressSanitizer's shared runtime refuses to start unless that
// runtime is the first library loaded: it then goes ahead of libfaketime,
// the very one this test was built with (vandrel is built alike).
std::string FakeTimePreload() {
  std::string runtime;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (!std::strstr(info->dlpi_name, "/libasan.so")) return 0;
        *static_cast<std::string*>(found) = info->dlpi_name;
        return 1;
      },
      &runtime);
  const std::string faketime = FakeTimeLibrary();
  return runtime.empty() ? faketime : runtime + ":" + faketime;
}

// The yyyymmdd `days` after one.
std::string DayAfter(const std::string& date, int days) {
  std::tm t{};
  t.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(date.substr(4, 2)) - 1;
  t.tm_mday = std::stoi(date.substr(6, 2)) + days;
  t.tm_hour = 12;
  std::time_t when = timegm(&t);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", std::gmtime(&when));
  return text;
}

class Caea : public VandrelE2e {
 protected:
  void SetUp() override {
    VandrelE2e::SetUp();
    SandboxOptions o;
    o.extra = {"--pto-vta", "1:cae", "--pto-vta", "5:caea", "--pto-vta", "6:caea"};
    // The tests drop the kept ticket, as a new computer has none.
    o.allow_relogin = true;
    StartWith(o);
  }

  // vandrel as the shop starts it; with `ahead` seconds, on a day to come:
  // its clock moved by libfaketime, and reading Argentine time.
  ProcessResult Run(std::vector<std::string> args, long long ahead = 0) {
    args.insert(args.begin(), dir_ / "vandrel");
    ProcessOptions o = Options();
    o.env.push_back({"VANDREL_PTOVTA_CAEA", caea_points_});
    if (ahead != 0) {
      // Preloaded rather than through the faketime command, so that it
      // also reaches vandrel.exe through the Windows build's launcher.
      o.env.push_back({"LD_PRELOAD", FakeTimePreload()});
      o.env.push_back({"FAKETIME", "+" + std::to_string(ahead)});
      o.env.push_back({"FAKETIME_DONT_FAKE_MONOTONIC", "1"});
      o.env.push_back({"TZ", "<-03>3"});
    }
    return RunProcess(args, o);
  }
  ProcessResult CaeaCmd(bool inform = false, long long ahead = 0) {
    std::vector<std::string> args = {"caea", "-cuit", kIssuerCuit};
    if (inform) args.insert(args.end(), {"-informar", "1"});
    return Run(args, ahead);
  }
  ProcessResult Aut(long long ahead = 0) {
    return Run({"aut", "-cuit", kIssuerCuit, "-salida", "r.txt"}, ahead);
  }

  std::string caea_points_ = "5,6";

  // The sandbox again on the same state, its clock `ahead` seconds ahead:
  // AFIP on a day to come.
  void RestartAhead(long long ahead) {
    sandbox_.reset();
    SandboxOptions o;
    o.extra = {"--pto-vta", "1:cae", "--pto-vta", "5:caea", "--pto-vta", "6:caea"};
    o.allow_relogin = true;
    o.clock_offset_s = ahead;
    StartWith(o);
  }

  // AFIP down: nothing listens any more.
  void Unreachable(bool down) {
    const std::string path = dir_ / "state/unreachable";
    if (!down) {
      fs::remove(path);
      WaitUntilListening();
      return;
    }
    std::ofstream(path + ".tmp") << "all\n";
    fs::rename(path + ".tmp", path);
  }

  // The sandbox looks at the switch ten times a second (longer on a busy
  // machine): AFIP is back once its port takes a connection again.
  void WaitUntilListening() {
    const std::string url = sandbox_->url();
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int tries = 0; tries < 100; ++tries) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      close(fd);
      if (up) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "the sandbox does not listen again";
  }

  // Vouchers the sandbox holds as informed under a CAEA.
  int Informed(const std::string& where = "1") { return SandboxCount("informed where " + where); }
  // Rows of the sandbox's database: "TABLE where CONDITION".
  int SandboxCount(const std::string& rows) {
    ProcessResult r = RunProcess({"/usr/bin/python3", "-c",
                                  "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                                  "'select count(*) from ' + sys.argv[2]).fetchone()[0])",
                                  dir_ / "state/sandbox.db", rows},
                                 ProcessOptions());
    return std::stoi(r.out);
  }

  // The code of the period of `day` (today), from vandrel-caea.csv.
  std::vector<std::string> CurrentCode(const std::string& day = TodayInArgentina()) {
    std::istringstream text(ReadFile(dir_ / "vandrel-caea.csv"));
    const std::string& today = day;
    const std::string order = today.substr(6, 2) <= "15" ? "1" : "2";
    for (std::string line; std::getline(text, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line.substr(0, line.size() - 1));  // CR
      for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
      if (f.size() == 8 && f[2] == today.substr(0, 6) && f[3] == order) return f;
    }
    ADD_FAILURE() << "no code of the current period in vandrel-caea.csv";
    return std::vector<std::string>(8);
  }

  void Vouchers(int pos, int from, int to, const std::string& date = TodayInArgentina()) {
    std::vector<std::string> rows;
    for (int n = from; n <= to; ++n) rows.push_back(Row(pos, n, 100, 21, date));
    MakeTables(dir_.path(), FactE(rows));
  }
};

TEST_F(Caea, WholeCycleThroughAnOutage) {
  ProcessResult r = CaeaCmd();
  ASSERT_EQ(r.exit_code, 0);
  std::vector<std::string> code = CurrentCode();
  EXPECT_NE(r.out.find("CAEA " + code[4]), std::string::npos) << r.out;
  EXPECT_EQ(code[0], "H");
  EXPECT_EQ(code[1], kIssuerCuit);
  EXPECT_EQ(ReadFile(dir_ / "vandrel-caea.csv").find("\r\n") != std::string::npos, true);

  // WSAA and WSFEv1 down, and no ticket kept.
  Vouchers(kCaeaPos, 1, 20);
  Unreachable(true);
  fs::remove_all(cache_);
  r = Aut();
  EXPECT_EQ(Count(r.out, "Contingencia: CAEA " + code[4] + " VTO: " + code[6] +
                             " (pendiente de informar a AFIP)"),
            20)
      << r.out;
  for (const auto& row : FactERows()) {
    EXPECT_EQ(row[kCae], code[4]);
    EXPECT_EQ(row[kVto], code[6]);
    EXPECT_EQ(row[kError], "");
  }
  EXPECT_NE(ReadFile(dir_ / "vandrel-cae.log").find(";CAEA;" + code[4] + ";"), std::string::npos);
  DecodedQr qr = ReadAfipQr(dir_ / ("qr/" + std::string(kIssuerCuit) + "-6-5-20.png"));
  EXPECT_NE(qr.json.find("\"tipoCodAut\":\"A\""), std::string::npos) << qr.error << qr.json;

  // A run again reports them from the journal, still without AFIP.
  r = Aut();
  EXPECT_EQ(Count(r.out, "Contingencia: CAEA "), 20) << r.out;

  // The shop empties fact_e before AFIP is back: nothing is lost.
  ASSERT_EQ(Run({"clr"}).exit_code, 0);
  Unreachable(false);
  r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, "informado a la AFIP"), 20) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 1);
  EXPECT_EQ(Informed(), 20);

  // Never twice.
  r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, "informado a la AFIP"), 0) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 1);
  EXPECT_EQ(Count(r.out, "sin movimiento"), 0) << r.out;

  // Two days after the period, the contingency point of sale that issued
  // nothing under its CAEA is reported, once; the one that issued is not.
  const long long after = SecondsUntil(DayAfter(code[6], 2));
  RestartAhead(after);
  r = CaeaCmd(true, after);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "sin movimiento"), 1) << r.out;
  EXPECT_NE(r.out.find("Punto de venta 6: informado sin movimiento para el CAEA " + code[4]),
            std::string::npos)
      << r.out;
  EXPECT_EQ(SandboxCount("no_activity where pto_vta=6 and caea='" + code[4] + "'"), 1);
  EXPECT_EQ(SandboxCount("no_activity"), 1);
  r = CaeaCmd(true, after);
  EXPECT_EQ(Count(r.out, "sin movimiento"), 0) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAEASinMovimientoInformar"), 1);
}

// aut informs what is pending once AFIP has answered its own vouchers.
TEST_F(Caea, AutInformsAfterItsOwnVouchers) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  Vouchers(kCaeaPos, 1, 2);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 2);
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 0);
  MakeTables(dir_.path(), FactE({Row(kCaePos, 1, 100, 21), Row(kCaePos, 2, 100, 21)}));
  ProcessResult r = Aut();
  EXPECT_EQ(Count(r.out, "Felicitaciones: CAE "), 2) << r.out;
  EXPECT_EQ(Count(r.out, "informado a la AFIP"), 2) << r.out;
  EXPECT_EQ(Informed(), 2);
  // Its batch and the informing share AFIP's limit, asked once.
  EXPECT_EQ(sandbox_->Calls("FECompTotXRequest"), 1);
}

TEST_F(Caea, RefusedBeforeIssuing) {
  Vouchers(kCaeaPos, 1, 1);
  ProcessResult r = Aut();
  EXPECT_NE(r.out.find("Ejecute vandrel caea -cuit"), std::string::npos) << r.out;
  EXPECT_EQ(FactERows()[0][kCae], "");
  EXPECT_EQ(sandbox_->Calls("LoginCms"), 0);

  ASSERT_EQ(CaeaCmd().exit_code, 0);
  std::vector<std::string> code = CurrentCode();
  struct Case {
    int nro;
    std::string date;
    std::string said;
  } cases[] = {
      {3, TodayInArgentina(), "el numero que corresponde es el 1"},
      {1, DayInArgentina(1), "debe estar entre el"},
      {1, DayInArgentina(-40), "No hay CAEA para la fecha"},
  };
  for (const Case& c : cases) {
    Vouchers(kCaeaPos, c.nro, c.nro, c.date);
    r = Aut();
    std::vector<std::string> row = FactERows()[0];
    EXPECT_EQ(row[kCae], "") << c.said;
    EXPECT_NE(row[kError].find(c.said.substr(0, 20)), std::string::npos) << row[kError];
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
  }
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 0);
}

TEST_F(Caea, CaeFailureDoesNotStopContingencyAndNamesIt) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  std::vector<std::string> code = CurrentCode();
  MakeTables(dir_.path(), FactE({Row(kCaePos, 1, 100, 21), Row(kCaeaPos, 1, 100, 21)}));
  Unreachable(true);
  fs::remove_all(cache_);
  ProcessResult r = Aut();
  std::vector<std::vector<std::string>> rows = FactERows();
  EXPECT_EQ(rows[0][kCae], "");
  EXPECT_NE(rows[0][kError].find("Error de login: Sin respuesta"), std::string::npos)
      << rows[0][kError];
  EXPECT_NE(r.out.find("Mientras la AFIP no responda, puede emitir en el punto de venta de "
                       "contingencia 5 con el CAEA " +
                       code[4]),
            std::string::npos)
      << r.out;
  EXPECT_EQ(rows[1][kCae], code[4]) << r.out;
}

// A CAE voucher whose request AFIP never got points at the contingency
// point of sale, whatever words tell it; a contingency voucher refused on
// its own keeps its refusal on its rows, not the run's last word.
TEST_F(Caea, CaeRequestLostPointsAtTheContingencyAndEachKeepsItsError) {
  sandbox_.reset();
  SandboxOptions o;
  o.extra = {"--pto-vta", "1:cae", "--pto-vta", "5:caea", "--pto-vta", "6:caea"};
  o.allow_relogin = true;
  o.faults = {"FECAESolicitar:1:drop"};
  StartWith(o);
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  std::vector<std::string> code = CurrentCode();
  MakeTables(dir_.path(), FactE({Row(kCaePos, 1, 100, 21), Row(kCaeaPos, 3, 100, 21)}));
  ProcessResult r = Aut();
  std::vector<std::vector<std::string>> rows = FactERows();
  EXPECT_EQ(rows[0][kCae], "");
  EXPECT_NE(rows[0][kError].find("La solicitud no llego a la AFIP"), std::string::npos)
      << rows[0][kError];
  EXPECT_NE(r.out.find("Mientras la AFIP no responda, puede emitir en el punto de venta de "
                       "contingencia 5 con el CAEA " +
                       code[4]),
            std::string::npos)
      << r.out;
  EXPECT_EQ(rows[1][kCae], "");
  EXPECT_NE(rows[1][kError].find("no sigue la numeracion del punto de venta de contingencia 5"),
            std::string::npos)
      << rows[1][kError];
  EXPECT_NE(r.out.find("el numero que corresponde es el 1"), std::string::npos) << r.out;
}

// AFIP refuses the first voucher it is informed of, and the next only
// because its number no longer follows: that one is told so, by number.
TEST_F(Caea, RefusedOnlyForAnEarlierRefusalSaysWhich) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  // Class A: the first to a final consumer (AFIP refuses it, 10015), the
  // second to a registered buyer.
  std::string second = Row(kCaeaPos, 2, 100, 21, TodayInArgentina(), 1);
  const std::string consumer = "\"cuit\": 0, \"tipodoc\": 99";
  second.replace(second.find(consumer), consumer.size(), "\"cuit\": 20111111112, \"tipodoc\": 80");
  MakeTables(dir_.path(), FactE({Row(kCaeaPos, 1, 100, 21, TodayInArgentina(), 1), second}));
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 2);
  ProcessResult r = CaeaCmd(true);
  EXPECT_NE(r.out.find("nro 1: la AFIP lo rechazo. 10015"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nro 2: la AFIP lo rechazo. 10016"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Lo rechazo solo porque antes rechazo el nro 1: corrija las filas de ese "
                       "comprobante"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Count(r.out, "Corrija sus filas"), 1) << r.out;
  EXPECT_EQ(Informed(), 0);
}

TEST_F(Caea, RejectedStaysPendingAndShown) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  // Class A to a final consumer: issued here, refused by AFIP (10015).
  MakeTables(dir_.path(), FactE({Row(kCaeaPos, 1, 100, 21, TodayInArgentina(), 1)}));
  ASSERT_NE(Aut().out.find("Contingencia: CAEA"), std::string::npos);
  ProcessResult r = CaeaCmd(true);
  EXPECT_NE(r.out.find("la AFIP lo rechazo. 10015"), std::string::npos) << r.out;
  r = CaeaCmd(true);
  EXPECT_NE(r.out.find("la AFIP lo rechazo. 10015"), std::string::npos) << r.out;
  EXPECT_EQ(Informed(), 0);

  // Rows that cannot make the voucher (dollars with no rate of their own)
  // are told, and leave the kept detail as it was.
  std::string dollars = Row(kCaeaPos, 1, 100, 21, TodayInArgentina(), 1);
  dollars.pop_back();
  MakeTables(dir_.path(), "{\"fact_e\": [" + dollars +
                              ", \"moneda\": \"DOL\", \"mismon\": \"N\"}], \"columns\": "
                              "{\"fact_e\": \"moneda C(3); cotiz N(12,6); mismon C(1)\"}}");
  r = CaeaCmd(true);
  EXPECT_NE(r.out.find("nro 1: no se toman sus filas de FACT_E. El comprobante"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("la AFIP lo rechazo. 10015"), std::string::npos) << r.out;

  // The shop writes the voucher again, to a registered buyer: that is what
  // AFIP is informed of.
  std::string row = Row(kCaeaPos, 1, 100, 21, TodayInArgentina(), 1);
  const std::string consumer = "\"cuit\": 0, \"tipodoc\": 99";
  row.replace(row.find(consumer), consumer.size(), "\"cuit\": 20111111112, \"tipodoc\": 80");
  MakeTables(dir_.path(), FactE({row}));
  r = CaeaCmd(true);
  EXPECT_NE(r.out.find("se informara con los datos corregidos"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("informado a la AFIP"), std::string::npos) << r.out;
  EXPECT_EQ(Informed(), 1);
  EXPECT_EQ(FactERows()[0][kCae], CurrentCode()[4]);
}

TEST_F(Caea, LostAnswerSettledByLookingUp) {
  sandbox_.reset();
  SandboxOptions o;
  o.extra = {"--pto-vta", "5:caea"};
  o.faults = {"FECAEARegInformativo:1:lose-answer"};
  o.allow_relogin = true;
  StartWith(o);
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  Vouchers(kCaeaPos, 1, 3);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 3);
  ProcessResult r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, "ya lo tenia informado"), 3) << r.out;
  r = CaeaCmd(true);
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 1) << r.out;
  EXPECT_EQ(Informed(), 3);
}

TEST_F(Caea, PastTheDeadlineIsExpiredAndNeverSent) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  // The code's deadline already passed, as days after an outage.
  std::string csv = ReadFile(dir_ / "vandrel-caea.csv");
  std::vector<std::string> code = CurrentCode();
  std::string line = code[0];
  for (size_t i = 1; i < 8; ++i) line += ";" + code[i];
  std::string past = line.substr(0, line.rfind(';') + 1) + DayInArgentina(-1);
  csv.replace(csv.find(line), line.size(), past);
  std::ofstream(dir_ / "vandrel-caea.csv", std::ios::binary) << csv;

  Vouchers(kCaeaPos, 1, 2);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 2);
  ProcessResult r = CaeaCmd();
  EXPECT_NE(r.out.find("Atencion: hay 2 comprobante(s) de contingencia (CAEA) sin informar"),
            std::string::npos)
      << r.out;
  r = Run({"diag", "-cuit", kIssuerCuit});
  EXPECT_NE(r.out.find("Comprobantes de contingencia sin informar a la AFIP: 2"), std::string::npos)
      << r.out;
  r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, ": vencido"), 2) << r.out;
  r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, ": vencido"), 2) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 0);
}

// Past FchTopeInf a voucher is "vencido": AFIP refuses it, it is never
// sent again, it is told on every run, and the others are still informed.
TEST_F(Caea, ExpiredIsToldAndNeverHoldsTheOthersBack) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  const std::vector<std::string> code = CurrentCode();
  Vouchers(kCaeaPos, 1, 2);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 2);

  // Informed at 23:58 on the deadline by the shop's clock, at 00:01 of the
  // day after by AFIP's: AFIP refuses them, and they are expired.
  const std::string day_after = DayAfter(code[7], 1);
  RestartAhead(SecondsUntil(day_after, 1));
  ProcessResult r = CaeaCmd(true, SecondsUntil(day_after, 0) - 120);
  EXPECT_EQ(Count(r.out, ": la AFIP lo rechazo."), 2) << r.out;
  EXPECT_EQ(Count(r.out, "10305: El plazo para informar"), 2) << r.out;
  EXPECT_EQ(Count(r.out, "Corrija"), 0) << r.out;
  EXPECT_EQ(Count(ReadFile(dir_ / "vandrel-caea/H-" + std::string(kIssuerCuit) + "-6-5-1.txt"),
                  "estado=vencido\r\n"),
            1);

  // At noon the shop issues on its other contingency point of sale, under
  // that day's CAEA: the expired vouchers are told, and never sent again.
  const long long noon = SecondsUntil(day_after);
  RestartAhead(noon);
  ASSERT_EQ(CaeaCmd(false, noon).exit_code, 0);
  Vouchers(kOtherCaeaPos, 1, 2, day_after);
  r = Aut(noon);
  EXPECT_EQ(Count(r.out, "Contingencia: CAEA " + CurrentCode(day_after)[4]), 2) << r.out;
  EXPECT_NE(r.out.find("2 comprobante(s) de contingencia (CAEA) vencidos"), std::string::npos)
      << r.out;
  const long calls = sandbox_->Calls("FECAEARegInformativo");
  r = CaeaCmd(true, noon);
  EXPECT_EQ(Count(r.out, ": vencido"), 2) << r.out;
  EXPECT_EQ(Count(r.out, "informado a la AFIP"), 2) << r.out;
  EXPECT_EQ(Informed("pto_vta=6"), 2);
  EXPECT_EQ(Informed("pto_vta=5"), 0);
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), calls + 1);

  // The next number on the expired vouchers' point of sale is refused for
  // the gap they leave: the shop is told why, not to correct right rows.
  Vouchers(kCaeaPos, 3, 3, day_after);
  ASSERT_EQ(Count(Aut(noon).out, "Contingencia: CAEA"), 1);
  r = CaeaCmd(true, noon);
  EXPECT_NE(r.out.find("nro 3: la AFIP lo rechazo."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("La AFIP espera antes el nro 1, vencido sin informar"), std::string::npos)
      << r.out;
  EXPECT_EQ(Count(r.out, "Corrija"), 0) << r.out;
  r = Run({"diag", "-cuit", kIssuerCuit}, noon);
  EXPECT_NE(r.out.find("Comprobantes de contingencia vencidos sin informar: 2"), std::string::npos)
      << r.out;
}

// A contingency voucher is made with no network: in a foreign currency it
// carries its own rate, none is asked of AFIP.
TEST_F(Caea, ForeignCurrencyNeedsItsOwnRate) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  auto dollars = [](const std::string& rate) {
    std::string row = Row(kCaeaPos, 1, 100, 21);
    row.pop_back();
    return row + ", \"moneda\": \"DOL\", \"cotiz\": " + rate + ", \"mismon\": \"N\"}";
  };
  auto tables = [&](const std::string& rate) {
    std::string json = FactE({dollars(rate)});
    json.pop_back();
    return json + ", \"columns\": {\"fact_e\": \"moneda C(3); cotiz N(12,6); mismon C(1)\"}}";
  };
  MakeTables(dir_.path(), tables("0"));
  ProcessResult r = Aut();
  EXPECT_NE(r.out.find("debe llevar su propia cotizacion. Complete"), std::string::npos) << r.out;
  EXPECT_NE(FactERows()[0][kError].find("propia cotizacion"), std::string::npos);
  EXPECT_EQ(FactERows()[0][kCae], "");
  EXPECT_EQ(sandbox_->Calls("FEParamGetCotizacion"), 0);

  MakeTables(dir_.path(), tables("1050.5"));
  r = Aut();
  EXPECT_EQ(FactERows()[0][kCae], CurrentCode()[4]) << r.out;
  EXPECT_NE(ReadFile(dir_ / "vandrel-caea/H-" + std::string(kIssuerCuit) + "-6-5-1.txt")
                .find("<MonCotiz>1050.5</MonCotiz>"),
            std::string::npos);
}

// Informing goes in requests as large as aut's: AFIP's limit, asked once,
// or VANDREL_LOTE.
TEST_F(Caea, InformsInBatchesOfAfipsLimit) {
  sandbox_.reset();
  SandboxOptions o;
  o.extra = {"--pto-vta", "5:caea", "--reg-x-req", "8"};
  o.allow_relogin = true;
  StartWith(o);
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  Vouchers(kCaeaPos, 1, 20);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 20);
  ProcessResult r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, "informado a la AFIP"), 20) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 3);
  EXPECT_EQ(sandbox_->Calls("FECompTotXRequest"), 1);

  Vouchers(kCaeaPos, 21, 30);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 10);
  env_.push_back({"VANDREL_LOTE", "4"});
  r = CaeaCmd(true);
  EXPECT_EQ(Count(r.out, "informado a la AFIP"), 10) << r.out;
  EXPECT_EQ(sandbox_->Calls("FECAEARegInformativo"), 6);
  EXPECT_EQ(sandbox_->Calls("FECompTotXRequest"), 1);
}

// diag checks VANDREL_PTOVTA_CAEA against AFIP's list of points of sale,
// and leaves the contingency vouchers of fact_e out of the CAE checks.
TEST_F(Caea, DiagChecksTheContingencyPoints) {
  ASSERT_EQ(CaeaCmd().exit_code, 0);
  Vouchers(kCaeaPos, 1, 2);
  ASSERT_EQ(Count(Aut().out, "Contingencia: CAEA"), 2);
  ProcessResult r = Run({"diag", "-cuit", kIssuerCuit});
  for (const char* line :
       {"Puntos de venta: OK (habilitados para CAE: 1)\n",
        "Puntos de venta de contingencia: OK (habilitados para CAEA: 5, 6)\n",
        "Numeracion tipo 6, punto de venta 5: OK (punto de venta de contingencia (CAEA))\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

  caea_points_ = "1,5,7";
  r = Run({"diag", "-cuit", kIssuerCuit});
  EXPECT_NE(r.out.find("Puntos de venta de contingencia: El punto de venta 1 de "
                       "VANDREL_PTOVTA_CAEA es para CAE en AFIP (CAE - Ws), no para CAEA"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("El punto de venta 7 de VANDREL_PTOVTA_CAEA no figura en AFIP como "
                       "punto de venta para CAEA. Habilite"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("punto de venta 5 de VANDREL"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace e2e
