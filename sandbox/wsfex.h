// WSFEXv1, AFIP's service for export vouchers (types 19 to 21): one voucher
// per FEXAuthorize, its own numbering, and the request Id whose repetition
// gets the stored answer instead of a second authorisation.
#ifndef VANDREL_SANDBOX_WSFEX_H_
#define VANDREL_SANDBOX_WSFEX_H_

#include <pugixml.hpp>

#include <string>

#include "sandbox/http.h"
#include "sandbox/options.h"
#include "sandbox/soap_call.h"
#include "sandbox/store.h"

namespace sbx {

struct FexCmp;

class Wsfex {
 public:
  Wsfex(Store* store, const Options& opts) : store_(store), opts_(opts) {}

  // Caller holds the state lock. `outcome` gets a short word for the log.
  Reply call(const SoapCall& call, std::string* outcome);

  // Who the Auth block says is calling: a CUIT, or a 600/601 refusal.
  struct Caller {
    std::string cuit;
    int error_code = 0;
    std::string error_message;
  };

 private:
  bool authenticate(pugi::xml_node auth, Caller* caller, Reply* early, std::string* outcome);
  Reply route(const std::string& op, pugi::xml_node node, const Caller& caller,
              std::string* outcome);
  Reply authorize(pugi::xml_node op, const Caller& caller, std::string* outcome);
  // The answer to a new request Id; false when the store failed.
  bool judge(const FexCmp& c, pugi::xml_node cmp, const Caller& caller, std::string* answer,
             std::string* outcome);
  Reply last_cmp(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply last_id(const Caller& caller, std::string* outcome);
  Reply get_cmp(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply points_of_sale(const Caller& caller, std::string* outcome);
  // The point of sale's refusal for exports, or "" when it may be used.
  std::string point_refusal(long long number, long long today) const;

  Store* store_;
  const Options& opts_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_WSFEX_H_
