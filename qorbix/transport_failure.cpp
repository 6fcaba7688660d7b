#include "qorbix/transport_failure.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>

namespace qorbix {
namespace {

bool Mentions(std::string text, const char* what) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text.find(what) != std::string::npos;
}

bool IsTls(int code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR: case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED: case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE: case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE: case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return true;
    default:
      return false;
  }
}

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

}  // namespace

std::string HostOf(const std::string& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos
                                                    : end - start);
}

std::string DescribeTransportFailure(int curl_code, const std::string& url,
                                     const std::string& detail,
                                     long timeout_seconds) {
  const std::string host = HostOf(url);
  std::string what;
  if (curl_code == CURLE_COULDNT_RESOLVE_HOST ||
      curl_code == CURLE_COULDNT_RESOLVE_PROXY)
    what = "no se encontro el servidor " + host +
           ": fallo la resolucion del nombre (DNS). Revise la conexion a "
           "Internet, el DNS de la computadora y que el nombre este bien "
           "escrito.";
  else if (curl_code == CURLE_COULDNT_CONNECT)
    what = "no se pudo conectar con " + host +
           ": la conexion fue rechazada o no hay camino hasta el servidor. "
           "Revise la conexion a Internet, el firewall y el proxy.";
  else if (curl_code == CURLE_OPERATION_TIMEDOUT)
    what = host + " no respondio dentro de los " +
           std::to_string(timeout_seconds) +
           " segundos de espera (QORBIX_TIMEOUT): la conexion o el servicio "
           "estan lentos o caidos; vuelva a intentar mas tarde.";
  else if (IsTls(curl_code))
    what = "fallo la conexion segura (TLS) con " + host + ": " +
           TlsAdvice(curl_code, detail);
  else
    what = "se corto la comunicacion con " + host +
           " antes de recibir la respuesta.";
  return detail.empty() ? what : what + " (" + detail + ")";
}

}  // namespace qorbix
