/*
 * Wraps ready-made XML in a SOAP 1.1 envelope for replies, and finds the operation element in an
 * incoming envelope. Successful answers and both fault dialects share the same opening and closing
 * text, and the faults also pass through one helper that sets the status. Body XML is pasted in as
 * given, so callers must pass it well formed and escaped.
 */
#include "sandbox/soap.h"

#include "sandbox/xml.h"

namespace sbx {

const char kSoapEnvNs[] = "http://schemas.xmlsoap.org/soap/envelope/";

namespace {

const char kEnvelopeOpen[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
const char kEnvelopeClose[] = "</soap:Body></soap:Envelope>";

// Faults travel with HTTP 500, as SOAP 1.1 over HTTP requires.
Reply fault_reply(const std::string& fault_xml) {
  Reply r;
  r.status = 500;
  r.body = kEnvelopeOpen + fault_xml + kEnvelopeClose;
  return r;
}

}  // namespace

Reply soap_ok(const std::string& body_xml) {
  Reply r;
  r.body = kEnvelopeOpen + body_xml + kEnvelopeClose;
  return r;
}

Reply axis_fault(const std::string& code, const std::string& message) {
  return fault_reply("<soap:Fault><faultcode xmlns:ns1=\"http://xml.apache.org/axis/\">ns1:" +
                     xml_escape(code) + "</faultcode>" + element("faultstring", message) +
                     "<detail><ns2:hostname xmlns:ns2=\"http://xml.apache.org/axis/\">"
                     "afip-sandbox</ns2:hostname></detail></soap:Fault>");
}

// Unlike in axis_fault, `code` is not escaped here, so it must already be plain XML text.
Reply asmx_fault(const char* code, const std::string& message) {
  return fault_reply(std::string("<soap:Fault><faultcode>") + code + "</faultcode>" +
                     element("faultstring", message) + "<detail /></soap:Fault>");
}

// The namespace must match as well as the name, so a SOAP 1.2 Envelope is refused. `*error` is
// written only on failure.
pugi::xml_node soap_body_element(const pugi::xml_document& doc, std::string* error) {
  const pugi::xml_node env = doc.document_element();
  if (local_name(env) != "Envelope" || namespace_uri(env) != kSoapEnvNs) {
    *error = "the root element is not a SOAP 1.1 Envelope";
    return pugi::xml_node();
  }
  const pugi::xml_node body = child(env, kSoapEnvNs, "Body");
  const pugi::xml_node op = first_element(body);
  if (!op) *error = "the SOAP Body holds no operation";
  return op;
}

}  // namespace sbx
