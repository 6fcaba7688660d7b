/*
 * Checks the export invoice messages in both directions, on strings in memory with no service
 * called. Outgoing, a filled voucher becomes a request body, which is parsed back so that names,
 * order and values can be compared. Incoming, Answer wraps a hand-written result in a SOAP
 * envelope, and the readers must turn it into fields, an error or a refusal. A reader can return
 * true for an answer that reports an error, so the return value and the error code are looked at
 * separately.
 */
#include "qorbix/wsfe/wsfex_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorbix/xml_tree.h"

namespace qorbix {
namespace {

// The result goes in unescaped, so callers pass finished markup or an empty string. The wrapper
// names come from the operation, as in FEXAuthorizeResponse with FEXAuthorizeResult inside it.
std::string Answer(const std::string& operation, const std::string& result) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><" +
         operation + "Response xmlns=\"http://ar.gov.afip.dif.fexv1/\"><" + operation + "Result>" +
         result + "</" + operation + "Result></" + operation +
         "Response></soap:Body></soap:Envelope>";
}

// Drops namespace prefixes and keeps document order, repeats included, so comparing the vector
// checks presence, absence and order at once. e is read straight away and must not be null.
std::vector<std::string> ChildNames(const XmlElement* e) {
  std::vector<std::string> names;
  for (const XmlElement& c : e->children) names.emplace_back(LocalName(c.name));
  return names;
}

// Every element of Cmp given, in the order of AFIP's ClsFEXRequest.
TEST(WsfexMessages, CmpCarriesEveryElementInAfipsOrder) {
  FexVoucher v;
  v.id = 41;
  v.type = 19;
  v.point_of_sale = 3;
  v.number = 12;
  v.date = "20261218";
  v.export_type = 1;
  v.permit_exists = "S";
  v.destination = 203;
  v.client = "Sul & Cia <Ltda>";
  // Eleven digits do not fit in 32 bits (the limit is 4294967295), so this value also shows that
  // the number reaches the text whole.
  v.country_cuit = 50000000016;
  v.address = "Rua 1";
  v.tax_id = "X1";
  v.currency = "DOL";
  v.currency_rate = 1180.5;
  v.same_currency = "N";
  v.commercial_remarks = "oc";
  v.total = 125;
  v.remarks = "o";
  v.payment_form = "T";
  v.incoterms = "FOB";
  v.incoterms_text = "puerto";
  v.language = 1;
  v.payment_date = "20270101";
  // One entry in each list is enough to bring out its wrapper: Items, Permisos and Cmps_asoc. The
  // bare voucher below has no entries and gets no wrappers.
  v.items = {{"A1", "Lana", 3, 1, 0.333333, 0, 1}};
  v.permits = {{"26001EC01000123A", 203}};
  v.associated = {{19, 3, 11, 20111111112}};
  const std::string body = FexAuthorizeBody({"T", "S", "20111111112"}, v);
  auto doc = ParseXml(body);
  ASSERT_NE(doc, nullptr) << body;
  const XmlElement* cmp = Path(RootOf(doc.get()), "Cmp");
  ASSERT_NE(cmp, nullptr);
  EXPECT_EQ(ChildNames(cmp), (std::vector<std::string>{"Id",
                                                       "Fecha_cbte",
                                                       "Cbte_Tipo",
                                                       "Punto_vta",
                                                       "Cbte_nro",
                                                       "Tipo_expo",
                                                       "Permiso_existente",
                                                       "Permisos",
                                                       "Dst_cmp",
                                                       "Cliente",
                                                       "Cuit_pais_cliente",
                                                       "Domicilio_cliente",
                                                       "Id_impositivo",
                                                       "Moneda_Id",
                                                       "Moneda_ctz",
                                                       "CanMisMonExt",
                                                       "Obs_comerciales",
                                                       "Imp_total",
                                                       "Obs",
                                                       "Cmps_asoc",
                                                       "Forma_pago",
                                                       "Incoterms",
                                                       "Incoterms_Ds",
                                                       "Idioma_cbte",
                                                       "Items",
                                                       "Fecha_pago"}));
  EXPECT_EQ(ChildNames(Path(cmp, "Items/Item")),
            (std::vector<std::string>{"Pro_codigo", "Pro_ds", "Pro_qty", "Pro_umed",
                                      "Pro_precio_uni", "Pro_bonificacion", "Pro_total_item"}));
  EXPECT_EQ(ChildNames(Path(cmp, "Cmps_asoc/Cmp_asoc")),
            (std::vector<std::string>{"Cbte_tipo", "Cbte_punto_vta", "Cbte_nro", "Cbte_cuit"}));
  // The body must hold this name escaped: raw, <Ltda> would open an element that nothing closes,
  // and ParseXml would return null. Parsing undoes the escaping, hence the plain text here.
  EXPECT_EQ(Text(cmp, "Cliente"), "Sul & Cia <Ltda>");
  EXPECT_EQ(Text(cmp, "Cuit_pais_cliente"), "50000000016");
  EXPECT_EQ(Text(cmp, "Moneda_ctz"), "1180.5");
  // The unit price keeps six decimals while the line total gets two, so 0.333333 stays as it is
  // and 1 becomes 1.00.
  EXPECT_EQ(Text(cmp, "Items/Item/Pro_precio_uni"), "0.333333");
  EXPECT_EQ(Text(cmp, "Items/Item/Pro_total_item"), "1.00");
  // Looked for in the raw text because the exact spelling matters: the namespace is the default
  // one, without a prefix, and Auth comes directly after the operation element.
  EXPECT_NE(body.find("<FEXAuthorize xmlns=\"http://ar.gov.afip.dif.fexv1/\"><Auth>"),
            std::string::npos);

  // What is not given is not sent; what AFIP requires always is.
  FexVoucher bare;
  // Only three fields are set, yet nine elements come out. The other six, such as Imp_total and
  // Dst_cmp, are sent at their defaults, while the unset strings and lists leave no element.
  bare.id = 1;
  bare.type = 19;
  bare.number = 1;
  auto bare_doc = ParseXml(FexAuthorizeBody({"T", "S", "1"}, bare));
  EXPECT_EQ(ChildNames(Path(RootOf(bare_doc.get()), "Cmp")),
            (std::vector<std::string>{"Id", "Cbte_Tipo", "Punto_vta", "Cbte_nro", "Tipo_expo",
                                      "Dst_cmp", "Cuit_pais_cliente", "Imp_total", "Idioma_cbte"}));
}

// At most six decimals, rounded, with trailing zeros and a bare point dropped. 1180.123456789 goes
// up to 1180.123457, and 0.0000004 is 0.4 millionths, which rounds to 0 and prints without an
// exponent.
TEST(WsfexMessages, NumbersAsWsfexTakesThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{2, "2"},
               {12.5, "12.5"},
               {0.333333, "0.333333"},
               {0.0000004, "0"},
               {1180.123456789, "1180.123457"},
               {0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(FormatMillionths(c.value), c.text) << c.value;
}

TEST(WsfexMessages, AnswersAndTheirErrors) {
  FexAuthAnswer a;
  ASSERT_TRUE(ReadFexAuthAnswer(
      ParseSoap(Answer("FEXAuthorize",
                       "<FEXResultAuth><Id>7</Id><Cbte_nro>2</Cbte_nro><Cae>12345678901234</Cae>"
                       "<Fch_venc_Cae>20261228</Fch_venc_Cae><Fch_cbte>20261218</Fch_cbte>"
                       "<Resultado>A</Resultado><Motivos_Obs/></FEXResultAuth>"
                       "<FEXErr><ErrCode>0</ErrCode><ErrMsg>OK</ErrMsg></FEXErr>")),
      &a));
  EXPECT_EQ((std::vector<std::string>{a.id, a.number, a.cae, a.cae_due, a.result, a.date}),
            (std::vector<std::string>{"7", "2", "12345678901234", "20261228", "A", "20261218"}));
  EXPECT_EQ(a.error.code, 0);

  // There is no FEXResultAuth at all, and the read still succeeds: true means that a FEXAuthorize
  // answer was understood, not that the voucher was authorised.
  ASSERT_TRUE(ReadFexAuthAnswer(
      ParseSoap(Answer("FEXAuthorize",
                       "<FEXErr><ErrCode>1560</ErrCode><ErrMsg>Imp_total</ErrMsg></FEXErr>")),
      &a));
  EXPECT_EQ(a.error.code, 1560);
  EXPECT_EQ(a.error.message, "Imp_total");
  // Another operation's answer, or a fault, is no FEXAuthorize answer.
  EXPECT_FALSE(ReadFexAuthAnswer(ParseSoap(Answer("FEXGetCMP", "")), &a));

  FexNumberAnswer n;
  ASSERT_TRUE(
      ReadFexLastCmpAnswer(ParseSoap(Answer("FEXGetLast_CMP",
                                            "<FEXResult_LastCMP><Cbte_nro>41</Cbte_nro>"
                                            "</FEXResult_LastCMP><FEXErr><ErrCode>0</ErrCode>"
                                            "</FEXErr>")),
                           &n));
  EXPECT_EQ(n.number, 41);
  // The id is not a number and no FEXErr explains it, so the answer is refused. The next one has
  // no id either but does carry an error, and is accepted.
  EXPECT_FALSE(ReadFexLastIdAnswer(
      ParseSoap(Answer("FEXGetLast_ID", "<FEXResultGet><Id>x</Id></FEXResultGet>")), &n));
  ASSERT_TRUE(
      ReadFexLastIdAnswer(ParseSoap(Answer("FEXGetLast_ID",
                                           "<FEXErr><ErrCode>600</ErrCode><ErrMsg>TA</ErrMsg>"
                                           "</FEXErr>")),
                          &n));
  EXPECT_EQ(n.error.code, 600);
  // n was given 41 earlier, so has_number is what tells a caller whether number counts.
  EXPECT_FALSE(n.has_number);
  // An error code that is no number is an error all the same.
  ASSERT_TRUE(ReadFexLastIdAnswer(
      ParseSoap(Answer("FEXGetLast_ID", "<FEXErr><ErrCode>E1</ErrCode></FEXErr>")), &n));
  // Zero would pass for success, so text that does not convert must still give some other code.
  EXPECT_NE(n.error.code, 0);
}

TEST(WsfexMessages, OnlyAfipsParameterTablesAreAsked) {
  for (const char* t : {"PtoVenta", "DST_pais", "DST_CUIT", "MON", "UMed"})
    EXPECT_TRUE(IsFexParamTable(t)) << t;
  // Names are matched whole and by case: ptoventa fails though PtoVenta passes. DST_pais><x would
  // break the markup if it became part of an element name, as the table name does in
  // FEXGetPARAM_DST_CUIT below.
  for (const char* t : {"", "Dummy", "DST_pais><x", "ptoventa"})
    EXPECT_FALSE(IsFexParamTable(t)) << t;
  FexParamAnswer p;
  // This answer has no FEXErr and is still read. Its row element ends in DST_cuit while the table
  // is DST_CUIT, so the row must be found despite the difference in case.
  ASSERT_TRUE(ReadFexParamAnswer(
      ParseSoap(Answer("FEXGetPARAM_DST_CUIT",
                       "<FEXResultGet><ClsFEXResponse_DST_cuit><DST_CUIT>50000000016</DST_CUIT>"
                       "<DST_Ds>X</DST_Ds></ClsFEXResponse_DST_cuit></FEXResultGet>")),
      "DST_CUIT", &p));
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0]["DST_CUIT"], "50000000016");
}

}  // namespace
}  // namespace qorbix
