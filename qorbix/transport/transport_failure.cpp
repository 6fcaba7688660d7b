#include "qorbix/transport/transport_failure.h"

#include <cctype>

namespace qorbix {

std::string HostOf(const std::string& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

bool IsHttps(const std::string& url) {
  const char scheme[] = "https://";
  if (url.size() < sizeof scheme - 1) return false;
  for (size_t i = 0; i + 1 < sizeof scheme; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

}  // namespace

std::string DescribeFailure(TransportFailure kind, const std::string& tls_advice,
                            const std::string& url, const std::string& detail,
                            long timeout_seconds) {
  const std::string host = HostOf(url);
  // A request that never left (plain http://, a malformed address) is no
  // cut communication: nothing will answer it until the address is right.
  if (!IsHttps(url))
    return "la direccion " + url +
           " no es https://: los servicios de la AFIP solo se usan por HTTPS. Corrija la "
           "direccion configurada para que empiece con https://." +
           (detail.empty() ? "" : " (" + detail + ")");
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
    case TransportFailure::kTimeout:
      what = host + " no respondio dentro de los " + std::to_string(timeout_seconds) +
             " segundos de espera (QORBIX_TIMEOUT): la conexion o el servicio "
             "estan lentos o caidos; vuelva a intentar mas tarde.";
      break;
    // The only kind that uses `tls_advice`, so callers may pass it whatever the kind.
    case TransportFailure::kTls:
      what = "fallo la conexion segura (TLS) con " + host + ": " + tls_advice;
      break;
    case TransportFailure::kCut:
      what = "se corto la comunicacion con " + host + " antes de recibir la respuesta.";
      break;
  }
  return detail.empty() ? what : what + " (" + detail + ")";
}

}  // namespace qorbix
