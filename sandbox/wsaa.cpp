/*
 * Trades a signed TRA for an access ticket. Control runs one way through login: it checks the SOAP
 * call, has the CMS verified, reads the TRA out of the signed content, checks the service and any
 * live ticket, then stores a new ticket and answers with it. A refusal at any step ends the call
 * through fault, so a ticket is stored only after all the checks have passed. The helpers before
 * login keep no state; the store, the trust store and the settings belong to the Wsaa object.
 */
#include "sandbox/wsaa.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "sandbox/clock.h"
#include "sandbox/cms_check.h"
#include "sandbox/log.h"
#include "sandbox/soap.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

// Matched against the request's operation and parameter and also declared on the response, so
// changing it alters what is accepted as well as what is sent.
const char kWsaaNs[] = "http://wsaa.view.sua.dvadac.desein.afip.gov";
const char kSource[] = "CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239";
// How far ahead of our clock a TRA's generationTime may be: clients and the
// sandbox share a machine in tests, but not always a clock in demos.
const long long kClockSkew = 120;
// Limits two things: how old a TRA's generationTime may be, and how long the TRA may run from
// generation to expiration.
const long long kMaxTraSpan = 24 * 3600;

std::string random_base64(size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(&raw[0]), static_cast<int>(bytes));
  // Base64 takes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a NUL that its
  // return value does not count. The extra byte makes room for that NUL and the resize drops it.
  // The 384 bytes of a token become 512 characters, the 96 of a sign 128.
  std::string out(4 * ((bytes + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                      reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(bytes));
  out.resize(static_cast<size_t>(n));
  return out;
}

unsigned random_u32() {
  unsigned v = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v);
  return v;
}

struct Tra {
  std::string service;
  long long generated = 0, expires = 0;
};

// Reads the TRA, or returns the fault code that refuses it.
std::string read_tra(const std::string& xml, Tra* tra, std::string* message) {
  // An empty return means the TRA is accepted. On a refusal the returned string is the fault code,
  // `message` holds its text, and `tra` may be only partly filled.
  pugi::xml_document doc;
  std::string error;
  if (!parse_xml(xml, &doc, &error)) {
    *message = "El TRA no es un XML valido: " + error;
    return "xml.bad";
  }
  const pugi::xml_node root = doc.document_element();
  const pugi::xml_node header = root.child("header");
  // pugixml returns a null node, which tests false, for a missing child, so a TRA without its
  // header or service is refused before their fields are read.
  if (std::string(root.name()) != "loginTicketRequest" || !header || !header.child("uniqueId") ||
      !root.child("service")) {
    *message = "El TRA no tiene la forma de un loginTicketRequest";
    return "xml.bad";
  }
  tra->service = text_of(root.child("service"));
  if (!parse_xs_datetime(text_of(header.child("generationTime")), &tra->generated)) {
    *message = "generationTime no es una fecha valida";
    return "xml.generationTime.invalid";
  }
  if (!parse_xs_datetime(text_of(header.child("expirationTime")), &tra->expires)) {
    *message = "expirationTime no es una fecha valida";
    return "xml.expirationTime.invalid";
  }
  const long long now = now_unix();
  // Both ends are allowed: with now at 1000000, generationTime may lie from 913600 to 1000120.
  if (tra->generated > now + kClockSkew || tra->generated < now - kMaxTraSpan) {
    *message = "generationTime posee formato o valor invalido";
    return "xml.generationTime.invalid";
  }
  // Tested before the span, so that a TRA already past its time is reported as expired and not as
  // invalid.
  if (tra->expires <= now) {
    *message = "expirationTime vencido";
    return "xml.expirationTime.expired";
  }
  // Because generationTime may run ahead of our clock, an expirationTime still to come can precede
  // it: generated at now + 100 and expiring at now + 50 gets past the test above and is refused
  // here.
  if (tra->expires <= tra->generated || tra->expires - tra->generated > kMaxTraSpan) {
    *message = "expirationTime posee formato o valor invalido";
    return "xml.expirationTime.invalid";
  }
  return "";
}

