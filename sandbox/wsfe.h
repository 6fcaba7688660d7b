// WSFEv1: FEDummy, FECompUltimoAutorizado, FECAESolicitar, FECompConsultar.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "http.h"
#include "soap_call.h"
#include "store.h"

namespace sbx {

struct CaeRequest;
struct Verdict;

class Wsfe {
 public:
  Wsfe(Store* store, bool lenient_receptor)
      : store_(store), lenient_receptor_(lenient_receptor) {}

  // Caller holds the state lock. `outcome` gets a short word for the log.
  Reply call(const SoapCall& call, std::string* outcome);

 private:
  struct Caller;  // who the Auth block says is calling

  // Reads Auth. False when the request cannot go on (`early` is the answer);
  // true otherwise, with the caller's CUIT or a 600/601 refusal in `caller`.
  bool authenticate(pugi::xml_node op, Caller* caller, Reply* early,
                    std::string* outcome);
  Reply dummy();
  // The operations past authentication: each answers a refused `caller` in
  // its own shape.
  Reply last_authorised(pugi::xml_node op, const Caller& caller,
                        std::string* outcome);
  Reply authorise(pugi::xml_node op, const Caller& caller, std::string* outcome);
  Reply consult(pugi::xml_node op, const Caller& caller, std::string* outcome);

  // Checks every voucher of `req` and records those granted, in one
  // transaction. False when the store failed; the caller rolls back.
  bool grant(const std::string& cuit, const CaeRequest& req, long long now,
             const std::string& fch_proceso, std::vector<Verdict>* verdicts);
  // A CAE no voucher on record has. False when the store failed.
  bool fresh_cae(std::string* cae);

  Store* store_;
  bool lenient_receptor_;
};

}  // namespace sbx
