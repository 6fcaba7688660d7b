// What one voucher's run costs as the table grows: `vandrel aut` and
// `vandrel cmp` of one voucher named by its range (-pos -tipo -desde
// -hasta), whole process, with libqorbix.so against the sandbox, over a
// fact_e of 1,002 rows and of 1,000,002 rows (three rows per voucher):
// with the index a run leaves, right after the shop's own application
// appended a row, and with no index file at all; and the voucher
// selection over every voucher of 100,002 and 1,000,002 rows, run as a
// process of its own. Wall time (median) and peak memory (largest) of
// each process; and, beside them, one plain read of fact_e.dbf, the least
// that checking the index after another program's change can cost.
//
// The first run on fresh tables is shown apart: it may pay for building
// what later runs reuse.
//
// usage: bench_voucher_run [RUNS] [SANDBOX_STATE_PARENT] [ROWS...]
//        bench_voucher_run --select FOLDER [SQL]   (the selection, or another
//                                                   statement, in this process)
//        bench_voucher_run --make FOLDER ROWS      (the shop's tables alone, to
//                                                   measure a statement by hand)
//        bench_voucher_run --append FOLDER NRO     (a row appended as the shop's
//                                                   application does)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/shop_tables.h"
#include "dbase/db.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_process.h"

using namespace vandrel::dbase;

namespace ts = testing_support;

namespace {

int SelectEveryVoucher(const std::string& folder, const char* sql) {
  DbConnection c(bench_support::ConnectionString(folder));
  DbQuery q(c);
  q.SetSQL(sql);
  q.Open();
  std::printf("%d vouchers\n", q.RecordCount());
  return 0;
}

struct Measure {
  double ms = 0;
  double cpu_ms = 0;
  long max_rss_kb = 0;
  int exit_code = -1;
  std::string out;
};

// Runs argv in `cwd` with `env` added, stdout and stderr to a file; the
// child's own wall time and peak resident memory.
Measure Run(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::pair<std::string, std::string>>& env) {
  const std::string log = cwd + "/bench-run.log";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  m.max_rss_kb = usage.ru_maxrss;
  m.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  m.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.out = ts::ReadFile(log);
  return m;
}

struct Series {
  Measure first;
  std::vector<Measure> rest;
  double Median(double Measure::*field) const {
    std::vector<double> v;
    for (const Measure& m : rest) v.push_back(m.*field);
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  long MaxRssKb() const {
    long kb = 0;
    for (const Measure& m : rest) kb = std::max(kb, m.max_rss_kb);
    return kb;
  }
};

// Wall time suffers most from a busy machine; the process's own CPU time
// (vandrel's, not the sandbox's) shows what the change itself costs.
void Print(const std::string& what, int rows, const Series& s) {
  std::printf(
      "%-28s %8d rows: first %8.1f ms (cpu %7.1f) %6.1f MB | median of %zu: "
      "%8.1f ms (cpu %7.1f), peak %6.1f MB\n",
      what.c_str(), rows, s.first.ms, s.first.cpu_ms, s.first.max_rss_kb / 1024.0, s.rest.size(),
      s.Median(&Measure::ms), s.Median(&Measure::cpu_ms), s.MaxRssKb() / 1024.0);
  std::fflush(stdout);
}

class Shop {
 public:
  Shop(const std::string& pki, const std::string& state_parent, int rows)
      : sandbox_(SandboxOptionsFor(pki, state_parent)) {
    ts::CopyDist(dir_.path());
    for (const char* f : {"certificado.crt", "clave.key"})
      std::filesystem::copy_file(pki + "/" + f, dir_ / f);
    env_ = {{"VANDREL_REGISTRY", dir_ / "registry"},
            {"QORBIX_CA_FILE", pki + "/ca.crt"},
            {"QORBIX_TA_CACHE", dir_ / "cache"},
            {"VANDREL_WSAA_TEST_HOST", sandbox_.url()},
            {"VANDREL_WSFE_TEST_HOST", sandbox_.url()}};
    Run({dir_ / "regsvr", "/s", dir_ / "libqorbix.so"}, dir_.path(), env_);
    bench_support::Vouchers v;
    v.rows = rows;
    v.tipo = 6;
    v.pos = 1;
    v.fecha = e2e::TodayInArgentina();
    v.associated = false;  // a B invoice names no associated voucher
    bench_support::MakeShopTables(dir_.path(), v);
  }
  ~Shop() {
    if (!state_.empty()) std::filesystem::remove_all(state_);
  }

