// The pieces every WSFEv1 answer is made of: the Result wrapper, Errors,
// Observaciones, and the refusals that end a request early.
#ifndef VANDREL_SANDBOX_WSFE_ANSWER_H_
#define VANDREL_SANDBOX_WSFE_ANSWER_H_

#include <string>
#include <vector>

#include "sandbox/http.h"
#include "sandbox/store.h"
#include "sandbox/voucher.h"

namespace sbx {

extern const char kNotFound[];  // the text of Err 602

// Who the Auth block says is calling: a CUIT, or a 600/601 refusal.
struct Caller {
  std::string cuit;
  int error_code = 0;
  std::string error_message;

  // The answer to a refused caller: `head` (what AFIP echoes of the request
  // before its Errors) and the refusal.
  Reply refusal(const char* op, const std::string& head, std::string* outcome) const;
};

std::string errors(int code, const std::string& message);
std::string observations(const std::vector<Observation>& obs);

// <opResponse><opResult>inner</opResult></opResponse> in a SOAP envelope.
Reply result(const char* op, const std::string& inner);

// A field that does not parse: a SOAP fault, as ASP.NET answers it.
Reply unreadable(const std::string& why, std::string* outcome);

// The store failed: rolls back and answers a server fault.
Reply storage_failure(Store* store, std::string* outcome);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_WSFE_ANSWER_H_
