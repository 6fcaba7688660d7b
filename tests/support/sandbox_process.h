// The AFIP sandbox as a child process, and the throwaway PKI it trusts:
// what every end-to-end test of the component stands on.
#ifndef VANDREL_TESTS_SUPPORT_SANDBOX_PROCESS_H_
#define VANDREL_TESTS_SUPPORT_SANDBOX_PROCESS_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

constexpr const char* kIssuerCuit = "20111111112";

// A PKI from sandbox/make-test-pki: ca.crt, server.crt/.key and the
// issuer's certificado.crt/clave.key. Made once per folder.
void MakeTestPki(const std::string& folder, const std::string& cuit = kIssuerCuit);

struct SandboxOptions {
  std::string pki;                  // folder of MakeTestPki
  std::string state;                // --state
  std::string trust_ca;             // "" = pki/ca.crt
  std::vector<std::string> faults;  // OPERATION:N:KIND
  bool allow_relogin = false;
  bool lenient_receptor = false;
  bool legacy_dh = false;           // TLS as AFIP's front ends speak it
  long long clock_offset_s = 0;     // the service's clock ahead (+) or behind
  long long ticket_lifetime_s = 0;  // 0 = the sandbox's 12 hours
  // More switches, as its command line takes them ("--pto-vta", "2").
  std::vector<std::string> extra;
};

class Sandbox {
 public:
  explicit Sandbox(const SandboxOptions& options);  // throws when it cannot start
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& url() const { return url_; }  // https://127.0.0.1:PORT
  std::string WsaaUrl() const { return url_ + "/ws/services/LoginCms"; }
  std::string WsfeUrl() const { return url_ + "/wsfev1/service.asmx"; }
  std::string WsfexUrl() const { return url_ + "/wsfexv1/service.asmx"; }

  // Counters of stats.json: "connections", "tls_handshakes",
  // "tickets_issued", and per operation with Calls("LoginCms").
  long Counter(const std::string& name) const;
  long Calls(const std::string& operation) const;
  std::string Log() const;  // its standard error, for failure messages
  // Every voucher the sandbox granted, "tipo|pos|nro" -> CAE, read from its
  // state.
  std::map<std::string, std::string> Granted() const;
  // The FECAEDetRequest of each voucher it granted, as it keeps it.
  std::map<std::string, std::string> SentDetails() const;
  // Every export voucher it granted through WSFEXv1, "tipo|pos|nro" -> CAE.
  std::map<std::string, std::string> GrantedExports() const;

 private:
  void Stop();
  std::map<std::string, std::string> VoucherColumn(const std::string& column) const;
  // "key|key|key" -> value of a select of four columns.
  std::map<std::string, std::string> Keyed(const std::string& sql) const;
  std::string state_;
  std::string url_;
  pid_t pid_ = -1;
  int out_ = -1;
};

// Today in Argentina (UTC-03:00) as yyyymmdd, the date AFIP checks against.
std::string TodayInArgentina();
// The same, `offset` days away.
std::string DayInArgentina(int offset);

}  // namespace e2e

#endif  // VANDREL_TESTS_SUPPORT_SANDBOX_PROCESS_H_
