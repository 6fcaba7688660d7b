// `vandrel aut` at AFIP's real latency: the sandbox delays every answer by
// --latency-ms (150 by default), so that the wall time is the round trips a
// run makes. Each measure starts from new sandbox state, ticket cache and
// tables, with libqorbix.so over HTTPS:
//   - N vouchers of one type and point of sale, in batches (and, for the
//     first N, one by one with VANDREL_LOTE=1, the run before batches);
//   - for the first N of several, N more vouchers in the same shop: the
//     day's second run, its access ticket and AFIP's limit kept;
//   - one new voucher appended with `vandrel adf` to a fact_e holding the
//     largest N's vouchers, authorised by the run before (their CAEs stand
//     in the journal).
//
// usage: bench_e2e_batch [LATENCY_MS] [N...]   (default: 150 100 1000)
// BENCH_BATCH_ONLY=1 leaves out the one-by-one run; BENCH_WRAP, a command
// (a profiler, say), is put before every timed `vandrel aut`.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/shop_tables.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_process.h"

namespace ts = testing_support;

namespace {

std::string Rows(int vouchers, int first = 1) {
  return bench_support::FinalConsumerVouchers(vouchers, e2e::TodayInArgentina(), first);
}

// BENCH_WRAP's words, split at spaces.
std::vector<std::string> Wrapper() {
  std::vector<std::string> words;
  const char* wrap = std::getenv("BENCH_WRAP");
  std::istringstream in(wrap != nullptr ? wrap : "");
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Shop {
 public:
  Shop(const std::string& pki, int latency_ms) {
    ts::CopyDist(dir_.path());
    for (const char* f : {"certificado.crt", "clave.key"})
      std::filesystem::copy_file(pki + "/" + f, dir_ / f);
    e2e::SandboxOptions so;
    so.pki = pki;
    so.state = dir_ / "state";
    so.extra = {"--latency-ms", std::to_string(latency_ms)};
    sandbox_ = std::make_unique<e2e::Sandbox>(so);
    options_.cwd = dir_.path();
    options_.timeout_seconds = 600;
    options_.env = {{"VANDREL_REGISTRY", dir_ / "registry"},
                    {"QORBIX_CA_FILE", pki + "/ca.crt"},
                    {"QORBIX_TA_CACHE", dir_ / "cache"},
                    {"VANDREL_WSAA_TEST_HOST", sandbox_->url()},
                    {"VANDREL_WSFE_TEST_HOST", sandbox_->url()}};
    ts::RunProcess({dir_ / "regsvr", "/s", dir_ / "libqorbix.so"}, options_);
  }

  void Tables(const std::string& json) { ts::MakeTables(dir_.path(), json); }

  void Append(int nro) {
    ts::RunProcess({dir_ / "vandrel", "adf", "-parcial", "100", "-cuit", "0", "-nro",
                    std::to_string(nro), "-pos", "1", "-tipo_comp", "6", "-tipo_doc", "99",
                    "-fecha", e2e::TodayInArgentina(), "-iva", "21"},
                   options_);
  }

  // One `aut`, timed: prints the figures and the requests it made.
  void Aut(const char* what, int expected, const std::string& lote = "") {
    ts::ProcessOptions o = options_;
    if (!lote.empty()) o.env.push_back({"VANDREL_LOTE", lote});
    long solicitar = sandbox_->Calls("FECAESolicitar");
    long consultar = sandbox_->Calls("FECompConsultar");
    long others = OtherCalls();
    std::vector<std::string> argv = Wrapper();
    argv.insert(argv.end(), {dir_ / "vandrel", "aut", "-cuit", e2e::kIssuerCuit});
    auto start = std::chrono::steady_clock::now();
    ts::ProcessResult r = ts::RunProcess(argv, o);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int approved = Count(r.out, "Felicitaciones");
    std::printf(
        "%-62s %7.3f s  %5d approved  %4ld FECAESolicitar  %4ld FECompConsultar  %ld other "
        "requests%s\n",
        what, s, approved, sandbox_->Calls("FECAESolicitar") - solicitar,
        sandbox_->Calls("FECompConsultar") - consultar, OtherCalls() - others,
        approved == expected ? "" : "  (NOT ALL APPROVED)");
    std::fflush(stdout);
  }

 private:
  // The requests a run makes besides authorising and looking up: the
  // login, AFIP's limit, the last numbers.
  long OtherCalls() const {
    long n = 0;
    for (const char* call : {"LoginCms", "FECompTotXRequest", "FECompUltimoAutorizado"})
      n += sandbox_->Calls(call);
    return n;
  }

  ts::TempDir dir_;
  std::unique_ptr<e2e::Sandbox> sandbox_;
  ts::ProcessOptions options_;
};

}  // namespace

int main(int argc, char** argv) {
  int latency = argc > 1 ? std::atoi(argv[1]) : 150;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 1000};
  ts::TempDir pki;
  e2e::MakeTestPki(pki.path());
  std::printf("sandbox --latency-ms %d\n", latency);
  for (size_t i = 0; i < counts.size(); ++i) {
    int n = counts[i];
    std::string label = std::to_string(n) + " vouchers";
    const char* batch_only = std::getenv("BENCH_BATCH_ONLY");
    if (i == 0 && !(batch_only != nullptr && std::string(batch_only) == "1")) {
      Shop alone(pki.path(), latency);
      alone.Tables(Rows(n));
      alone.Aut((label + ", one by one (VANDREL_LOTE=1)").c_str(), n, "1");
    }
    Shop shop(pki.path(), latency);
    shop.Tables(Rows(n));
    shop.Aut((label + ", in batches").c_str(), n);
    if (i == 0 && counts.size() > 1) {
      shop.Tables(Rows(n, n + 1));
      shop.Aut((label + ", the day's second run (ticket and limit kept)").c_str(), n);
    }
    if (i + 1 == counts.size()) {
      shop.Append(n + 1);
      shop.Aut(("1 new voucher over " + std::to_string(n) + " authorised").c_str(), n + 1);
    }
  }
  return 0;
}
