// What a shop is told when logging in goes wrong, in Spanish: what happened
// and what to do about it. AFIP's own codes and texts stay at the end, in
// parentheses, for whoever the shop asks for help. Pure functions of their
// inputs and of the computer's time zone, so every text is testable with a
// faked time.
#ifndef QORBIX_WSAA_LOGIN_DIAGNOSIS_H_
#define QORBIX_WSAA_LOGIN_DIAGNOSIS_H_

#include <ctime>
#include <string>

#include "qorbix/credentials/credentials.h"

namespace qorbix {

// "15/12/2026 09:50" in the computer's local time.
std::string LocalDate(std::time_t when);

// Empty while the certificate is valid at `now`; else that it expired or
// is not valid yet, with its dates and the computer's.
std::string CertificateValidityProblem(const CertificateInfo& cert, std::time_t now);

// Empty unless the certificate expires within 30 days of `now`.
std::string CertificateExpiryWarning(const CertificateInfo& cert, std::time_t now);

// A WSAA refusal (SOAP fault) explained. `fault_code` as sent, with or
// without its namespace prefix. Codes without advice give AFIP's text.
std::string ExplainLoginRefusal(const std::string& fault_code, const std::string& fault_string,
                                const CertificateInfo& cert, std::time_t now);

// WSFEv1's afip::kWrongCuit: the ticket's CUIT is not the one invoicing.
std::string ExplainCuitRefusal(const std::string& afip_message, const CertificateInfo& cert,
                               const std::string& cuit);

}  // namespace qorbix

#endif  // QORBIX_WSAA_LOGIN_DIAGNOSIS_H_
