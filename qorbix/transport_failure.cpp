/*
 * Composes the Spanish explanation of a failed request from its kind, the host taken from the URL
 * and the transport's own detail. The kind alone selects the sentence; the URL's scheme plays no
 * part.
 */
#include "qorbix/transport_failure.h"

namespace qorbix {

// Keeps the port and drops the path: "localhost/ws" has no "://", so it starts at 0 and stops at
// the slash at 9, giving "localhost".
std::string HostOf(const std::string& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos
                                                    : end - start);
}

std::string DescribeFailure(TransportFailure kind, const std::string& tls_advice,
                            const std::string& url, const std::string& detail,
                            long timeout_seconds) {
  const std::string host = HostOf(url);
  std::string what;
  switch (kind) {
    case TransportFailure::kNameResolution:
      what = "no se encontro el servidor " + host +
             ": fallo la resolucion del nombre (DNS). Revise la conexion a "
             "Internet, el DNS de la computadora y que el nombre este bien "
             "escrito.";
      break;
    case TransportFailure::kConnection:
      what = "no se pudo conectar con " + host +
             ": la conexion fue rechazada o no hay camino hasta el servidor. "
             "Revise la conexion a Internet, el firewall y el proxy.";
      break;
    // The limit is quoted as passed in, not measured: 30 gives "30 segundos".
    case TransportFailure::kTimeout:
      what = host + " no respondio dentro de los " +
             std::to_string(timeout_seconds) +
             " segundos de espera (QORBIX_TIMEOUT): la conexion o el servicio "
             "estan lentos o caidos; vuelva a intentar mas tarde.";
      break;
    // `tls_advice` is ignored for the other kinds.
    case TransportFailure::kTls:
      what = "fallo la conexion segura (TLS) con " + host + ": " + tls_advice;
      break;
    case TransportFailure::kCut:
      what = "se corto la comunicacion con " + host +
             " antes de recibir la respuesta.";
      break;
  }
  // An empty detail leaves out the parentheses too.
  return detail.empty() ? what : what + " (" + detail + ")";
}

}  // namespace qorbix
