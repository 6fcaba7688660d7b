// A CAE that AFIP grants but fact_e cannot take at once is never lost: a
// lock another program holds is waited out for VANDREL_ESPERA seconds; a
// lock held longer is told on the console, in the result file and in the
// CAE journal, and the next run completes the rows from the journal with
// no new grant. (A table the engine cannot write at all, a memo column
// say, is refused before anything is sent.)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

const char kNotStored[] = "El CAE se obtuvo pero no se pudo guardar en FACT_E: ";

// Another program reading fact_e: a shared lock over the whole file, as
// every dBase reader on the system takes it, until Release. Not inherited
// by the programs the test starts, which would keep it past Release.
class ReaderLock {
 public:
  explicit ReaderLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(fd_, F_OFD_SETLK, &fl), 0) << path;
  }
  ~ReaderLock() { Release(); }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class CaeNotStored : public VandrelE2e {
 protected:
  ProcessResult Aut(const std::string& wait_seconds) {
    ProcessOptions o = Options();
    o.env.push_back({"VANDREL_ESPERA", wait_seconds});
    return RunProcess({dir_ / "vandrel", "aut", "-cuit", kIssuerCuit, "-salida", "r.txt"}, o);
  }
  // The journal's lines for voucher 6-1-`nro`, as "CAE|due".
  std::vector<std::string> Journaled(int nro) {
    std::vector<std::string> found;
    std::istringstream text(ReadFile(dir_ / "vandrel-cae.log"));
    for (std::string line; std::getline(text, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
      if (f.size() == 27 && f[3] + "-" + f[4] + "-" + f[5] == "6-1-" + std::to_string(nro))
        found.push_back(f[7] + "|" + f[8]);
    }
    return found;
  }
};

TEST_F(CaeNotStored, IsToldEverywhereAndTheNextRunCompletesTheRows) {
  Start();
  struct Case {
    const char* name;
    const char* columns;  // fact_e's extra columns
    bool locked;          // another program reads fact_e past the wait
  } cases[] = {
      // A memo column no longer gets this far: aut refuses such a table
      // before it sends anything (workflow.VandrelRun.NothingIsSentWhen...).
      {"locked past the wait", "", true},
  };
  int nro = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++nro;
    std::string json = FactE({Row(1, nro, 100, 21)});
    json.insert(json.size() - 1, std::string(", \"columns\": {\"fact_e\": \"") + c.columns + "\"}");
    MakeTables(dir_.path(), json);
    auto lock = c.locked ? std::make_unique<ReaderLock>(dir_ / "fact_e.dbf") : nullptr;

    auto started = std::chrono::steady_clock::now();
    ProcessResult first = Aut("2");
    auto took = std::chrono::steady_clock::now() - started;
    const std::string cae = sandbox_->Granted()["6|1|" + std::to_string(nro)];
    ASSERT_EQ(cae.size(), 14u) << first.out << sandbox_->Log();
    const long requests = sandbox_->Calls("FECAESolicitar");
    if (c.locked) {
      EXPECT_GE(took, std::chrono::seconds(2)) << "the lock is waited out first";
    }

    // AFIP's CAE on the console, in the result file and in the journal;
    // the rows, which could not take it, are as they were.
    EXPECT_NE(first.out.find("La AFIP otorgo el CAE " + cae + " VTO: "), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find(kNotStored), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("vandrel-cae.log"), std::string::npos) << first.out;
    std::string result = ReadFile(dir_ / "r.txt");
    EXPECT_EQ(result.rfind("cae=" + cae + "\r\nvencimiento=", 0), 0u) << result;
    EXPECT_NE(result.find("\r\nqr=https://www.afip.gob.ar/fe/qr/?p="), std::string::npos);
    EXPECT_NE(result.find(std::string("\r\nerror=") + kNotStored), std::string::npos) << result;
    ASSERT_EQ(Journaled(nro).size(), 1u);
    EXPECT_EQ(Journaled(nro)[0].substr(0, 15), cae + "|");
    EXPECT_EQ(FactERows().back()[kCae], "");

    // Once the table can be written again (the shop's application takes
    // the memo column away, the other program lets go), the next run
    // completes the rows from the journal, without a request.
    if (c.locked) lock->Release();
    if (!c.locked) MakeTables(dir_.path(), FactE({Row(1, nro, 100, 21)}));
    ProcessResult second = Aut("2");
    EXPECT_NE(second.out.find("se toma de " + dir_.path() + "/vandrel-cae.log"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("Felicitaciones: CAE " + cae), std::string::npos) << second.out;
    EXPECT_EQ(sandbox_->Calls("FECAESolicitar"), requests);
    EXPECT_EQ(sandbox_->Granted().size(), static_cast<size_t>(nro));
    EXPECT_EQ(FactERows().back()[kCae], cae);
    EXPECT_EQ(FactERows().back()[kError], "");
  }
}

// A lock that lets go within VANDREL_ESPERA costs nothing: the CAE reaches
// the rows as if the table had been free.
TEST_F(CaeNotStored, ALockShorterThanTheWaitIsWaitedOut) {
  Start();
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
  ReaderLock lock(dir_ / "fact_e.dbf");
  ProcessResult run;
  std::thread aut([&] { run = Aut("60"); });
  // The journal's line is written right after the grant, before the rows:
  // the lock is held a second past it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  while (!fs::exists(dir_ / "vandrel-cae.log") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  lock.Release();
  aut.join();

  const std::string cae = sandbox_->Granted()["6|1|1"];
  EXPECT_NE(run.out.find("Felicitaciones: CAE " + cae), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(kNotStored), std::string::npos) << run.out;
  EXPECT_EQ(FactERows().back()[kCae], cae);
}

}  // namespace
}  // namespace e2e
