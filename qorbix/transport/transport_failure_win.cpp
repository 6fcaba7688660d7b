/*
 * Translates a WinHTTP error into a failure kind and TLS advice, then leaves the wording to
 * DescribeFailure. The codes come from failed WinHTTP calls and also from the Windows client
 * itself, which passes ERROR_WINHTTP_TIMEOUT when its deadline runs out and
 * ERROR_WINHTTP_SECURE_INVALID_CA when its own check of the CA file refuses the server.
 */
#include "qorbix/transport/transport_failure.h"

#include <windows.h>
#include <winhttp.h>

namespace qorbix {
namespace {

// Shared by KindOf and TlsAdvice, so a code added here becomes a TLS failure and gets the
// certificate advice together. Dates, names and revocation count as well as an unknown CA.
bool IsUntrustedCertificate(int code) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:  // Windows' answer to an unknown CA
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return true;
    default: return false;
  }
}

std::string TlsAdvice(int code) {
  if (IsUntrustedCertificate(code))
    return "el certificado del servidor no es de confianza para esta "
           "computadora; revise la fecha de la computadora, los "
           "certificados raiz de Windows y QORBIX_CA_FILE.";
  // Windows says this when no protocol or cipher is agreed; wine says it
  // for an untrusted certificate too.
  if (code == ERROR_WINHTTP_SECURE_CHANNEL_ERROR)
    return "el servidor y esta computadora no acuerdan un protocolo o un "
           "cifrado, o el certificado del servidor no es de confianza; "
           "revise la fecha de la computadora, los certificados raiz de "
           "Windows, QORBIX_CA_FILE y un proxy o antivirus que intercepte "
           "HTTPS.";
  // Reached for ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, which is a TLS failure but says nothing
  // against the server's certificate. Codes of other kinds get this text too, and DescribeFailure
  // drops it.
  return "revise la conexion, un proxy o antivirus que intercepte HTTPS, y "
         "la fecha de la computadora.";
}

// Wine's WinHTTP passes some socket errors through as they are.
constexpr int kSocketTimedOut = 10060;      // WSAETIMEDOUT
constexpr int kSocketRefused = 10061;       // WSAECONNREFUSED
constexpr int kSocketHostNotFound = 11001;  // WSAHOST_NOT_FOUND

// The socket codes sit beside their WinHTTP equivalents, so 10060 reads as a timeout just as
// ERROR_WINHTTP_TIMEOUT does.
TransportFailure KindOf(int code) {
  switch (code) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case kSocketHostNotFound: return TransportFailure::kNameResolution;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case kSocketRefused: return TransportFailure::kConnection;
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut: return TransportFailure::kTimeout;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return TransportFailure::kTls;
    // Whatever is left counts as cut, including ERROR_WINHTTP_RESEND_REQUEST, which the client
    // reports instead of sending again.
    default: return IsUntrustedCertificate(code) ? TransportFailure::kTls : TransportFailure::kCut;
  }
}

}  // namespace

std::string DescribeTransportFailure(int winhttp_error, const std::string& url,
                                     const std::string& detail, long timeout_seconds) {
  return DescribeFailure(KindOf(winhttp_error), TlsAdvice(winhttp_error), url, detail,
                         timeout_seconds);
}

}  // namespace qorbix
