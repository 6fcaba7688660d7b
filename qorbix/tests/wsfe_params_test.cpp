/*
 * Checks the reading of the service's parameter queries: the exchange rate, the points of sale and
 * the state of its servers. Each fragment is wrapped by Answer and goes through ParseSoap to its
 * reader. An answer holding only Errors is still read successfully, with the data left out and the
 * code in error.
 */
#include "qorbix/wsfe/wsfe_params.h"

#include <gtest/gtest.h>

namespace qorbix {
namespace {

// Builds the Response and Result element names from the operation, so passing another operation's
// name gives a well-formed answer that a reader must turn down.
std::string Answer(const std::string& operation, const std::string& result) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><" +
         operation + "Response xmlns=\"http://ar.gov.afip.dif.FEV1/\"><" + operation + "Result>" +
         result + "</" + operation + "Result></" + operation +
         "Response></soap:Body></soap:Envelope>";
}

TEST(WsfeParams, QuoteReadOnlyAsAPositiveRate) {
  const WsfeAuth auth{"T", "S", "20111111112"};
  // Searching for one unbroken piece of text also checks that MonId follows Auth directly.
  EXPECT_NE(QuoteBody(auth, "DOL").find("<Cuit>20111111112</Cuit></Auth><MonId>DOL</MonId>"),
            std::string::npos);
  struct Case {
    std::string rate;
    // Whether the whole read succeeds: a rate that is not a positive number is no answer at all,
    // rather than one without a rate. In 1,5 the comma must cause a refusal, not a reading of 1.
    bool read;
  } cases[] = {{"1180.5", true}, {"0.000001", true}, {"0", false},
               {"-3", false},    {"1,5", false},     {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    QuoteAnswer q;
    bool read = ReadQuoteAnswer(
        ParseSoap(Answer("FEParamGetCotizacion",
                         "<ResultGet><MonId>DOL</MonId><MonCotiz>" + c.rate +
                             "</MonCotiz><FchCotiz>20261214</FchCotiz></ResultGet>")),
        &q);
    EXPECT_EQ(read, c.read);
    if (c.read) {
      EXPECT_EQ(q.date, "20261214");
    }
  }
  QuoteAnswer none;
  ASSERT_TRUE(ReadQuoteAnswer(
      ParseSoap(Answer("FEParamGetCotizacion",
                       "<Errors><Err><Code>602</Code><Msg>Sin datos</Msg></Err></Errors>")),
      &none));
  EXPECT_FALSE(none.has_rate);
  EXPECT_EQ(none.error.code, 602);
}

TEST(WsfeParams, PointsOfSaleAndServiceState) {
  PointsOfSaleAnswer points;
  ASSERT_TRUE(ReadPointsOfSaleAnswer(
      ParseSoap(Answer("FEParamGetPtosVenta",
                       "<ResultGet><PtoVenta><Nro>1</Nro><EmisionTipo>CAE - Ws</EmisionTipo>"
                       "<Bloqueado>N</Bloqueado><FchBaja>NULL</FchBaja></PtoVenta>"
                       "<PtoVenta><Nro>3</Nro><Bloqueado>S</Bloqueado></PtoVenta></ResultGet>")),
      &points));
  ASSERT_EQ(points.points.size(), 2u);
  EXPECT_EQ(points.points[0]["EmisionTipo"], "CAE - Ws");
  EXPECT_EQ(points.points[1]["Nro"], "3");
  // An element that was not sent leaves no key.
  EXPECT_EQ(points.points[1].count("FchBaja"), 0u);
  ASSERT_TRUE(ReadPointsOfSaleAnswer(
      ParseSoap(Answer("FEParamGetPtosVenta",
                       "<Errors><Err><Code>602</Code><Msg>Sin datos</Msg></Err></Errors>")),
      &points));
  // The object still held the two points from the read before, so this shows that the reader
  // empties the list.
  EXPECT_TRUE(points.points.empty());
  EXPECT_EQ(points.error.code, 602);

  DummyAnswer dummy;
  ASSERT_TRUE(ReadDummyAnswer(ParseSoap(Answer("FEDummy",
                                               "<AppServer>OK</AppServer><DbServer>OK</DbServer>"
                                               "<AuthServer>OK</AuthServer>")),
                              &dummy));
  EXPECT_EQ(dummy.down, "");
  ASSERT_TRUE(ReadDummyAnswer(
      ParseSoap(Answer("FEDummy", "<AppServer>OK</AppServer><DbServer>no</DbServer>")), &dummy));
  // Lists just the servers that did not say OK, with what they answered; one missing from the
  // answer counts as down.
  EXPECT_EQ(dummy.down, "DbServer=no, AuthServer=(sin respuesta)");
  EXPECT_FALSE(ReadDummyAnswer(ParseSoap(Answer("FECompTotXRequest", "")), &dummy));
}

}  // namespace
}  // namespace qorbix
