/*
 * Builds the fixed list of console lines that guides a shop through the portal, first for
 * homologation and then for production. Only the alias varies. RunCertificateRequest prints the
 * lines in order and passes the request's common name as the alias, so the name the shop types in
 * the portal is the one in pedido.csr.
 */
#include "commands/certificate_request/portal_steps.h"
#include "commands/certificate_request/layer.h"

namespace vandrel::certificate_request {

// The portal's own names are quoted as it shows them; the rest is without
// accents, as every console message of vandrel is.
std::vector<std::string> PortalSteps(const std::string& alias) {
  // Quoted once here, as the steps show it. Being a std::string, it also lets the literals around
  // it be joined with +.
  const std::string a = "\"" + alias + "\"";
  // Each element is one console line, so a long step is split by hand and its continuation
  // indented under the text. The commas matter: without one, two neighbouring literals would
  // silently merge into a single line. The file names must stay those RunCertificateRequest uses.
  return {
      "",
      "La AFIP ahora se llama ARCA; su portal y sus servicios conservan los nombres de la AFIP.",
      "Ingrese al portal con la CUIT y la clave fiscal (nivel 3 o superior) de quien factura.",
      "",
      "Homologacion (pruebas), servicio WSASS:",
      "  1. Si no lo tiene, adhiera \"WSASS - Autogestion Certificados Homologacion\" en el",
      "     \"Administrador de Relaciones de Clave Fiscal\" (\"Adherir servicio\").",
      "  2. En WSASS, \"Nuevo Certificado\": nombre simbolico " + a + "; pegue todo pedido.csr,",
      "     de -----BEGIN a -----END; \"Crear DN y obtener certificado\".",
      "  3. Copie el certificado que muestra, de -----BEGIN a -----END, en certificado.crt",
      "     junto a vandrel.",
      "  4. \"Crear autorizacion a servicio\": el certificado " + a + ", la CUIT que factura y el",
      "     servicio \"wsfe - Facturacion Electronica\".",
      "  En homologacion sirve cualquier numero de punto de venta.",
      "",
      "Produccion, servicio \"Administracion de Certificados Digitales\":",
      "  1. Si no lo tiene, adhieralo en el \"Administrador de Relaciones de Clave Fiscal\".",
      "  2. Elija a quien factura, \"Agregar alias\": alias " + a + " y el archivo pedido.csr.",
      "  3. En \"Ver\" del alias descargue el certificado y guardelo como certificado.crt",
      "     junto a vandrel.",
      "  4. Asocie el certificado al servicio wsfe: en el \"Administrador de Relaciones de Clave",
      "     Fiscal\", \"Nueva Relacion\", \"Buscar\": AFIP, \"WebServices\", \"Facturacion",
      "     Electronica\"; como representante, el computador fiscal " + a + "; \"Confirmar\".",
      "  5. Cree el punto de venta: \"Administracion de puntos de venta y domicilios\",",
      "     \"A/B/M de Puntos de venta\", \"Agregar\": un numero y el sistema \"RECE para",
      "     aplicativo y web services\" (monotributo: \"Factura Electronica - Monotributo -",
      "     Web Services\"). Ese numero es el punto de venta (pos) de los comprobantes.",
  };
}

}  // namespace vandrel::certificate_request
