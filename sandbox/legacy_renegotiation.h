// TLS without secure renegotiation (RFC 5746), as some of AFIP's front ends
// serve it: a TLS 1.2 server whose ServerHello carries no renegotiation_info.
// OpenSSL's server always answers a client's renegotiation_info (or its
// SCSV) with one and has no switch to leave it out, so this mode is served
// by GnuTLS, whose %DISABLE_SAFE_RENEGOTIATION does. A build without GnuTLS
// lacks the mode.
#ifndef VANDREL_SANDBOX_LEGACY_RENEGOTIATION_H_
#define VANDREL_SANDBOX_LEGACY_RENEGOTIATION_H_

#include <string>

#include "sandbox/http.h"
#include "sandbox/http_reader.h"

namespace sbx {

class Stats;

class LegacyRenegotiationTls {
 public:
  LegacyRenegotiationTls() = default;
  ~LegacyRenegotiationTls();
  LegacyRenegotiationTls(const LegacyRenegotiationTls&) = delete;
  LegacyRenegotiationTls& operator=(const LegacyRenegotiationTls&) = delete;

  // Whether this build has the mode.
  static bool available();

  // Loads the certificate chain and key. False with a reason.
  bool load(const std::string& cert_file, const std::string& key_file, std::string* error);

  // As serve_connection: the handshake, then requests. The caller closes
  // `fd`.
  void serve(int fd, const std::string& peer, const ConnectionLimits& limits,
             const Handler& handler, Stats* stats) const;

 private:
  void* credentials_ = nullptr;  // gnutls_certificate_credentials_t
  void* priority_ = nullptr;     // gnutls_priority_t
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_LEGACY_RENEGOTIATION_H_
