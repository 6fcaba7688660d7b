/*
 * Checks the text of the WSFE requests and the reading of their answers, all in memory. Request
 * tests take the sample from Voucher, change a few fields, build the body and parse it back, so
 * that they compare element names, order and values rather than raw text. Answer tests wrap a
 * fragment in a SOAP envelope with Answer or CaeResult and pass it through ParseSoap to a reader.
 * A reader returns false when the envelope does not hold its operation's result; errors reported
 * by the service are a successful read and arrive in the answer's error field.
 */
#include "qorbix/wsfe/wsfe_messages.h"

#include <gtest/gtest.h>

#include "qorbix/soap_envelope.h"

namespace qorbix {
namespace {

const WsfeAuth kAuth{"TOKEN", "SIGN", "20111111112"};

// A voucher with each optional block filled in, from which tests remove or replace what they need.
// Some amounts carry a third decimal, such as 181.004 and 100.004, to show that they are sent
// rounded to two. The service dates are not set here, since concept 1 is sent without them.
PendingVoucher Voucher() {
  PendingVoucher v;
  v.concept = 1;
  v.doc_type = 80;
  // Beyond the 32-bit range and held as a floating-point value: it must be written with all eleven
  // digits, with no exponent or decimals.
  v.doc_number = 30500010912.0;
  v.first_number = 43;
  v.last_number = 43;
  v.date = "20261215";
  // Sent as given, not worked out from the parts: those add up to 10 + 100 + 50 + 22.05 + 3.50 =
  // 185.55, yet the request is expected to say 181.00.
  v.total = 181.004;
  v.non_taxed = 10;
  v.net = 100;
  v.exempt = 50;
  v.currency = "DOL";
  v.currency_rate = 1180.5;
  v.same_currency = "N";
  v.receptor_condition = 1;
  v.vat = {{5, 100, 21}, {4, 10.004, 1.05}};
  v.taxes = {{99, "Percepcion <IIBB> & otros", 100.004, 3.5, 3.5}};
  // The zero and the empty text stand for an issuer and a date that are not given; their elements
  // are then left out of the associated voucher.
  v.associated = {{1, 2, 41, 0, ""}};
  v.optionals = {{"2101", "0170099220000067797370"}, {"27", "SCA"}};
  return v;
}

// The FECAEDetRequest of a built request, parsed back.
struct Parsed {
  std::unique_ptr<XmlElement> doc;
  // Points into the tree owned by doc, so it must not be used after the Parsed object is gone. It
  // is null when the path is not found, which is why the first test asserts it before reading on.
  const XmlElement* det;
  explicit Parsed(const std::string& body) : doc(ParseXml(body)) {
    // The path starts at the document node above the root, so it includes the root's own name.
    // Paths read from RootOf's result, as in the next test, start one level lower.
    det = Path(doc.get(), "FECAESolicitar/FeCAEReq/FeDetReq/FECAEDetRequest");
  }
  // Lists the direct children in document order, without going into the blocks. It dereferences
  // det, so the detail must have been found.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const XmlElement& c : det->children) names.push_back(c.name);
    return names;
  }
};

TEST(WsfeRequest, VoucherInAfipsOrderWithSumsOfItsItems) {
  // The point of sale comes before the voucher type: 2 and 1 here end up as PtoVta 2 and CbteTipo
  // 1. Both are plain integers, so a swap would compile unnoticed.
  std::string body = CaeRequestBody(kAuth, 2, 1, Voucher());
  Parsed p(body);
  ASSERT_TRUE(p.det) << body;
  const XmlElement* op = RootOf(p.doc.get());
  EXPECT_EQ(op->Attribute("xmlns"), kWsfeNamespace);
  EXPECT_EQ(Text(op, "Auth/Cuit"), "20111111112");
  EXPECT_EQ(Text(op, "FeCAEReq/FeCabReq/CantReg"), "1");
  EXPECT_EQ(Text(op, "FeCAEReq/FeCabReq/PtoVta"), "2");
  EXPECT_EQ(Text(op, "FeCAEReq/FeCabReq/CbteTipo"), "1");
  std::vector<std::string> order = {
      "Concepto",  "DocTipo",  "DocNro",       "CbteDesde",
      "CbteHasta", "CbteFch",  "ImpTotal",     "ImpTotConc",
      "ImpNeto",   "ImpOpEx",  "ImpTrib",      "ImpIVA",
      "MonId",     "MonCotiz", "CanMisMonExt", "CondicionIVAReceptorId",
      "CbtesAsoc", "Tributos", "Iva",          "Opcionales"};
  // Comparing the whole list catches a missing, extra or misplaced element at once. The order is
  // not that of the fields in Voucher: Iva goes after Tributos, for example, although ImpTrib goes
  // before ImpIVA.
  EXPECT_EQ(p.Names(), order);
  EXPECT_EQ(Text(p.det, "DocNro"), "30500010912");
  EXPECT_EQ(Text(p.det, "CbteDesde"), "43");
  EXPECT_EQ(Text(p.det, "ImpTotal"), "181.00");
  EXPECT_EQ(Text(p.det, "ImpTotConc"), "10.00");
  EXPECT_EQ(Text(p.det, "ImpNeto"), "100.00");
  EXPECT_EQ(Text(p.det, "ImpOpEx"), "50.00");
  // The sum of the VAT items, 21 + 1.05, as PendingVoucher is given no VAT total of its own.
  // ImpTrib is likewise the sum of the taxes, here a single one of 3.50.
  EXPECT_EQ(Text(p.det, "ImpIVA"), "22.05");
  EXPECT_EQ(Text(p.det, "ImpTrib"), "3.50");
  // The rate is not an amount: it keeps the decimals it needs and is not padded to 1180.50.
  EXPECT_EQ(Text(p.det, "MonCotiz"), "1180.5");
  EXPECT_EQ(Text(p.det, "CanMisMonExt"), "N");
  // The angle brackets and the ampersand only come back intact if the builder escaped them;
  // written raw, they would break the parse of the whole body.
  EXPECT_EQ(Text(p.det, "Tributos/Tributo/Desc"), "Percepcion <IIBB> & otros");
  EXPECT_EQ(Text(p.det, "Tributos/Tributo/BaseImp"), "100.00");
  EXPECT_EQ(Text(p.det, "Tributos/Tributo/Alic"), "3.50");
  EXPECT_EQ(Text(p.det, "Iva/AlicIva/Id"), "5");
  EXPECT_EQ(Text(p.det, "Iva/AlicIva/Importe"), "21.00");
  EXPECT_EQ(Text(p.det, "CbtesAsoc/CbteAsoc/Nro"), "41");
  const XmlElement* optionals = Child(p.det, "Opcionales");
  ASSERT_TRUE(optionals);
  ASSERT_EQ(optionals->children.size(), 2u);
  EXPECT_EQ(Text(&optionals->children[0], "Id"), "2101");
  EXPECT_EQ(Text(&optionals->children[0], "Valor"), "0170099220000067797370");
  EXPECT_EQ(Text(&optionals->children[1], "Id"), "27");
}

TEST(WsfeRequest, OptionalPartsLeftOutAndServiceDatesSent) {
  // Each cleared field has a value that means absent: an empty list, a zero condition or an empty
  // text. The element must then disappear altogether, not be sent empty.
  PendingVoucher v = Voucher();
  v.vat.clear();
  v.taxes.clear();
  v.associated.clear();
  v.receptor_condition = 0;
  v.same_currency = "";
  v.optionals.clear();
  v.date = "";
  Parsed bare(CaeRequestBody(kAuth, 1, 6, v));
  EXPECT_EQ(bare.Names(),
            (std::vector<std::string>{"Concepto", "DocTipo", "DocNro", "CbteDesde", "CbteHasta",
                                      "ImpTotal", "ImpTotConc", "ImpNeto", "ImpOpEx", "ImpTrib",
                                      "ImpIVA", "MonId", "MonCotiz"}));
  // The two totals stay in the request even when their blocks are left out, as the sum of no
  // items.
  EXPECT_EQ(Text(bare.det, "ImpIVA"), "0.00");
  EXPECT_EQ(Text(bare.det, "ImpTrib"), "0.00");

  // Concept 2 is what brings the three service dates into the request. They are numbers in
  // yyyymmdd form, unlike the voucher's own date, which is text.
  v.concept = 2;
  v.service_from = 20261201;
  v.service_to = 20261231;
  v.payment_due = 20270110;
  Parsed services(CaeRequestBody(kAuth, 1, 6, v));
  EXPECT_EQ(Text(services.det, "FchServDesde"), "20261201");
  EXPECT_EQ(Text(services.det, "FchServHasta"), "20261231");
  EXPECT_EQ(Text(services.det, "FchVtoPago"), "20270110");
}

// A note of a credit invoice names its invoice's issuer and date; a plain
// associated voucher stays type, point of sale and number.
TEST(WsfeRequest, AssociatedVoucherWithIssuerAndDate) {
  PendingVoucher v = Voucher();
  v.associated = {{201, 2, 41, 30712345671.0, "20261201"}, {1, 2, 40, 0, ""}};
  Parsed p(CaeRequestBody(kAuth, 2, 203, v));
  std::vector<std::string> items;
  // Flattens each associated voucher into name=value pairs, so one comparison covers the fields
  // present, their order and their values. Each pair ends in a space, which is why the expected
  // texts do too.
  for (const XmlElement& a : Child(p.det, "CbtesAsoc")->children) {
    std::string item;
    for (const XmlElement& f : a.children) item += f.name + "=" + f.text + " ";
    items.push_back(item);
  }
  EXPECT_EQ(items,
            (std::vector<std::string>{"Tipo=201 PtoVta=2 Nro=41 Cuit=30712345671 CbteFch=20261201 ",
                                      "Tipo=1 PtoVta=2 Nro=40 "}));
}

// FCE vouchers of class C included: AFIP refuses an Iva block on any.
TEST(WsfeRequest, TypeCVouchersCarryNoVat) {
  for (int type : {11, 12, 13, 211, 212, 213}) {
    // The sample still carries VAT items worth 22.05, so it is the type alone that must drop the
    // block and bring ImpIVA to zero; the caller need not clear the list.
    Parsed p(CaeRequestBody(kAuth, 1, type, Voucher()));
    EXPECT_FALSE(Child(p.det, "Iva")) << type;
    EXPECT_EQ(Text(p.det, "ImpIVA"), "0.00") << type;
  }
}

TEST(WsfeRequest, ReceptorConditionDerivedFromTypeAndDocument) {
  // For the listed types, 1, 2, 3, 51 and 201 give condition 1, while 6 and 11 give 5 whatever the
  // document, even with 80. A result of 0 means nothing was derived, and with that value the
  // request leaves CondicionIVAReceptorId out.
  struct Case {
    int type, doc, expected;
  } cases[] = {{1, 80, 1},
               {2, 80, 1},
               {3, 80, 1},
               {6, 96, 5},
               {6, 99, 5},
               {11, 99, 5},
               {6, 80, 5},
               {11, 80, 5},
               {51, 80, 1},
               {201, 80, 1},
               // A credit invoice's buyer is a company: nothing to assume.
               {206, 80, 0},
               {208, 80, 0},
               {211, 80, 0},
               {213, 80, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DerivedReceptorCondition(c.type, c.doc), c.expected) << c.type << "/" << c.doc;
}

TEST(WsfeRequest, LookUpsNameTheVoucher) {
  std::unique_ptr<XmlElement> last = ParseXml(LastAuthorizedBody(kAuth, 3, 6));
  EXPECT_EQ(Text(last.get(), "FECompUltimoAutorizado/PtoVta"), "3");
  EXPECT_EQ(Text(last.get(), "FECompUltimoAutorizado/CbteTipo"), "6");
  // The arguments are type, point of sale and number, whereas LastAuthorizedBody above takes the
  // point of sale before the type. The differing values 6 and 3 would expose a swap.
  std::unique_ptr<XmlElement> query = ParseXml(QueryBody(kAuth, 6, 3, 42));
  EXPECT_EQ(Text(query.get(), "FECompConsultar/FeCompConsReq/CbteTipo"), "6");
  EXPECT_EQ(Text(query.get(), "FECompConsultar/FeCompConsReq/PtoVta"), "3");
  EXPECT_EQ(Text(query.get(), "FECompConsultar/FeCompConsReq/CbteNro"), "42");
  EXPECT_EQ(Text(query.get(), "FECompConsultar/Auth/Token"), "TOKEN");
}

std::string Answer(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body>" +
         inner + "</soap:Body></soap:Envelope>";
}

// Adds the two FECAESolicitar layers around a result, so that each case below only has to spell
// out what changes.
std::string CaeResult(const std::string& inner) {
  return Answer(
      "<FECAESolicitarResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\">"
      "<FECAESolicitarResult>" +
      inner + "</FECAESolicitarResult></FECAESolicitarResponse>");
}

// One voucher's answer: what each shape of FECAESolicitar's result is read
// as.
TEST(WsfeAnswer, AuthorisationOutcomes) {
  // The expected obs_code and obs_text are the voucher's own first observation or, if it was
  // refused without one, the first entry of Errors. The error fields hold that first entry in
  // either case, so a refusal explained only by Errors shows code 10016 in both places, while an
  // approved voucher with Errors keeps its observation empty.
  const struct Case {
    const char* what;
    std::string result_xml;
    bool has_item;
    const char* result;
    const char* obs_code;
    const char* obs_text;
    const char* cae;
    const char* cae_due;
    int32_t error_code;
    const char* error_message;
  } kCases[] = {
      {"approved",
       "<FeCabResp><Resultado>A</Resultado></FeCabResp><FeDetResp><FECAEDetResponse>"
       "<Resultado>A</Resultado><CAE>71234567890123</CAE><CAEFchVto>20261225</CAEFchVto>"
       "</FECAEDetResponse></FeDetResp>",
       true, "A", "", "", "71234567890123", "20261225", 0, ""},
      {"refused with observations: the first one is the reason",
       "<FeDetResp><FECAEDetResponse><Resultado>R</Resultado>"
       "<Observaciones><Obs><Code>10016</Code><Msg>El numero o fecha...</Msg></Obs>"
       "<Obs><Code>10048</Code><Msg>otra</Msg></Obs></Observaciones>"
       "<CAE></CAE></FECAEDetResponse></FeDetResp>",
       true, "R", "10016", "El numero o fecha...", "", "", 0, ""},
      {"errors only: no voucher, the first error",
       "<Errors><Err><Code>10016</Code><Msg>fuera de secuencia</Msg></Err>"
       "<Err><Code>1</Code><Msg>x</Msg></Err></Errors>",
       false, "", "", "", "", "", 10016, "fuera de secuencia"},
      // The voucher is never refused without a stated reason.
      {"refused, the reason only in Errors: it is the observation",
       "<FeDetResp><FECAEDetResponse><Resultado>R</Resultado><CAE></CAE>"
       "</FECAEDetResponse></FeDetResp>"
       "<Errors><Err><Code>10016</Code><Msg>fuera de secuencia</Msg></Err>"
       "<Err><Code>1</Code><Msg>x</Msg></Err></Errors>",
       true, "R", "10016", "fuera de secuencia", "", "", 10016, "fuera de secuencia"},
      {"refused with an observation and Errors: its own observation first",
       "<FeDetResp><FECAEDetResponse><Resultado>R</Resultado><Observaciones><Obs>"
       "<Code>10048</Code><Msg>suma</Msg></Obs></Observaciones></FECAEDetResponse>"
       "</FeDetResp><Errors><Err><Code>10016</Code><Msg>m</Msg></Err></Errors>",
       true, "R", "10048", "suma", "", "", 10016, "m"},
      {"approved with Errors: no observation",
       "<FeDetResp><FECAEDetResponse><Resultado>A</Resultado><CAE>71234567890123"
       "</CAE></FECAEDetResponse></FeDetResp>"
       "<Errors><Err><Code>5</Code><Msg>aviso</Msg></Err></Errors>",
       true, "A", "", "", "71234567890123", "", 5, "aviso"},
  };
  for (const Case& c : kCases) {
    // All cases fail on the same lines, so the trace is what tells which shape went wrong.
    SCOPED_TRACE(c.what);
    CaeAnswer a;
    ASSERT_TRUE(ReadCaeAnswer(ParseSoap(CaeResult(c.result_xml)), &a));
    EXPECT_EQ(a.has_item, c.has_item);
    // With no voucher in the answer there is no verdict to compare; has_item has to be checked
    // before result is relied on.
    if (c.has_item) {
      EXPECT_EQ(a.result, c.result);
    }
    EXPECT_EQ(a.obs_code, c.obs_code);
    EXPECT_EQ(a.obs_text, c.obs_text);
    EXPECT_EQ(a.cae, c.cae);
    EXPECT_EQ(a.cae_due, c.cae_due);
    EXPECT_EQ(a.error.code, c.error_code);
    EXPECT_EQ(a.error.message, c.error_message);
  }

  // Anything else is not an answer to FECAESolicitar.
  CaeAnswer a;
  // A SOAP fault is among them: here it makes the read fail, unlike in the login reader, where a
  // fault counts as a refusal that was read.
  for (const std::string& bad : {std::string("garbage"), Answer("<Other/>"),
                                 Answer("<soap:Fault><faultstring>x</faultstring></soap:Fault>")})
    EXPECT_FALSE(ReadCaeAnswer(ParseSoap(bad), &a)) << bad;
}

TEST(WsfeBatch, DetailsInOrderAndItemsReadByIndex) {
  PendingVoucher second = Voucher();
  // Each detail covers one number, so first and last move together. With its VAT removed, this
  // voucher must show 0.00 while the one before it keeps 22.05, which proves that sums are made
  // per voucher.
  second.first_number = second.last_number = 44;
  second.vat = {};
  std::string body = CaeRequestBody(kAuth, 2, 1, {Voucher(), second});
  std::unique_ptr<XmlElement> doc = ParseXml(body);
  const XmlElement* op = RootOf(doc.get());
  EXPECT_EQ(Text(op, "FeCAEReq/FeCabReq/CantReg"), "2");
  const XmlElement* details = Path(op, "FeCAEReq/FeDetReq");
  ASSERT_TRUE(details) << body;
  ASSERT_EQ(details->children.size(), 2u);
  EXPECT_EQ(Text(&details->children[0], "CbteDesde"), "43");
  EXPECT_EQ(Text(&details->children[0], "ImpIVA"), "22.05");
  EXPECT_EQ(Text(&details->children[1], "CbteDesde"), "44");
  EXPECT_EQ(Text(&details->children[1], "ImpIVA"), "0.00");

  // A partial answer: each detail's verdict, observation and CAE by its
  // place; a refusal that came only in Errors goes to those refused.
  CaeAnswer a;
  ASSERT_TRUE(ReadCaeAnswer(
      ParseSoap(CaeResult(
          "<FeCabResp><Resultado>P</Resultado></FeCabResp><FeDetResp>"
          "<FECAEDetResponse><Resultado>A</Resultado><CAE>71</CAE><CAEFchVto>20261225"
          "</CAEFchVto></FECAEDetResponse>"
          "<FECAEDetResponse><Resultado>R</Resultado><Observaciones><Obs><Code>10048</Code>"
          "<Msg>suma</Msg></Obs></Observaciones></FECAEDetResponse>"
          "<FECAEDetResponse><Resultado>R</Resultado></FECAEDetResponse></FeDetResp>"
          "<Errors><Err><Code>10016</Code><Msg>m</Msg></Err></Errors>")),
      &a));
  ASSERT_EQ(a.items.size(), 3u);
  // The verdict of the first detail, not the P that the header gives for the batch as a whole. For
  // a batch, the verdicts have to be read from items.
  EXPECT_EQ(a.result, "A");
  EXPECT_EQ(a.items[0].cae, "71");
  EXPECT_EQ(a.items[1].result, "R");
  // This refusal has its own observation and keeps it; only the third detail, refused without one,
  // takes 10016 from Errors.
  EXPECT_EQ(a.items[1].obs_code, "10048");
  EXPECT_EQ(a.items[2].obs_code, "10016");
  EXPECT_EQ(a.items[2].cae, "");
}

TEST(WsfeAnswer, LastAuthorisedAndLookUp) {
  LastAuthorizedAnswer last;
  ASSERT_TRUE(ReadLastAuthorizedAnswer(
      ParseSoap(Answer("<FECompUltimoAutorizadoResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\">"
                       "<FECompUltimoAutorizadoResult><PtoVta>1</PtoVta><CbteTipo>1</CbteTipo>"
                       "<CbteNro>41</CbteNro></FECompUltimoAutorizadoResult>"
                       "</FECompUltimoAutorizadoResponse>")),
      &last));
  EXPECT_TRUE(last.has_number);
  EXPECT_EQ(last.number, 41);

  std::string query_head =
      "<FECompConsultarResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\"><FECompConsultarResult>";
  std::string query_tail = "</FECompConsultarResult></FECompConsultarResponse>";
  // The same object serves the three reads below, so the reader must also reset what an earlier
  // answer left: found is true after the first one and has to be false after the last.
  QueryAnswer q;
  ASSERT_TRUE(ReadQueryAnswer(
      ParseSoap(
          Answer(query_head +
                 "<ResultGet><CbteDesde>42</CbteDesde><Resultado>A</Resultado>"
                 "<CodAutorizacion>71234567890123</CodAutorizacion><EmisionTipo>CAE</EmisionTipo>"
                 "<FchVto>20261225</FchVto></ResultGet>" +
                 query_tail)),
      &q));
  EXPECT_TRUE(q.found);
  // The look-up names these differently from the authorisation: the CAE comes in CodAutorizacion
  // and its due date in FchVto.
  EXPECT_EQ(q.cae, "71234567890123");
  EXPECT_EQ(q.cae_due, "20261225");

  // The record's groups, item by item, as the match with the rows reads them.
  ASSERT_TRUE(ReadQueryAnswer(
      ParseSoap(Answer(
          query_head +
          "<ResultGet><ImpNeto>150.00</ImpNeto><Iva><AlicIva><Id>5</Id><BaseImp>100.00</BaseImp>"
          "<Importe>21.00</Importe></AlicIva><AlicIva><Id>4</Id><BaseImp>50.00</BaseImp>"
          "<Importe>5.25</Importe></AlicIva></Iva><Tributos><Tributo><Id>99</Id>"
          "<Importe>3.00</Importe></Tributo></Tributos><Resultado>A</Resultado>"
          "<CodAutorizacion>71234567890123</CodAutorizacion></ResultGet>" +
          query_tail)),
      &q));
  EXPECT_EQ(q.fields["ImpNeto"], "150.00");
  // Repeated items are numbered from 1, not 0, and the index is there even when a group has a
  // single item, as with the tax below. Simple elements such as ImpNeto are keyed by their bare
  // name.
  EXPECT_EQ(q.fields["Iva/AlicIva[1]/Id"], "5");
  EXPECT_EQ(q.fields["Iva/AlicIva[2]/BaseImp"], "50.00");
  EXPECT_EQ(q.fields["Iva/AlicIva[2]/Importe"], "5.25");
  EXPECT_EQ(q.fields["Tributos/Tributo[1]/Importe"], "3.00");
  // Uses count because the subscript would insert the missing key and return an empty text, hiding
  // the difference between absent and empty.
  EXPECT_EQ(q.fields.count("Iva/AlicIva[3]/Id"), 0u);

  ASSERT_TRUE(ReadQueryAnswer(
      ParseSoap(Answer(query_head +
                       "<Errors><Err><Code>602</Code><Msg>No existen datos en nuestros registros "
                       "para los parametros ingresados.</Msg></Err></Errors>" +
                       query_tail)),
      &q));
  // A voucher that does not exist is a valid answer, so the read succeeds; only found and the
  // error code 602 tell it apart from a record.
  EXPECT_FALSE(q.found);
  EXPECT_EQ(q.error.code, 602);
}

}  // namespace
}  // namespace qorbix
