// WSFEv1: routes each operation after reading who calls. The CAE
// operations live here; parameters in params.cpp, CAEA in caea.cpp.
#ifndef VANDREL_SANDBOX_WSFE_H_
#define VANDREL_SANDBOX_WSFE_H_

#include <pugixml.hpp>

#include <string>

#include "sandbox/caea.h"
#include "sandbox/http.h"
#include "sandbox/options.h"
#include "sandbox/points.h"
#include "sandbox/soap_call.h"
#include "sandbox/store.h"
#include "sandbox/wsfe_answer.h"

namespace sbx {

class Wsfe {
 public:
  Wsfe(Store* store, const Options& opts)
      : store_(store), opts_(opts), points_(opts.points), caea_(store, opts, points_) {}

  // Caller holds the state lock. `outcome` gets a short word for the log.
  Reply call(const SoapCall& call, std::string* outcome);

 private:
  // Reads Auth. False when the request cannot go on (`early` is the answer);
  // true otherwise, with the caller's CUIT or a 600/601 refusal in `caller`.
  bool authenticate(pugi::xml_node op, Caller* caller, Reply* early, std::string* outcome);
  Reply route(const std::string& name, const SoapCall& call, const Caller& caller,
              std::string* outcome);
  // The operations past authentication: each answers a refused `caller` in
  // its own shape.
  Reply last_authorised(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply authorise(const SoapCall& call, const Caller& caller, std::string* outcome);
  Reply consult(pugi::xml_node op, const Caller& caller, std::string* outcome);

  Store* store_;
  const Options& opts_;
  Points points_;
  Caea caea_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_WSFE_H_
