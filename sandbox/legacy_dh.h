// TLS as AFIP's front ends are known to speak it: 1.2 only, finite-field
// DHE key exchange only, over a 1024-bit group. OpenSSL 3 clients at their
// default security level refuse it ("dh key too small"); a client that
// must reach AFIP has to accept it.
#ifndef VANDREL_SANDBOX_LEGACY_DH_H_
#define VANDREL_SANDBOX_LEGACY_DH_H_

#include <openssl/ssl.h>

namespace sbx {

// Restricts `ctx` to that. Null, or what failed (OpenSSL's error queue
// says why).
const char* use_legacy_dh(SSL_CTX* ctx);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_LEGACY_DH_H_
