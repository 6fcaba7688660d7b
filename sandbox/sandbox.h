// A test peer, outside the layers: it may use no other folder of the project.
//
// Routes each HTTP request to WSAA, WSFEv1, WSFEXv1, the register or the
// FCE service, counts it, applies the faults
// asked for on the command line, and logs it.
#pragma once

#include <openssl/x509.h>

#include <mutex>

#include "http.h"
#include "options.h"
#include "outage.h"
#include "padron.h"
#include "stats.h"
#include "store.h"
#include "wsaa.h"
#include "wsfe.h"
#include "wsfex.h"

namespace sbx {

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
