// An associated voucher with its issuer's CUIT and its date, as AFIP asks
// of the notes of credit invoices (FCE).
#include "tests/e2e/component_fixture.h"

namespace e2e {
namespace {

// A credit note "A" of a credit invoice: 100 net at 21 % to a company,
// annulling nothing.
void AddCreditInvoiceNote(Iwsfev1* fe) {
  fe->ResetInvoice();
  ASSERT_EQ(fe->AddInvoice(1, 80, 30500010912.0, 1, 1, TodayInArgentina(), 121, 0, 100, 0, 0, 0, 0,
                           "PES", 1),
            S_OK);
  ASSERT_EQ(fe->AddVat(5, 100, 21), S_OK);
  ASSERT_EQ(fe->AddOptional("22", "N"), S_OK);
}

TEST_F(ComponentTest, NoteOfACreditInvoiceNamesItsInvoicesIssuerAndDate) {
  auto sandbox = Start();
  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;

  AddCreditInvoiceNote(fe);
  ASSERT_EQ(fe->AddAssociatedVoucher(201, 1, 7), S_OK);
  ASSERT_EQ(fe->Authorize(1, 203, &ok), S_OK);
  EXPECT_EQ(Item(fe, &Iwsfev1::ObservationCode), "10154");

  const std::string date = DayInArgentina(-20);
  AddCreditInvoiceNote(fe);
  ASSERT_EQ(fe->AddOptional("22", "N"), S_OK);  // the note does not cancel its invoice
  ASSERT_EQ(fe->AddAssociatedVoucherDetail(201, 1, 7, 30500010912.0, date), S_OK);
  ASSERT_EQ(fe->Authorize(1, 203, &ok), S_OK);
  EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), "A") << Item(fe, &Iwsfev1::ObservationText);
  EXPECT_NE(Text(fe, &Iwsfev1::RequestXml)
                .find("<CbteAsoc><Tipo>201</Tipo><PtoVta>1</PtoVta><Nro>7</Nro><Cuit>"
                      "30500010912</Cuit><CbteFch>" +
                      date + "</CbteFch></CbteAsoc>"),
            std::string::npos);

  // What cannot be an issuer or a date is refused before anything is sent;
  // 0 and "" leave them out.
  AddCreditInvoiceNote(fe);
  EXPECT_TRUE(Failed(fe->AddAssociatedVoucherDetail(201, 1, 7, -1, date)));
  EXPECT_TRUE(Failed(fe->AddAssociatedVoucherDetail(201, 1, 7, 123456789012.0, date)));
  EXPECT_TRUE(Failed(fe->AddAssociatedVoucherDetail(201, 1, 7, 30500010912.0, "2026-12-01")));
  ASSERT_EQ(fe->AddAssociatedVoucherDetail(1, 1, 6, 0, ""), S_OK);
  ASSERT_EQ(fe->Authorize(1, 3, &ok), S_OK);
  EXPECT_NE(Text(fe, &Iwsfev1::RequestXml)
                .find("<CbtesAsoc><CbteAsoc><Tipo>1</Tipo><PtoVta>1</PtoVta><Nro>6</Nro>"
                      "</CbteAsoc></CbtesAsoc>"),
            std::string::npos);
  fe->ResetInvoice();
  EXPECT_TRUE(Failed(fe->AddAssociatedVoucherDetail(201, 1, 7, 0, "")));
  fe->Release();
}

}  // namespace
}  // namespace e2e
