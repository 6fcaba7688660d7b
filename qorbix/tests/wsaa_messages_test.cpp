/*
 * Checks both halves of the login exchange without a network: the request document that BuildTra
 * writes, parsed back and read field by field, and the answers that ReadLoginAnswer takes from
 * ParseSoap. The reader's return value says whether the text was a login answer at all, while a
 * refusal is a successful read with refused set, so the two have to be looked at separately.
 */
#include "qorbix/wsaa/wsaa_messages.h"

#include <gtest/gtest.h>

#include "qorbix/iso_time.h"
#include "qorbix/soap_envelope.h"

namespace qorbix {
namespace {

TEST(WsaaMessages, TraIsValidAroundNowForTheService) {
  // This is 2026-12-15 12:00 UTC; a fixed clock makes the window checks below repeatable. The
  // unique id passed next is above 2147483647, so it prints as 3422218312 only if it is kept
  // unsigned.
  const std::time_t now = 1797336000;
  std::string tra = BuildTra(3422218312u, now, "wsfe");
  std::unique_ptr<XmlElement> doc = ParseXml(tra);
  const XmlElement* root = RootOf(doc.get());
  ASSERT_TRUE(HasLocalName(root, "loginTicketRequest")) << tra;
  EXPECT_EQ(root->Attribute("version"), "1.0");
  EXPECT_EQ(Text(root, "header/uniqueId"), "3422218312");
  EXPECT_EQ(Text(root, "service"), "wsfe");
  std::time_t from = 0, to = 0;
  ASSERT_TRUE(ParseIsoTime(Text(root, "header/generationTime"), &from));
  ASSERT_TRUE(ParseIsoTime(Text(root, "header/expirationTime"), &to));
  EXPECT_LT(from, now);
  EXPECT_GT(to, now);
  EXPECT_LE(to - from, 30 * 60);
}

TEST(WsaaMessages, ReadsTheEscapedTicket) {
  std::string answer =
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soapenv:Body><loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">"
      "<loginCmsReturn>&lt;?xml version=\"1.0\" encoding=\"UTF-8\"?&gt;"
      "&lt;loginTicketResponse version=\"1.0\"&gt;&lt;header&gt;"
      "&lt;source&gt;CN=wsaa&lt;/source&gt;&lt;uniqueId&gt;1&lt;/uniqueId&gt;"
      "&lt;generationTime&gt;2026-12-15T09:00:00.000-03:00&lt;/generationTime&gt;"
      "&lt;expirationTime&gt;2026-12-15T21:00:00.000-03:00&lt;/expirationTime&gt;"
      "&lt;/header&gt;&lt;credentials&gt;&lt;token&gt;VE9LRU4=&lt;/token&gt;"
      "&lt;sign&gt;U0lHTg==&lt;/sign&gt;&lt;/credentials&gt;&lt;/loginTicketResponse&gt;"
      "</loginCmsReturn></loginCmsResponse></soapenv:Body></soapenv:Envelope>";
  LoginAnswer got;
  // The ticket is a whole XML document escaped inside loginCmsReturn, so it needs a second parse
  // after the envelope's. Token and sign come out exactly as sent, with no decoding, and 21:00 at
  // -03:00 is midnight UTC, twelve hours after 1797336000.
  ASSERT_TRUE(ReadLoginAnswer(ParseSoap(answer), &got));
  EXPECT_FALSE(got.refused);
  EXPECT_EQ(got.ticket.token, "VE9LRU4=");
  EXPECT_EQ(got.ticket.sign, "U0lHTg==");
  EXPECT_EQ(got.ticket.expires, 1797336000 + 12 * 3600);
}

TEST(WsaaMessages, RefusalCarriesTheFaultText) {
  std::string fault =
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soapenv:Body><soapenv:Fault><faultcode "
      "xmlns:ns1=\"urn:x\">ns1:coe.alreadyAuthenticated</faultcode>"
      "<faultstring>El CEE ya posee un TA valido para el acceso al WSN solicitado</faultstring>"
      "</soapenv:Fault></soapenv:Body></soapenv:Envelope>";
  LoginAnswer got;
  ASSERT_TRUE(ReadLoginAnswer(ParseSoap(fault), &got));
  EXPECT_TRUE(got.refused);
  EXPECT_EQ(got.fault, "El CEE ya posee un TA valido para el acceso al WSN solicitado");

  // The last of these has a sound envelope, but its unescaped content is broken XML: a failure of
  // the inner parse must make the read return false too.
  for (const char* bad :
       {"", "<html>502 Bad Gateway</html>", "not xml at all",
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soapenv:Body><loginCmsResponse><loginCmsReturn>&lt;oops"
        "</loginCmsReturn></loginCmsResponse></soapenv:Body></soapenv:Envelope>"}) {
    EXPECT_FALSE(ReadLoginAnswer(ParseSoap(bad), &got)) << bad;
  }
}

}  // namespace
}  // namespace qorbix
