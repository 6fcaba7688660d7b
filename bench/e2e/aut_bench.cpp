// `vandrel aut` over a table of N vouchers (one fact_e row each, "B" to a
// final consumer, 21 % VAT), started as the calling application starts it,
// with libqorbix.so against the sandbox over HTTPS and no fault. Each run
// starts from nothing: new sandbox state, new ticket cache, new tables.
//
// usage: bench_e2e_aut [VOUCHERS] [RUNS] [SANDBOX_STATE_PARENT]
//
// The sandbox commits every voucher durably (an fsync each), which on a
// disk dominates the wall time; give /dev/shm as the third argument to see
// the time of vandrel and the component with a peer that answers at once.
// vandrel's own CPU time per voucher is printed either way.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/shop_tables.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_process.h"

namespace ts = testing_support;

namespace {

std::string Rows(int vouchers) {
  return bench_support::FinalConsumerVouchers(vouchers, e2e::TodayInArgentina());
}

double ChildrenCpuMs() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Figures {
  double ms_per_voucher;
  double cpu_ms_per_voucher;
  long handshakes, connections, logins, authorisations;
  int approved;
};

Figures RunOnce(const std::string& pki, int vouchers, const std::string& rows,
                const std::string& state_parent) {
  ts::TempDir dir;
  std::string state =
      state_parent.empty()
          ? dir / "state"
          : state_parent + "/" + std::filesystem::path(dir.path()).filename().string();
  ts::CopyDist(dir.path());
  for (const char* f : {"certificado.crt", "clave.key"})
    std::filesystem::copy_file(pki + "/" + f, dir / f);
  e2e::SandboxOptions so;
  so.pki = pki;
  so.state = state;
  e2e::Sandbox sandbox(so);

  ts::ProcessOptions o;
  o.cwd = dir.path();
  o.timeout_seconds = 600;
  o.env = {{"VANDREL_REGISTRY", dir / "registry"},
           {"QORBIX_CA_FILE", pki + "/ca.crt"},
           {"QORBIX_TA_CACHE", dir / "cache"},
           {"VANDREL_WSAA_TEST_HOST", sandbox.url()},
           {"VANDREL_WSFE_TEST_HOST", sandbox.url()}};
  ts::RunProcess({dir / "regsvr", "/s", dir / "libqorbix.so"}, o);
  ts::MakeTables(dir.path(), rows);

  double cpu_before = ChildrenCpuMs();
  auto start = std::chrono::steady_clock::now();
  ts::ProcessResult r = ts::RunProcess({dir / "vandrel", "aut", "-cuit", e2e::kIssuerCuit}, o);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  Figures f;
  f.ms_per_voucher = ms / vouchers;
  f.cpu_ms_per_voucher = (ChildrenCpuMs() - cpu_before) / vouchers;
  f.handshakes = sandbox.Counter("tls_handshakes");
  f.connections = sandbox.Counter("connections");
  f.logins = sandbox.Calls("LoginCms");
  f.authorisations = sandbox.Calls("FECAESolicitar");
  f.approved = 0;
  for (size_t at = r.out.find("Felicitaciones"); at != std::string::npos;
       at = r.out.find("Felicitaciones", at + 1))
    ++f.approved;
  if (f.approved != vouchers)
    std::fprintf(stderr, "only %d of %d approved:\n%s\n", f.approved, vouchers,
                 r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0).c_str());
  if (!state_parent.empty()) std::filesystem::remove_all(state);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int vouchers = argc > 1 ? std::atoi(argv[1]) : 1000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string state_parent = argc > 3 ? argv[3] : "";
  ts::TempDir pki;
  e2e::MakeTestPki(pki.path());
  std::string rows = Rows(vouchers);

  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) {
    all.push_back(RunOnce(pki.path(), vouchers, rows, state_parent));
    const Figures& f = all.back();
    std::printf(
        "run %d: %.3f ms per voucher (vandrel CPU %.3f ms), %d approved, "
        "%ld TLS handshakes, %ld connections, %ld LoginCms, "
        "%ld FECAESolicitar\n",
        i + 1, f.ms_per_voucher, f.cpu_ms_per_voucher, f.approved, f.handshakes, f.connections,
        f.logins, f.authorisations);
  }
  std::sort(all.begin(), all.end(),
            [](const Figures& a, const Figures& b) { return a.ms_per_voucher < b.ms_per_voucher; });
  std::printf(
      "vandrel aut, %d vouchers, %d runs, sandbox state %s: median "
      "%.3f ms per voucher (aim: under 5 ms)\n",
      vouchers, runs, state_parent.empty() ? "on the temporary folder" : state_parent.c_str(),
      all[all.size() / 2].ms_per_voucher);
  return 0;
}
