// SOAP 1.1 envelopes and faults, in the two dialects the real services speak:
// WSAA runs on Apache Axis, WSFEv1 on ASP.NET.
#ifndef VANDREL_SANDBOX_SOAP_H_
#define VANDREL_SANDBOX_SOAP_H_

#include <pugixml.hpp>

#include <string>

#include "sandbox/http.h"

namespace sbx {

extern const char kSoapEnvNs[];

// A 200 answer whose Body holds `body_xml`.
Reply soap_ok(const std::string& body_xml);

// Axis style: faultcode "ns1:<code>" (ns1 = http://xml.apache.org/axis/).
Reply axis_fault(const std::string& code, const std::string& message);

// ASP.NET style: faultcode "soap:Client" or "soap:Server".
Reply asmx_fault(const char* code, const std::string& message);

// Finds Envelope/Body in `doc` and returns its first element, or an empty
// node with a reason.
pugi::xml_node soap_body_element(const pugi::xml_document& doc, std::string* error);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_SOAP_H_
