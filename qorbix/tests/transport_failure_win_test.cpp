/*
 * Checks that WinHTTP error codes become Spanish texts with the cause and the host first and the
 * code in brackets. Only the numeric code tells the causes apart here, as the detail holds just
 * that number.
 */
#include "qorbix/transport/transport_failure.h"

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

namespace qorbix {
namespace {

// WinHTTP's errors give the texts the Linux build gives for libcurl's.
TEST(TransportFailureWin, NamesTheHostAndWhatFailed) {
  const std::string url = "https://wsaa.afip.gov.ar/ws/services/LoginCms";
  struct Case {
    DWORD code;
    std::string expected;
  } cases[] = {
      {ERROR_WINHTTP_NAME_NOT_RESOLVED,
       "no se encontro el servidor wsaa.afip.gov.ar: fallo la resolucion del "
       "nombre (DNS)"},
      {ERROR_WINHTTP_CANNOT_CONNECT, "no se pudo conectar con wsaa.afip.gov.ar"},
      {ERROR_WINHTTP_TIMEOUT,
       "wsaa.afip.gov.ar no respondio dentro de los 60 segundos de espera "
       "(QORBIX_TIMEOUT)"},
      // Windows' word for an untrusted server, and wine's.
      {ERROR_WINHTTP_SECURE_FAILURE,
       "fallo la conexion segura (TLS) con wsaa.afip.gov.ar: el certificado "
       "del servidor no es de confianza"},
      {ERROR_WINHTTP_SECURE_CHANNEL_ERROR,
       "fallo la conexion segura (TLS) con wsaa.afip.gov.ar: el servidor y "
       "esta computadora no acuerdan un protocolo o un cifrado, o el "
       "certificado del servidor no es de confianza"},
      {ERROR_WINHTTP_SECURE_CERT_CN_INVALID,
       "fallo la conexion segura (TLS) con wsaa.afip.gov.ar: el certificado "
       "del servidor no es de confianza"},
      {ERROR_WINHTTP_CONNECTION_ERROR,
       "se corto la comunicacion con wsaa.afip.gov.ar antes de recibir la "
       "respuesta"},
  };
  // ERROR_WINHTTP_SECURE_CHANNEL_ERROR does not tell a cipher mismatch from an untrusted
  // certificate, so its text names both.
  for (const Case& c : cases) {
    const std::string detail = "WinHTTP " + std::to_string(c.code);
    // The codes lie in the 12000s, so the cast to int loses nothing. The last argument is the
    // timeout in seconds, which the timeout text repeats.
    std::string text = DescribeTransportFailure(static_cast<int>(c.code), url, detail, 60);
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    EXPECT_NE(text.find("(" + detail + ")"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qorbix
