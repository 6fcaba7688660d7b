// CAEA, the anticipated authorisation code: one per issuer and half-month
// period, asked ahead (FECAEASolicitar, read back with FECAEAConsultar);
// the vouchers issued under it are informed afterwards
// (FECAEARegInformativo), and a CAEA point of sale that issued nothing is
// reported (FECAEASinMovimientoInformar / Consultar). Every window follows
// the sandbox's clock.
#ifndef VANDREL_SANDBOX_CAEA_H_
#define VANDREL_SANDBOX_CAEA_H_

#include <pugixml.hpp>

#include <string>

#include "sandbox/http.h"
#include "sandbox/options.h"
#include "sandbox/points.h"
#include "sandbox/soap_call.h"
#include "sandbox/store.h"
#include "sandbox/wsfe_answer.h"

namespace sbx {

class Caea {
 public:
  Caea(Store* store, const Options& opts, const Points& points)
      : store_(store), opts_(opts), points_(points) {}

  // Each: the caller holds the state lock; `outcome` gets a line for the log.
  Reply ask(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply read_back(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply inform(const SoapCall& call, const Caller& caller, std::string* outcome);
  Reply no_activity(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply no_activity_read_back(pugi::xml_node op, const Caller& caller, std::string* outcome);

 private:
  Store* store_;
  const Options& opts_;
  const Points& points_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_CAEA_H_
