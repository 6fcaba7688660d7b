/*
 * Answers two SOAP services: a taxpayer's register entry, and the amount from which a buyer must
 * receive credit invoices. Both public methods check the operation's name first, then the ticket
 * through refused_ticket, and only then look up the CUIT in the options. They part on errors:
 * persona reports a refused ticket as a SOAP fault, fce_obligation inside an ordinary response.
 * The XML is put together as strings by the helpers, and each path sets outcome before it returns.
 */
#include "sandbox/padron.h"

#include <cstdlib>

#include "sandbox/clock.h"
#include "sandbox/soap.h"
#include "sandbox/xml.h"

namespace sbx {

const char kPadronPath[] = "/sr-padron/webservices/personaServiceA5";
const char kFceredPath[] = "/wsfecred/FECredService";

namespace {

const char kPadronNs[] = "http://a5.soap.ws.server.puc.sr/";
const char kFceredNs[] = "http://ar.gob.afip.wsfecred/FECredService/";
const char kNoPerson[] = "No existe persona con ese Id";

// A parameter by its local name, qualified or not, as JAX-WS reads it.
pugi::xml_node param(pugi::xml_node parent, const char* name) {
  // Siblings may be text or comments, so only elements are compared. Without a match the result is
  // a null node.
  for (pugi::xml_node c = first_element(parent); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local_name(c) == name) return c;
  return pugi::xml_node();
}

std::string param_text(pugi::xml_node parent, const char* name) {
  return text_of(param(parent, name));
}

bool same_cuit(const std::string& a, const std::string& b) {
  // Compared as numbers, so leading zeros or blanks make no difference. An empty first value is
  // turned away beforehand, since strtoll would read it as 0.
  return !a.empty() && std::strtoll(a.c_str(), nullptr, 10) == std::strtoll(b.c_str(), nullptr, 10);
}

bool is_company(long long cuit) {
  // Dividing by 10^9 leaves the first two of eleven digits: 30000000007 gives 30.
  const long long prefix = cuit / 1000000000LL;
  return prefix == 30 || prefix == 33 || prefix == 34;
}

bool is_person(long long cuit) {
  const long long prefix = cuit / 1000000000LL;
  return prefix == 20 || prefix == 23 || prefix == 24 || prefix == 27;
}

// The one a synthetic CUIT stands for: its condition follows from its
// digits, so that every run tells the same.
Persona synthetic(long long cuit) {
  Persona p;
  p.cuit = cuit;
  if (is_company(cuit)) {
    // A company whose number ends in 0 or 5 is exempt (4); the others have condition 1.
    p.condition = cuit % 5 == 0 ? 4 : 1;
    p.name = "EMPRESA " + std::to_string(cuit) + " SA";
  } else {
    static const int conditions[] = {5, 6, 1};
    // The remainder is the index: 20000000001 % 3 is 0, which gives condition 5. It cannot be
    // negative, because persona lets only numbers with a known prefix come here.
    p.condition = conditions[cuit % 3];
    p.name = "CONTRIBUYENTE SINTETICO " + std::to_string(cuit % 10000);
  }
  return p;
}

// The street number also follows from the CUIT and lies between 100 and 4999: 20000000001 % 4900
// is 3201, so the number is 3301.
std::string address(long long cuit) {
  return "<domicilioFiscal>" + element("codPostal", "1043") +
         element("descripcionProvincia", "CIUDAD AUTONOMA BUENOS AIRES") +
         element("direccion", "AV CORRIENTES " + std::to_string(100 + cuit % 4900)) +
         element("idProvincia", "0") + element("localidad", "SAN NICOLAS") +
         element("tipoDomicilio", "FISCAL") + "</domicilioFiscal>";
}

// A company goes by its business name; a person by surname (the first
// word) and names.
std::string general_data(const Persona& p) {
  std::string name;
  if (is_company(p.cuit)) {
    name = element("razonSocial", p.name);
  } else {
    // With no space in the name, find gives npos and substr takes the whole name as apellido, with
    // nombre left out. "CONTRIBUYENTE SINTETICO 1" splits into CONTRIBUYENTE and "SINTETICO 1".
    const size_t space = p.name.find(' ');
    name = element("apellido", p.name.substr(0, space));
    if (space != std::string::npos) name += element("nombre", p.name.substr(space + 1));
  }
  return "<datosGenerales>" + name + address(p.cuit) + element("estadoClave", "ACTIVO") +
         element("idPersona", std::to_string(p.cuit)) +
         element("tipoPersona", is_company(p.cuit) ? "JURIDICA" : "FISICA") + "</datosGenerales>";
}

std::string tax(int id, const char* description) {
  return "<impuesto>" + element("descripcionImpuesto", description) +
         element("estadoImpuesto", "AC") + element("idImpuesto", std::to_string(id)) +
         element("periodo", "201901") + "</impuesto>";
}

// The blocks from which integrators tell the RG 5616 condition: a
// "Monotributo" block (6), IVA (30) active (1), IVA exento (32) (4), or
// neither (5). A person of condition 0 is one the register cannot tell of.
std::string condition_blocks(const Persona& p) {
  switch (p.condition) {
    case 6:
      return "<datosMonotributo><categoriaMonotributo>" +
             element("descripcionCategoria", "H LOCACIONES DE SERVICIO") +
             element("idCategoria", "35") + element("idImpuesto", "20") +
             element("periodo", "202501") + "</categoriaMonotributo>" + tax(20, "MONOTRIBUTO") +
             "</datosMonotributo>";
    case 1:
      return "<datosRegimenGeneral>" + tax(10, "GANANCIAS SOCIEDADES") + tax(30, "IVA") +
             "</datosRegimenGeneral>";
    case 4: return "<datosRegimenGeneral>" + tax(32, "IVA EXENTO") + "</datosRegimenGeneral>";
    // Tax 11 only fills the block; what tells condition 5 is that neither 30 nor 32 is in it.
    case 5:
      return "<datosRegimenGeneral>" + tax(11, "GANANCIAS PERSONAS FISICAS") +
             "</datosRegimenGeneral>";
    // Condition 0 comes here, as would any value without a case above. persona still sends the
    // general data in front of this block.
    default:
      return "<errorConstancia>" +
             element("error",
                     "El contribuyente cuenta con impuestos con baja de oficio por Decreto "
                     "1299/98") +
             element("idPersona", std::to_string(p.cuit)) + "</errorConstancia>";
  }
}

// The first entry for a CUIT wins. The pointer leads into opts.personas, so it is good only while
// that vector is unchanged.
const Persona* given(const Options& opts, long long cuit) {
  for (const Persona& p : opts.personas)
    if (p.cuit == cuit) return &p;
  return nullptr;
}

Reply answer(const char* ns, const char* response, const std::string& inner) {
  return soap_ok(std::string("<ns2:") + response + " xmlns:ns2=\"" + ns + "\">" + inner +
                 "</ns2:" + response + ">");
}

}  // namespace

std::string Padron::refused_ticket(const std::string& token, const std::string& sign,
                                   const std::string& cuit, const char* service) {
  // The order of the tests matters: t means something only once find_ticket has found a ticket, so
  // sign, service and expiry come after it. A ticket issued for another service is refused just
  // like an unknown one, and one whose expiry equals the current second has already expired.
  Ticket t;
  bool found = false;
  if (token.empty() || !store_->find_ticket(token, &t, &found) || !found || t.sign != sign ||
      t.service != service || t.expires <= now_unix())
    return "Token o firma invalidos, o el TA esta vencido";
  if (!same_cuit(cuit, t.cuit)) return "La CUIT representada no es la del TA";
  return "";
}

Reply Padron::persona(const SoapCall& call, std::string* outcome) {
  const pugi::xml_node op = call.operation;
  // A body that was not readable XML leaves the operation null, so it gets this answer too.
  if (!op || local_name(op) != "getPersona_v2") {
    *outcome = "fault: unknown operation";
    return asmx_fault("soap:Client", "Cannot find dispatch method");
  }
  const std::string refused =
      refused_ticket(param_text(op, "token"), param_text(op, "sign"),
                     param_text(op, "cuitRepresentada"), "ws_sr_constancia_inscripcion");
  if (!refused.empty()) {
    *outcome = "refused: " + refused;
    return asmx_fault("soap:Server", refused);
  }
  const std::string id = param_text(op, "idPersona");
  // Text that does not start with a number reads as 0, which valid_cuit rejects for want of 11
  // digits.
  const long long cuit = std::strtoll(id.c_str(), nullptr, 10);
  // Configured persons come first and skip the checks below, so an entry can replace the synthetic
  // person of its CUIT.
  const Persona* p = given(opts_, cuit);
  // Declared outside the if because p may point to it until the reply is built.
  Persona made;
  // A right check digit is not enough: a CUIT starting with 25, say, is neither company nor person
  // and ends as "no person".
  if (!p && valid_cuit(cuit) && (is_company(cuit) || is_person(cuit))) {
    made = synthetic(cuit);
    p = &made;
  }
  if (!p) {
    *outcome = "no person " + id;
    return asmx_fault("soap:Server", kNoPerson);
  }
  *outcome = "person " + id + " condition " + std::to_string(p->condition);
  // The time is the one part that differs between two answers for the same CUIT.
  const std::string metadata = "<metadata>" + element("fechaHora", ar_xs_datetime(now_unix())) +
                               element("servidor", "sandbox") + "</metadata>";
  return answer(
      kPadronNs, "getPersona_v2Response",
      "<personaReturn>" + general_data(*p) + condition_blocks(*p) + metadata + "</personaReturn>");
}

Reply Padron::fce_obligation(const SoapCall& call, std::string* outcome) {
  const pugi::xml_node op = call.operation;
  if (!op || local_name(op) != "consultarMontoObligadoRecepcion") {
    *outcome = "fault: unknown operation";
    return asmx_fault("soap:Client", "Cannot find dispatch method");
  }
  // Here the credentials sit one level deeper, in authRequest, and not directly under the
  // operation as in persona.
  const pugi::xml_node auth = param(op, "authRequest");
  const std::string refused = refused_ticket(param_text(auth, "token"), param_text(auth, "sign"),
                                             param_text(auth, "cuitRepresentada"), "wsfecred");
  const char* response = "consultarMontoObligadoRecepcionResponse";
  if (!refused.empty()) {
    *outcome = "refused: " + refused;
    return answer(kFceredNs, response,
                  "<arrayErrores><codigoDescripcion>" + element("codigo", "1000") +
                      element("descripcion", refused) + "</codigoDescripcion></arrayErrores>");
  }
  const long long cuit = std::strtoll(param_text(op, "cuitConsultada").c_str(), nullptr, 10);
  std::string amount;
  // There is no break, so the last entry for a CUIT wins, where given takes the first. A CUIT not
  // listed leaves amount empty, which below means N and no montoDesde.
  for (const FceObligado& f : opts_.fce_obligados)
    if (f.cuit == cuit) amount = f.amount;
  *outcome = amount.empty() ? "not obliged" : "obliged from " + amount;
  return answer(kFceredNs, response,
                element("obligado", amount.empty() ? "N" : "S") +
                    (amount.empty() ? "" : element("montoDesde", amount)));
}

}  // namespace sbx
