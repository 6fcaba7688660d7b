// A test peer, outside the layers: it may use no other folder of the project.
//
// Routes each HTTP request to WSAA, WSFEv1, WSFEXv1, the register or the
// FCE service, counts it, applies the faults
// asked for on the command line, and logs it.
#ifndef VANDREL_SANDBOX_SANDBOX_H_
#define VANDREL_SANDBOX_SANDBOX_H_

#include <openssl/x509.h>

#include <mutex>

#include "sandbox/http.h"
#include "sandbox/options.h"
#include "sandbox/outage.h"
#include "sandbox/padron.h"
#include "sandbox/stats.h"
#include "sandbox/store.h"
#include "sandbox/wsaa.h"
#include "sandbox/wsfe.h"
#include "sandbox/wsfex.h"

namespace sbx {

// Called from every connection thread at once: requests that change state
// run one at a time under state_mu_; the rest run side by side.
class Sandbox {
 public:
  Sandbox(const Options& opts, Store* store, Stats* stats, X509_STORE* trust, const Outage* outage);

  Reply handle(const HttpRequest& req);

 private:
  enum class Service { kNone, kWsaa, kWsfe, kWsfex, kPadron, kFcred };
  Reply serve_soap(const HttpRequest& req, Service service);

  const Options& opts_;
  Stats* stats_;
  const Outage* outage_;
  Wsaa wsaa_;
  Wsfe wsfe_;
  Wsfex wsfex_;
  Padron padron_;
  // Requests change state one at a time, so numbering never races.
  std::mutex state_mu_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_SANDBOX_H_
