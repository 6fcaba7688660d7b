// The buyer's VAT condition travels with each voucher (RG 5616), and AFIP's
// table of conditions by class decides what is accepted.
#include "tests/e2e/component_fixture.h"

namespace e2e {
namespace {

// A voucher to a company: 100 net at 21 %.
void AddCompanyVoucher(Iwsfev1* fe, double number) {
  fe->ResetInvoice();
  ASSERT_EQ(fe->AddInvoice(1, 80, 30500010912.0, number, number, TodayInArgentina(), 121, 0, 100, 0,
                           0, 0, 0, "PES", 1),
            S_OK);
  ASSERT_EQ(fe->AddVat(5, 100, 21), S_OK);
}

std::string SentCondition(Iwsfev1* fe) {
  std::string xml;
  fe->RequestXml(&xml);
  const std::string open = "<CondicionIVAReceptorId>";
  size_t at = xml.find(open);
  if (at == std::string::npos) return "";
  at += open.size();
  return xml.substr(at, xml.find('<', at) - at);
}

TEST_F(ComponentTest, EachVoucherCarriesItsOwnBuyerCondition) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  struct Case {
    int32_t type;
    double number;
    int32_t condition;  // 0: none given
    std::string sent, result;
  } cases[] = {
      {1, 1, 6, "6", "A"},  // "Monotributo" buyer of an "A"
      {6, 1, 4, "4", "A"},  // exempt buyer of a "B", in the same run
      {6, 2, 1, "1", "R"},  // an "A" buyer's condition does not fit a "B"
      {6, 2, 0, "5", "A"},  // none given: derived from the type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.condition));
    AddCompanyVoucher(fe, c.number);
    ASSERT_EQ(fe->ReceptorCondition(c.condition), S_OK);
    // A credit invoice carries the issuer's CBU and its transfer option.
    ASSERT_EQ(fe->AddOptional("2101", "0170099220000067797370"), S_OK);
    ASSERT_EQ(fe->AddOptional("27", "SCA"), S_OK);
    ASSERT_EQ(fe->Authorize(1, c.type, &ok), S_OK);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SentCondition(fe), c.sent);
    EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), c.result) << Item(fe, &Iwsfev1::ObservationText);
    if (c.result == "A") continue;
    EXPECT_EQ(Item(fe, &Iwsfev1::ObservationCode), "10243");
    EXPECT_EQ(Item(fe, &Iwsfev1::ObservationText),
              "El campo Condicion Frente al IVA del receptor no es valido para "
              "el comprobante clase B informado. Consultar metodo "
              "FEParamGetCondicionIvaReceptor.");
    EXPECT_EQ(Code(fe), 10243);
  }

  // The run's setting (read when an object is made) serves vouchers that
  // carry none; a voucher's own condition beats it and is forgotten with
  // the voucher.
  setenv("QORBIX_CONDICION_IVA_RECEPTOR", "15", 1);
  fe->Release();
  fe = LoggedIn(*sandbox);
  AddCompanyVoucher(fe, 3);
  ASSERT_EQ(fe->ReceptorCondition(4), S_OK);
  fe->ResetInvoice();
  AddCompanyVoucher(fe, 3);
  ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK);
  EXPECT_EQ(SentCondition(fe), "15");
  AddCompanyVoucher(fe, 4);
  ASSERT_EQ(fe->ReceptorCondition(9), S_OK);
  ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK);
  EXPECT_EQ(SentCondition(fe), "9");
  EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), "A");

  // No pending voucher, or not a condition code: the call fails.
  fe->ResetInvoice();
  EXPECT_TRUE(Failed(fe->ReceptorCondition(4)));
  AddCompanyVoucher(fe, 5);
  EXPECT_TRUE(Failed(fe->ReceptorCondition(-1)));
  EXPECT_TRUE(Failed(fe->ReceptorCondition(100)));
  fe->Release();
}

TEST_F(ComponentTest, CreditInvoiceBuyerIsNeverTakenForAFinalConsumer) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_TRUE;

  // A "B" credit invoice whose buyer's condition nobody gave is not sent.
  AddCompanyVoucher(fe, 1);
  ASSERT_EQ(fe->Authorize(1, 206, &ok), S_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Code(fe), 0);
  std::string why = Text(fe, &Iwsfev1::ErrorDescription);
  EXPECT_NE(why.find("Factura de Credito Electronica"), std::string::npos) << why;
  EXPECT_NE(why.find("4, 7, 8, 9, 10 o 15"), std::string::npos) << why;
  EXPECT_EQ(Text(fe, &Iwsfev1::RequestXml), "");
  EXPECT_EQ(sandbox->Calls("FECAESolicitar"), 0);

  // Given, it goes through; an "A" one derives the registered buyer.
  struct Case {
    int32_t type, condition;
    std::string sent;
  } cases[] = {{206, 4, "4"}, {201, 0, "1"}};
  for (const Case& c : cases) {
    AddCompanyVoucher(fe, 1);
    ASSERT_EQ(fe->ReceptorCondition(c.condition), S_OK);
    // A credit invoice carries the issuer's CBU and its transfer option.
    ASSERT_EQ(fe->AddOptional("2101", "0170099220000067797370"), S_OK);
    ASSERT_EQ(fe->AddOptional("27", "SCA"), S_OK);
    ASSERT_EQ(fe->Authorize(1, c.type, &ok), S_OK);
    EXPECT_TRUE(ok);
    EXPECT_EQ(SentCondition(fe), c.sent);
    EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), "A") << Item(fe, &Iwsfev1::ObservationText);
  }
  fe->Release();
}

}  // namespace
}  // namespace e2e
