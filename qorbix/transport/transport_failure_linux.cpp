/*
 * Translates a CURLcode into a failure kind and, for TLS trouble, into advice on what to check.
 * DescribeTransportFailure works out both from the same code and leaves the wording to
 * DescribeFailure. The advice also reads libcurl's detail text, because one code can cover several
 * handshake problems.
 */
#include "qorbix/transport/transport_failure.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>

namespace qorbix {
namespace {

// Only `text` is lowered, in its own copy, so `what` must be given in lower case or it never
// matches.
bool Mentions(std::string text, const char* what) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text.find(what) != std::string::npos;
}

bool IsTls(int code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return true;
    default: return false;
  }
}

// The cipher test comes first because a failed negotiation can arrive under a general code:
// CURLE_SSL_CONNECT_ERROR with "dh key too small" in its detail gets the cipher advice, not the
// general one at the end.
std::string TlsAdvice(int code, const std::string& detail) {
  if (code == CURLE_SSL_CIPHER || Mentions(detail, "dh key too small") ||
      Mentions(detail, "no cipher") || Mentions(detail, "sslv3 alert handshake failure"))
    return "el servidor y esta computadora no acuerdan un cifrado; revise "
           "QORBIX_TLS_CIPHERS (sin ella vale DEFAULT@SECLEVEL=1, lo que "
           "piden los servidores de AFIP).";
  if (code == CURLE_SSL_CACERT_BADFILE)
    return "no se pudieron leer los certificados de confianza; revise "
           "QORBIX_CA_FILE.";
  if (code == CURLE_PEER_FAILED_VERIFICATION)
    return "el certificado del servidor no es de confianza para esta "
           "computadora; revise la fecha de la computadora, los "
           "certificados raiz del sistema (paquete ca-certificates) y "
           "QORBIX_CA_FILE.";
  return "revise la conexion, un proxy o antivirus que intercepte HTTPS, y "
         "la fecha de la computadora.";
}

// Codes not named here or in IsTls count as a cut communication, CURLE_GOT_NOTHING for example. A
// TLS code missing from IsTls would thus lose its advice.
TransportFailure KindOf(int code) {
  if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY)
    return TransportFailure::kNameResolution;
  if (code == CURLE_COULDNT_CONNECT) return TransportFailure::kConnection;
  if (code == CURLE_OPERATION_TIMEDOUT) return TransportFailure::kTimeout;
  if (IsTls(code)) return TransportFailure::kTls;
  return TransportFailure::kCut;
}

}  // namespace

std::string DescribeTransportFailure(int curl_code, const std::string& url,
                                     const std::string& detail, long timeout_seconds) {
  // The advice is worked out for every code, but DescribeFailure prints it only when the kind is
  // kTls.
  return DescribeFailure(KindOf(curl_code), TlsAdvice(curl_code, detail), url, detail,
                         timeout_seconds);
}

}  // namespace qorbix
