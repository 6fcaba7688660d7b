// AFIP's four endpoints: hosts from the environment (AFIP's own by
// default), fixed paths.
#ifndef VANDREL_RUN_CONTEXT_ENDPOINTS_H_
#define VANDREL_RUN_CONTEXT_ENDPOINTS_H_

#include <cstdint>
#include <string>

// modo 0 names the testing services, any other value production.
std::string WsfeEndpoint(int32_t modo);
std::string WsaaEndpoint(int32_t modo);

#endif  // VANDREL_RUN_CONTEXT_ENDPOINTS_H_
