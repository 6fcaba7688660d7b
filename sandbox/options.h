// The sandbox's command line.
#ifndef VANDREL_SANDBOX_OPTIONS_H_
#define VANDREL_SANDBOX_OPTIONS_H_

#include <string>
#include <vector>

namespace sbx {

// One --fault OPERATION:N:KIND: what to do to the Nth call of an operation.
struct FaultSpec {
  enum class Kind { kLoseAnswer, kLoseAfter, kDrop, kReset, kDelay, kHttp500, kGarbage };
  std::string operation;
  long long call = 0;  // 1-based, counted per operation since start
  Kind kind = Kind::kDrop;
  int delay_ms = 0;
  long long details = 0;  // kLoseAfter: how many details are processed
};

// One --quote MONID:VALUE: FEParamGetCotizacion's answer for a currency.
struct Quote {
  std::string mon_id;
  std::string value;         // as written; empty: AFIP has none
  bool refused_600 = false;  // answered with Err 600, as AFIP was seen to
};

// One --pto-vta: a point of sale enabled for the web services.
struct PointOfSale {
  long long number = 0;
  bool caea = false;     // "CAEA - Ws" rather than "CAE - Ws"
  bool fex = false;      // an export point of sale (WSFEXv1), not a WSFEv1 one
  bool blocked = false;  // Bloqueado S
  std::string fch_baja;  // yyyymmdd; empty when not closed
};

// One --persona CUIT:CONDICION:NOMBRE: a taxpayer of AFIP's register.
// CONDICION is the RG 5616 code the register's blocks give (1, 4, 5, 6),
// or 0 for a person of whom the register cannot tell (errorConstancia).
struct Persona {
  long long cuit = 0;
  int condition = 0;
  std::string name;
};

// One --fce-obligado CUIT:MONTO: a buyer who must receive MiPyME credit
// invoices from MONTO on.
struct FceObligado {
  long long cuit = 0;
  std::string amount;  // as written
};

struct Options {
  std::string listen_host = "127.0.0.1";  // numeric loopback address
  int listen_port = 0;
  std::string tls_cert, tls_key, trust_ca, state_dir;
  std::vector<FaultSpec> faults;
  bool allow_relogin = false;
  bool lenient_receptor = false;
  bool legacy_dh = false;                // TLS 1.2, DHE only, 1024-bit group
  bool no_secure_renegotiation = false;  // TLS 1.2 without RFC 5746 (GnuTLS)
  long long clock_offset_s = 0;          // added to the machine's clock
  int read_timeout_s = 10;               // whole request, and keep-alive idle
  long long ticket_lifetime_s = 12 * 3600;
  size_t max_body_bytes = 1 << 20;
  long long reg_x_req = 250;             // most details per request
  int latency_ms = 0;                    // added to every SOAP answer
  std::vector<Quote> quotes;             // DOL and 060 unless overridden
  std::vector<PointOfSale> points;       // empty: every point of sale is enabled
  std::vector<std::string> unreachable;  // written to DIR/unreachable at start
  std::vector<Persona> personas;         // other valid CUITs get a synthetic one
  std::vector<FceObligado> fce_obligados;
};

// Fills `opts` from argv; on a mistake returns false with a message.
bool parse_options(int argc, char** argv, Options* opts, std::string* error);

const char* usage_text();

// Whether `cuit` has 11 digits and the right check digit.
bool valid_cuit(long long cuit);

// The operations a fault may name.
bool is_known_operation(const std::string& name);

// What --unreachable and DIR/unreachable may name: "all" or an operation.
bool is_unreachable_name(const std::string& name);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_OPTIONS_H_
