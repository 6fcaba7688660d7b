// The WSAA login: the access-ticket request (TRA) that gets signed, the
// LoginCms call around the signature, and the ticket that comes back.
#ifndef QORBIX_WSAA_WSAA_MESSAGES_H_
#define QORBIX_WSAA_WSAA_MESSAGES_H_

#include <cstdint>
#include <ctime>
#include <string>

#include "qorbix/soap_envelope.h"

namespace qorbix {

// Valid from a few minutes before `now` to a few minutes after it, so a
// small clock difference with AFIP does not refuse the login.
std::string BuildTra(uint32_t unique_id, std::time_t now, const std::string& service);

std::string LoginCmsBody(const std::string& cms_base64);

struct Ticket {
  std::string token;
  std::string sign;
  std::string expiration;  // as WSAA wrote it
  std::time_t expires = 0;
};

struct LoginAnswer {
  bool refused = false;  // a SOAP fault: `fault` holds its text
  std::string fault;
  std::string fault_code;  // e.g. "ns1:coe.alreadyAuthenticated"
  Ticket ticket;
};

// False when the answer is neither a fault nor a readable ticket.
bool ReadLoginAnswer(const SoapAnswer& soap, LoginAnswer* out);

}  // namespace qorbix

#endif  // QORBIX_WSAA_WSAA_MESSAGES_H_
