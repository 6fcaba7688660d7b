// The fixture of the tests that run vandrel as the calling application
// starts it, with the real component registered beside it, against the
// sandbox over HTTPS.
#ifndef VANDREL_TESTS_E2E_VANDREL_FIXTURE_H_
#define VANDREL_TESTS_E2E_VANDREL_FIXTURE_H_

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/afip_qr.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_process.h"

namespace e2e {

namespace fs = std::filesystem;
using testing_support::AfipQrMembers;
using testing_support::CopyDist;
using testing_support::DecodedQr;
using testing_support::MakeTables;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadAfipQr;
using testing_support::ReadFile;
using testing_support::ReadTable;
using testing_support::RunProcess;
using testing_support::TempDir;

// Columns of fact_e as ReadTable prints them.
enum { kTipo, kPos, kNro, kCuit, kTipoDoc, kFecha, kTotal, kParcial, kIva, kCae, kVto, kError };

inline std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream s(row);
  for (std::string f; std::getline(s, f, '|');) out.push_back(f);
  while (out.size() <= kError) out.push_back("");
  return out;
}

// A fact_e row of a "B" voucher to a final consumer, as the calling
// application writes it.
inline std::string Row(int pos, int nro, double parcial, double iva,
                       const std::string& fecha = TodayInArgentina(), int tipo = 6) {
  std::ostringstream r;
  r << "{\"tipo_comp\": " << tipo << ", \"pos\": " << pos << ", \"nro\": " << nro
    << ", \"cuit\": 0, \"tipodoc\": 99, \"fecha\": \"" << fecha
    << "\", \"total\": 0, \"parcial\": " << parcial << ", \"iva\": " << iva << "}";
  return r.str();
}

inline std::string FactE(const std::vector<std::string>& rows) {
  std::string json = "{\"fact_e\": [";
  for (size_t i = 0; i < rows.size(); ++i) json += (i ? ", " : "") + rows[i];
  return json + "]}";
}

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class VandrelE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki_ = new TempDir();
    MakeTestPki(pki_->path());
    other_pki_ = pki_->path() + "/other";
    fs::create_directory(other_pki_);
    MakeTestPki(other_pki_);
  }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }

  void SetUp() override {
    CopyDist(dir_.path());
    for (const char* f : {"certificado.crt", "clave.key"})
      fs::copy_file(pki_->path() + "/" + f, dir_ / f);
    ca_file_ = pki_->path() + "/ca.crt";
    cache_ = dir_ / "cache";
    ProcessResult r = RunProcess({dir_ / "regsvr", "/s", dir_ / "libqorbix.so"}, Options());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  void Start(std::vector<std::string> faults = {}) {
    SandboxOptions o;
    o.faults = std::move(faults);
    StartWith(o);
  }
  // With the switches of `o`; the PKI and state folder are the test's.
  void StartWith(SandboxOptions o) {
    o.pki = pki_->path();
    o.state = dir_ / "state";
    sandbox_ = std::make_unique<Sandbox>(o);
  }

  ProcessOptions Options(const std::string& cwd = "") const {
    ProcessOptions o;
    o.cwd = cwd.empty() ? dir_.path() : cwd;
    o.env = {{"VANDREL_REGISTRY", dir_ / "registry"},
             {"QORBIX_CA_FILE", ca_file_},
             {"QORBIX_TA_CACHE", cache_}};
    o.env.insert(o.env.end(), env_.begin(), env_.end());
    if (sandbox_) {
      o.env.push_back({"VANDREL_WSAA_TEST_HOST", sandbox_->url()});
      o.env.push_back({"VANDREL_WSFE_TEST_HOST", sandbox_->url()});
      o.env.push_back({"VANDREL_PADRON_TEST_HOST", sandbox_->url()});
      o.env.push_back({"VANDREL_FECRED_TEST_HOST", sandbox_->url()});
    }
    o.timeout_seconds = 60;
    return o;
  }

  ProcessResult Vandrel(std::vector<std::string> args, const std::string& cwd = "") {
    args.insert(args.begin(), dir_ / "vandrel");
    return RunProcess(args, Options(cwd));
  }

  // The portal's part of a shop's first CAE: a certificate for the
  // request `vandrel csr` wrote, signed by the sandbox's CA as AFIP's CA
  // signs it.
  void SignRequest() {
    const std::string extensions = dir_ / "issuer.ext";
    testing_support::WriteFile(extensions,
                               "basicConstraints=CA:FALSE\n"
                               "keyUsage=critical,digitalSignature,nonRepudiation\n");
    ProcessResult sign = RunProcess(
        {"/usr/bin/openssl", "x509", "-req", "-in", dir_ / "pedido.csr", "-CA",
         pki_->path() + "/ca.crt", "-CAkey", pki_->path() + "/ca.key", "-set_serial", "0x2a",
         "-days", "30", "-sha256", "-extfile", extensions, "-out", dir_ / "certificado.crt"});
    ASSERT_EQ(sign.exit_code, 0) << sign.err;
  }

  // Starts `args` (the program first) as the calling application does,
  // its output dropped, and kills it (kill -9) after `delay` unless it ends
  // first.
  static void RunKilledAfter(const std::vector<std::string>& args, const ProcessOptions& o,
                             std::chrono::microseconds delay) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(o.cwd.c_str()) != 0) _exit(127);
      for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  std::vector<std::vector<std::string>> FactERows() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& r : ReadTable(dir_ / "fact_e.dbf")) rows.push_back(Fields(r));
    return rows;
  }

  // Every voucher of fact_e holds exactly the CAE the sandbox granted it,
  // in all its rows, with no error; the sandbox granted `vouchers` in all.
  void ExpectTableHoldsWhatAfipGranted(size_t vouchers) {
    std::map<std::string, std::string> granted = sandbox_->Granted();
    EXPECT_EQ(granted.size(), vouchers);
    for (const auto& r : FactERows()) {
      std::string key = r[kTipo] + "|" + r[kPos] + "|" + r[kNro];
      EXPECT_EQ(r[kCae], granted[key]) << key;
      EXPECT_EQ(r[kError], "") << key;
    }
  }

  static TempDir* pki_;
  static std::string other_pki_;
  TempDir dir_;
  std::string ca_file_;
  std::string cache_;
  std::unique_ptr<Sandbox> sandbox_;
  // More variables for every process of the test.
  std::vector<std::pair<std::string, std::string>> env_;
};

inline TempDir* VandrelE2e::pki_ = nullptr;
inline std::string VandrelE2e::other_pki_;

}  // namespace e2e

#endif  // VANDREL_TESTS_E2E_VANDREL_FIXTURE_H_