  // vandrel COMMAND for voucher `nro` alone.
  Measure Vandrel(const std::string& command, int nro) {
    const std::string n = std::to_string(nro);
    Measure m = Run({dir_ / "vandrel", command, "-cuit", e2e::kIssuerCuit, "-pos", "1", "-tipo",
                     "6", "-desde", n, "-hasta", n},
                    dir_.path(), env_);
    bool ok =
        m.exit_code == 0 && (command != "aut" || m.out.find("Felicitaciones") != std::string::npos);
    if (!ok)
      std::fprintf(stderr, "%s %d did not succeed:\n%s\n", command.c_str(), nro, m.out.c_str());
    return m;
  }

  // A row of voucher type 1 at point of sale 9, which no run here selects.
  void AppendAsTheShop(int nro) { bench_support::AppendAsTheShop(dir_.path(), 1, 9, nro); }

  void RemoveIndexFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().extension() == ".vandrel-index") std::filesystem::remove(entry.path());
  }

  // One plain read of fact_e.dbf from the system's cache, in 1 MB reads:
  // the least that checking the index against a table another program
  // changed can cost, as loaded as the machine is right now.
  double ReadOnce() const {
    const std::string path = dir_ / "fact_e.dbf";
    int fd = open(path.c_str(), O_RDONLY);
    std::string buffer(1 << 20, '\0');
    auto start = std::chrono::steady_clock::now();
    for (off_t at = 0;; at += static_cast<off_t>(buffer.size()))
      if (pread(fd, &buffer[0], buffer.size(), at) <= 0) break;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    return ms;
  }

  Measure Selection(const std::string& self) {
    return Run({self, "--select", dir_.path()}, dir_.path(), {});
  }

 private:
  e2e::SandboxOptions SandboxOptionsFor(const std::string& pki, const std::string& parent) {
    e2e::SandboxOptions o;
    o.pki = pki;
    state_ =
        parent.empty() ? "" : parent + "/" + std::filesystem::path(dir_.path()).filename().string();
    o.state = state_.empty() ? dir_ / "state" : state_;
    return o;
  }

  ts::TempDir dir_;
  std::string state_;
  e2e::Sandbox sandbox_;
  std::vector<std::pair<std::string, std::string>> env_;
};

Series Repeat(int runs, const std::function<Measure(int)>& once) {
  Series s;
  s.first = once(1);
  for (int i = 2; i <= runs + 1; ++i) s.rest.push_back(once(i));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--select")
    return SelectEveryVoucher(argv[2], argc == 4 ? argv[3] : bench_support::kSelectEveryVoucher);
  if (argc == 4 && std::string(argv[1]) == "--make") {
    bench_support::Vouchers v;
    v.rows = std::atoi(argv[3]);
    v.tipo = 6;
    v.pos = 1;
    v.fecha = e2e::TodayInArgentina();
    v.associated = false;
    bench_support::MakeShopTables(argv[2], v);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--append") {
    bench_support::AppendAsTheShop(argv[2], 1, 9, std::atoi(argv[3]));
    return 0;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  std::string state_parent = argc > 2 ? argv[2] : "";
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1002, 100002, 1000002};
  ts::TempDir pki;
  e2e::MakeTestPki(pki.path());
  for (int rows : sizes) {
    std::fprintf(stderr, "making %d rows...\n", rows);
    Shop shop(pki.path(), state_parent, rows);
    if (rows != 100002) {
      // aut first, so that cmp finds each voucher at AFIP and records its CAE.
      int nro = 0;
      Print("vandrel aut, one voucher", rows,
            Repeat(runs, [&](int) { return shop.Vandrel("aut", ++nro); }));
      const int granted = nro;
      // The shop's application appends a row of another voucher just
      // before each run: the index beside fact_e no longer matches it.
      Print("aut after the shop appended", rows, Repeat(runs, [&](int) {
              shop.AppendAsTheShop(++nro);
              return shop.Vandrel("aut", nro);
            }));
      std::vector<double> reads;
      for (int i = 0; i < runs; ++i) reads.push_back(shop.ReadOnce());
      std::sort(reads.begin(), reads.end());
      std::printf("%-28s %8d rows: median of %d: %8.1f ms\n", "one read of fact_e.dbf", rows, runs,
                  reads[reads.size() / 2]);
      Print("aut without index files", rows, Repeat(runs, [&](int) {
              shop.RemoveIndexFiles();
              return shop.Vandrel("aut", ++nro);
            }));
      Print("vandrel cmp, one voucher", rows,
            Repeat(runs, [&](int i) { return shop.Vandrel("cmp", 1 + (i - 1) % granted); }));
    }
    if (rows >= 100000)
      Print("selection of every voucher", rows,
            Repeat(std::max(1, runs / 3), [&](int) { return shop.Selection(self); }));
  }
  return 0;
}
