/*
 * Writes the XML for a WSAA login and reads the reply. BuildTra's text is signed by the caller,
 * the signature goes into LoginCmsBody, and ReadLoginAnswer sorts the parsed reply into refusal,
 * ticket or unreadable.
 */
#include "qorbix/wsaa/wsaa_messages.h"

#include "qorbix/iso_time.h"
#include "qorbix/xml_writer.h"

namespace qorbix {
namespace {
// Applied on both sides of `now`: a request built at 12:00 is valid from 11:55 to 12:05.
constexpr std::time_t kTraMargin = 5 * 60;
}  // namespace

std::string BuildTra(uint32_t unique_id, std::time_t now, const std::string& service) {
  XmlWriter w;
  w.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
      .Raw("<loginTicketRequest version=\"1.0\">")
      .Open("header")
      .Element("uniqueId", std::to_string(unique_id))
      .Element("generationTime", FormatIsoTime(now - kTraMargin))
      .Element("expirationTime", FormatIsoTime(now + kTraMargin))
      .Close("header")
      .Element("service", service)
      .Close("loginTicketRequest");
  return w.str();
}

std::string LoginCmsBody(const std::string& cms_base64) {
  XmlWriter w;
  w.Raw("<wsaa:loginCms xmlns:wsaa=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">")
      .Element("wsaa:in0", cms_base64)
      .Close("wsaa:loginCms");
  return w.str();
}

bool ReadLoginAnswer(const SoapAnswer& soap, LoginAnswer* out) {
  *out = LoginAnswer();
  if (!soap.parsed) return false;
  if (soap.fault) {
    // A refusal is a readable answer and returns true, so callers must check `refused` before they
    // use the ticket.
    out->refused = true;
    out->fault_code = soap.fault_code;
    out->fault = soap.fault_string.empty() ? soap.fault_code : soap.fault_string;
    return true;
  }
  if (!HasLocalName(soap.payload, "loginCmsResponse")) return false;
  // The ticket travels as an escaped XML document inside loginCmsReturn.
  std::string inner = Text(soap.payload, "loginCmsReturn");
  std::unique_ptr<XmlElement> doc = ParseXml(inner);
  const XmlElement* root = RootOf(doc.get());
  if (!HasLocalName(root, "loginTicketResponse")) return false;
  Ticket& t = out->ticket;
  t.token = Text(root, "credentials/token");
  t.sign = Text(root, "credentials/sign");
  t.expiration = Text(root, "header/expirationTime");
  if (t.token.empty() || t.sign.empty()) return false;
  // A ticket without a readable expiry is rejected, because TicketCache::Load relies on that time
  // to stop offering it.
  return ParseIsoTime(t.expiration, &t.expires);
}

}  // namespace qorbix
