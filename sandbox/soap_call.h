// A request to one of the SOAP endpoints, parsed once by the router and
// handed to the service that owns the path.
#ifndef VANDREL_SANDBOX_SOAP_CALL_H_
#define VANDREL_SANDBOX_SOAP_CALL_H_

#include <pugixml.hpp>

#include <string>

#include "sandbox/http.h"

namespace sbx {

struct SoapCall {
  const HttpRequest* http = nullptr;
  pugi::xml_document doc;
  bool parsed = false;
  std::string error;         // why parsing or finding the operation failed
  pugi::xml_node operation;  // the Body's first element; empty on failure
  // How many details of a batch to process (a fault); -1 for all of them.
  long long detail_limit = -1;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_SOAP_CALL_H_