// The inner document is built as a string and becomes the content of loginCmsReturn. Its uniqueId
// is drawn anew for each response and is not among the ticket fields that login stores.
std::string ticket_response(const Ticket& t, const std::string& destination) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<loginTicketResponse version=\"1.0\">\n    <header>\n        " +
      element("source", kSource) + "\n        " + element("destination", destination) +
      "\n        " + element("uniqueId", std::to_string(random_u32())) + "\n        " +
      element("generationTime", ar_xs_datetime(t.generated)) + "\n        " +
      element("expirationTime", ar_xs_datetime(t.expires)) +
      "\n    </header>\n    <credentials>\n        " + element("token", t.token) + "\n        " +
      element("sign", t.sign) + "\n    </credentials>\n</loginTicketResponse>\n";
  return "<loginCmsResponse xmlns=\"" + std::string(kWsaaNs) + "\">" +
         element("loginCmsReturn", doc) + "</loginCmsResponse>";
}

// The log word is the fault code itself, so the log and the client see the same reason.
Reply fault(std::string* outcome, const std::string& code, const std::string& message) {
  *outcome = code;
  return axis_fault(code, message);
}

}  // namespace

Reply Wsaa::login(const SoapCall& call, std::string* outcome) {
  if (!call.http->header("soapaction"))
    return fault(outcome, "Client.NoSOAPAction", "no SOAPAction header!");
  if (!call.operation) return fault(outcome, "Client", "org.xml.sax.SAXException: " + call.error);
  if (local_name(call.operation) != "loginCms" || namespace_uri(call.operation) != kWsaaNs)
    return fault(outcome, "Client", "No such operation '" + local_name(call.operation) + "'");
  // Axis takes the parameter qualified or not.
  pugi::xml_node in0 = child(call.operation, kWsaaNs, "in0");
  if (!in0) in0 = child(call.operation, "", "in0");

  // The TRA is taken from the content check_cms hands back, and is parsed only once the status is
  // kOk.
  const SignedContent signed_tra = check_cms(text_of(in0), trust_);
  switch (signed_tra.status) {
    case SignedContent::Status::kOk: break;
    case SignedContent::Status::kBad:
      return fault(outcome, "cms.bad", "Error al verificar el CMS: " + signed_tra.reason);
    case SignedContent::Status::kUntrusted:
      return fault(outcome, "cms.cert.untrusted", "Certificado no emitido por AC de confianza");
    case SignedContent::Status::kExpired:
      return fault(outcome, "cms.cert.expired", "Certificado expirado");
  }
  Tra tra;
  std::string message;
  const std::string code = read_tra(signed_tra.content, &tra, &message);
  if (!code.empty()) return fault(outcome, code, message);
  // Each service its own ticket: WSFEv1, WSFEXv1, the register and the
  // FCE service.
  if (tra.service != "wsfe" && tra.service != "wsfex" &&
      tra.service != "ws_sr_constancia_inscripcion" && tra.service != "wsfecred")
    return fault(outcome, "coe.notAuthorized", "Computador no autorizado a acceder al servicio");

  const long long now = now_unix();
  bool has_ticket = false;
  // The return value reports whether the store worked; the answer is in has_ticket. The lookup
  // goes by certificate and service, so a live ticket for one service does not block a login for
  // another.
  if (!store_->has_valid_ticket(signed_tra.cert_id, tra.service, now, &has_ticket))
    return fault(outcome, "wsaa.internalError", "Error interno de base de datos");
  if (has_ticket && !allow_relogin_)
    return fault(outcome, "coe.alreadyAuthenticated",
                 "El CEE ya posee un TA valido para el acceso al WSN solicitado");

  Ticket t;
  t.token = random_base64(384);
  t.sign = random_base64(96);
  // The CUIT comes from the CMS check, not from the TRA. Wsfe and Wsfex later compare the Cuit of
  // each request's Auth block with this one.
  t.cuit = signed_tra.cuit;
  t.service = tra.service;
  t.cert_id = signed_tra.cert_id;
  t.generated = now;
  t.expires = now + lifetime_;
  if (!store_->add_ticket(t))
    return fault(outcome, "wsaa.internalError", "Error interno de base de datos");
  // Counted only once the store has taken the ticket.
  stats_->ticket_issued();
  *outcome = "ticket for CUIT " + t.cuit + " service " + t.service;
  return soap_ok(ticket_response(t, signed_tra.subject));
}

}  // namespace sbx
