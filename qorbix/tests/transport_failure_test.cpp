/*
 * Checks the Spanish text made from a libcurl error code, the address, libcurl's own words and the
 * timeout. The text has to begin with the cause and the host, and to keep libcurl's words in
 * brackets. The last lines check how the host is taken out of an address.
 */
#include "qorbix/transport/transport_failure.h"

#include <gtest/gtest.h>
#include <curl/curl.h>

namespace qorbix {
namespace {

TEST(TransportFailure, NamesTheHostAndWhatFailed) {
  const std::string url = "https://wsaa.afip.gov.ar/ws/services/LoginCms";
  struct Case {
    CURLcode code;
    std::string detail, expected;
  } cases[] = {
      {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: wsaa.afip.gov.ar",
       "no se encontro el servidor wsaa.afip.gov.ar: fallo la resolucion del "
       "nombre (DNS)"},
      {CURLE_COULDNT_CONNECT, "Failed to connect", "no se pudo conectar con wsaa.afip.gov.ar"},
      {CURLE_OPERATION_TIMEDOUT, "Operation timed out",
       "wsaa.afip.gov.ar no respondio dentro de los 60 segundos de espera (QORBIX_TIMEOUT)"},
      {CURLE_SSL_CONNECT_ERROR, "error:0A00018A:SSL routines::dh key too small",
       "fallo la conexion segura (TLS) con wsaa.afip.gov.ar: el servidor y esta "
       "computadora no acuerdan un cifrado; revise QORBIX_TLS_CIPHERS"},
      {CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem",
       "fallo la conexion segura (TLS) con wsaa.afip.gov.ar: el certificado del "
       "servidor no es de confianza"},
      {CURLE_SSL_CONNECT_ERROR, "Connection reset by peer",
       "fallo la conexion segura (TLS) con wsaa.afip.gov.ar: revise la conexion"},
      {CURLE_GOT_NOTHING, "Empty reply from server",
       "se corto la comunicacion con wsaa.afip.gov.ar antes de recibir la respuesta"},
  };
  // CURLE_SSL_CONNECT_ERROR stands in the list twice: the code alone does not tell the cause, so
  // the detail decides. A small DH key gives the advice about ciphers, a reset connection the
  // advice to check the connection.
  for (const Case& c : cases) {
    std::string text = DescribeTransportFailure(c.code, url, c.detail, 60);
    // rfind from position 0 matches only at the start, so further advice may follow the expected
    // words.
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    // libcurl's own words stay, for whoever is asked for help.
    EXPECT_NE(text.find("(" + c.detail + ")"), std::string::npos) << text;
  }
  // An address that is not https:// never reached a server: it is the
  // address that is wrong, whatever libcurl says.
  for (const char* address : {"http://127.0.0.1:4443/ws/services/LoginCms", "wsaa.afip.gov.ar"}) {
    // The message quotes the whole address, not the host, because the start of the address is what
    // has to change.
    std::string text = DescribeTransportFailure(CURLE_UNSUPPORTED_PROTOCOL, address,
                                                "Protocol \"http\" not supported", 60);
    EXPECT_EQ(text.rfind(std::string("la direccion ") + address +
                             " no es https://: los servicios de la AFIP solo se usan por "
                             "HTTPS. Corrija la direccion configurada para que empiece con "
                             "https://.",
                         0),
              0u)
        << text;
  }
  // The port stays part of the host and the path is cut off; an address without a path works too.
  EXPECT_EQ(HostOf("https://127.0.0.1:4443/wsfev1/service.asmx"), "127.0.0.1:4443");
  EXPECT_EQ(HostOf("https://host"), "host");
}

}  // namespace
}  // namespace qorbix
