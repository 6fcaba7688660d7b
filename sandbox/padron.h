// AFIP's taxpayer register (constancia de inscripcion, getPersona_v2) and
// the FCE obligation service (wsfecred, consultarMontoObligadoRecepcion),
// each behind its own WSAA ticket. The persons are --persona's; every
// other valid CUIT of a person or company gets a synthetic one, the same
// on every run.
#ifndef VANDREL_SANDBOX_PADRON_H_
#define VANDREL_SANDBOX_PADRON_H_

#include <string>

#include "sandbox/http.h"
#include "sandbox/options.h"
#include "sandbox/soap_call.h"
#include "sandbox/store.h"

namespace sbx {

extern const char kPadronPath[];
extern const char kFceredPath[];

class Padron {
 public:
  Padron(Store* store, const Options& opts) : store_(store), opts_(opts) {}

  // Caller holds the state lock. `outcome` gets a short word for the log.
  Reply persona(const SoapCall& call, std::string* outcome);
  Reply fce_obligation(const SoapCall& call, std::string* outcome);

 private:
  // Empty when the token and sign are a valid ticket of `service` for
  // `cuit`; else why not.
  std::string refused_ticket(const std::string& token, const std::string& sign,
                             const std::string& cuit, const char* service);

  Store* store_;
  const Options& opts_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_PADRON_H_
