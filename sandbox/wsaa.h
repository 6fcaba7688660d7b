// WSAA's LoginCms: a signed TRA in, an access ticket (token and sign) out.
#ifndef VANDREL_SANDBOX_WSAA_H_
#define VANDREL_SANDBOX_WSAA_H_

#include <openssl/x509.h>

#include "sandbox/http.h"
#include "sandbox/soap_call.h"
#include "sandbox/stats.h"
#include "sandbox/store.h"

namespace sbx {

class Wsaa {
 public:
  Wsaa(Store* store, Stats* stats, X509_STORE* trust, bool allow_relogin,
       long long ticket_lifetime_s)
      : store_(store),
        stats_(stats),
        trust_(trust),
        allow_relogin_(allow_relogin),
        lifetime_(ticket_lifetime_s) {}

  // Caller holds the state lock. `outcome` gets a short word for the log.
  Reply login(const SoapCall& call, std::string* outcome);

 private:
  Store* store_;
  Stats* stats_;
  X509_STORE* trust_;
  bool allow_relogin_;
  long long lifetime_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_WSAA_H_
