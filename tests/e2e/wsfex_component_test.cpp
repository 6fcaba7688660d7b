// Cowsfex, the real component, against the sandbox's WSFEXv1 over HTTPS:
// export vouchers assembled, authorised, numbered and looked up; refusals
// as answers; a lost answer settled by the same request Id; the parameter
// tables diag reads.
#include <algorithm>
#include <string>
#include <vector>

#include "component/api/iwsfex.h"
#include "tests/e2e/component_fixture.h"

namespace e2e {
namespace {

// Drives the export invoicing component through its interface, with a sandbox of its own in each
// test. Ready logs in and hands over a component holding CUIT, address and ticket; a test then
// assembles an invoice (AddInvoice first, items and the rest after it), calls Authorize and reads
// the outcome through getters. Two results count: the HRESULT says whether the call could be
// carried out, the ok flag whether the service agreed, so a refusal is S_OK with ok false and an
// error code. Getters read what the last call left, so they must follow it directly.
class WsfexTest : public ComponentTest {
 protected:
  // A Cowsfex with the ticket Cowsaa got for "wsfex".
  Iwsfex* Ready(const Sandbox& sandbox) {
    // Checks here are EXPECT, since ASSERT returns without a value and would not compile in a
    // function that returns a pointer.
    Iwsaa* aa = Make<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(aa->Login(pki() + "/certificado.crt", pki() + "/clave.key", "wsfex",
                        sandbox.WsaaUrl(), &ok),
              S_OK);
    std::string token, sign, why;
    aa->Token(&token);
    aa->Sign(&sign);
    aa->ErrorDescription(&why);
    EXPECT_TRUE(ok) << why;
    aa->Release();
    // The caller owns the returned component and must Release it.
    Iwsfex* fx = Make<Iwsfex>(CLSID_Cowsfex, IID_Iwsfex);
    fx->Cuit(20111111112.0);
    fx->ServiceUrl(sandbox.WsfexUrl());
    fx->Ticket(token, sign);
    return fx;
  }

  // Goods to Brazil: 10 × 12.50 and a shipping permit.
  static void Goods(Iwsfex* fx, double id, double number) {
    // A failed ASSERT leaves only this helper, and the calling test carries on. The total of 125
    // has to match the single item, 10 × 12.50.
    ASSERT_EQ(fx->AddInvoice(id, 19, 3, number, TodayInArgentina(), 1, "S", 203,
                             "Importadora Sul Ltda", 50000000016.0, "Rua 1, Porto Alegre", "",
                             "DOL", 1180.5, "", "", 125, "", "Transferencia", "FOB", "", 1, ""),
              S_OK);
    ASSERT_EQ(fx->AddItem("A1", "Lana", 10, 1, 12.5, 0, 125), S_OK);
    ASSERT_EQ(fx->AddPermit("26001EC01000123A", 203), S_OK);
  }

  // Takes any string getter by member pointer. Its HRESULT is dropped, so a getter that writes
  // nothing reads as an empty string.
  static std::string Text(Iwsfex* fx, HRESULT (Iwsfex::*op)(std::string*)) {
    std::string s;
    (fx->*op)(&s);
    return s;
  }
  static std::string Field(Iwsfex* fx, const std::string& name) {
    std::string s;
    fx->QueriedField(name, &s);
    return s;
  }
  static int32_t Code(Iwsfex* fx) {
    // Starts at -1, so a getter that writes nothing is not mistaken for code 0.
    int32_t c = -1;
    fx->ErrorCode(&c);
    return c;
  }
};

TEST_F(WsfexTest, AuthorisesNumbersAndLooksUpExports) {
  auto sandbox = Start();
  Iwsfex* fx = Ready(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // Starts at -1 so that the 0 expected from a new sandbox must have been written by LastIdValue.
  double value = -1;
  ASSERT_EQ(fx->LastId(&ok), S_OK);
  ASSERT_TRUE(ok) << Text(fx, &Iwsfex::ErrorDescription);
  fx->LastIdValue(&value);
  EXPECT_EQ(value, 0);

  Goods(fx, 1, 1);
  ASSERT_EQ(fx->Authorize(&ok), S_OK) << Text(fx, &Iwsfex::ErrorDescription) << sandbox->Log();
  ASSERT_TRUE(ok) << Text(fx, &Iwsfex::ErrorDescription);
  // Kept until the lookup further down, which must return this grant after two more vouchers have
  // been authorised.
  const std::string cae = Text(fx, &Iwsfex::Cae);
  EXPECT_EQ(cae.size(), 14u);
  EXPECT_EQ(Text(fx, &Iwsfex::CaeResult), "A");
  EXPECT_EQ(Text(fx, &Iwsfex::CaeDue).size(), 8u);
  EXPECT_EQ(Text(fx, &Iwsfex::VoucherDate), TodayInArgentina());
  const std::string request = Text(fx, &Iwsfex::RequestXml);
  // The request text open to callers has its token masked.
  EXPECT_NE(request.find("<Token>***</Token>"), std::string::npos) << request;
  EXPECT_NE(request.find("<Pro_precio_uni>12.5</Pro_precio_uni>"), std::string::npos) << request;

  // Services, paid later, a third of a unit at six decimals.
  fx->ResetInvoice();
  ASSERT_EQ(fx->AddInvoice(2, 19, 3, 2, TodayInArgentina(), 2, "", 203, "Cliente", 50000000016.0,
                           "", "", "DOL", 1180.5, "", "", 1, "", "", "", "", 2, DayInArgentina(30)),
            S_OK);
  // 3 × 0.333333 is 0.999999, which the service has to accept against a total of 1.
  ASSERT_EQ(fx->AddItem("S1", "Consultoria", 3, 7, 0.333333, 0, 1), S_OK);
  ASSERT_EQ(fx->Authorize(&ok), S_OK) << Text(fx, &Iwsfex::ErrorDescription);
  EXPECT_TRUE(ok) << Text(fx, &Iwsfex::ErrorDescription);

  // A credit note naming the goods invoice.
  fx->ResetInvoice();
  // Request ids run on across voucher types, so this is 3, while type 21 has its own numbering and
  // starts at 1.
  ASSERT_EQ(
      fx->AddInvoice(3, 21, 3, 1, TodayInArgentina(), 1, "", 203, "Importadora Sul Ltda",
                     50000000016.0, "", "", "DOL", 1180.5, "", "", 12.5, "", "", "", "", 1, ""),
      S_OK);
  ASSERT_EQ(fx->AddItem("A1", "Lana", 1, 1, 12.5, 0, 12.5), S_OK);
  ASSERT_EQ(fx->AddAssociatedVoucher(19, 3, 1, 20111111112.0), S_OK);
  ASSERT_EQ(fx->Authorize(&ok), S_OK) << Text(fx, &Iwsfex::ErrorDescription);
  EXPECT_TRUE(ok) << Text(fx, &Iwsfex::ErrorDescription);

  // Point of sale comes first here and type second, the reverse of AddInvoice and Query. The
  // answer is 2 because the credit note does not count towards type 19.
  ASSERT_EQ(fx->LastNumber(3, 19, &ok), S_OK);
  ASSERT_TRUE(ok);
  fx->LastNumberValue(&value);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(fx->LastId(&ok), S_OK);
  fx->LastIdValue(&value);
  EXPECT_EQ(value, 3);

  ASSERT_EQ(fx->Query(19, 3, 1, &ok), S_OK);
  ASSERT_TRUE(ok) << Text(fx, &Iwsfex::ErrorDescription);
  EXPECT_EQ(Field(fx, "Cae"), cae);
  EXPECT_EQ(Field(fx, "Imp_total"), "125.00");
  EXPECT_EQ(Field(fx, "Items/Item[1]/Pro_total_item"), "125.00");
  EXPECT_EQ(Field(fx, "Permisos/Permiso[1]/Id_permiso"), "26001EC01000123A");
  // Number 9 was never authorised: the query itself succeeds and the absence comes back as a
  // refusal.
  ASSERT_EQ(fx->Query(19, 3, 9, &ok), S_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Code(fx), 602);
  fx->Release();
}

TEST_F(WsfexTest, RefusalsAreAnswersAndAssemblyIsChecked) {
  auto sandbox = Start();
  Iwsfex* fx = Ready(*sandbox);
  VARIANT_BOOL ok = VARIANT_TRUE;
  // The first case skips number 1, the next one due. The second uses number 1, still free after
  // that refusal, but its total of 125.01 disagrees with the items' 125.
  struct Case {
    double number, total;
    int32_t code;
  } cases[] = {{2, 125, 10016}, {1, 125.01, 1560}};
  double id = 0;
  for (const Case& c : cases) {
    fx->ResetInvoice();
    ASSERT_EQ(fx->AddInvoice(++id, 19, 3, c.number, TodayInArgentina(), 1, "N", 203, "Cliente",
                             50000000016.0, "", "", "DOL", 1180.5, "", "", c.total, "", "", "", "",
                             1, ""),
              S_OK);
    ASSERT_EQ(fx->AddItem("A1", "Lana", 10, 1, 12.5, 0, 125), S_OK);
    // Set to true before the call so that the false checked below must come from Authorize.
    ok = VARIANT_TRUE;
    ASSERT_EQ(fx->Authorize(&ok), S_OK) << Text(fx, &Iwsfex::ErrorDescription);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Code(fx), c.code);
    EXPECT_FALSE(Text(fx, &Iwsfex::ErrorDescription).empty());
    EXPECT_EQ(Text(fx, &Iwsfex::Cae), "");
  }
  fx->ResetInvoice();
  // After a reset there is no invoice to add to or send, so both calls fail.
  EXPECT_EQ(fx->AddItem("A1", "Lana", 1, 1, 1, 0, 1), E_FAIL);
  EXPECT_EQ(fx->Authorize(&ok), E_FAIL);
  // The id travels as a double, so zero here and the fraction 1.5 below must be turned down as
  // arguments.
  EXPECT_EQ(fx->AddInvoice(0, 19, 3, 1, "", 1, "N", 203, "", 50000000016.0, "", "", "DOL", 1, "",
                           "", 1, "", "", "", "", 1, ""),
            E_INVALIDARG);
  EXPECT_EQ(fx->AddInvoice(1.5, 19, 3, 1, "", 1, "N", 203, "", 50000000016.0, "", "", "DOL", 1, "",
                           "", 1, "", "", "", "", 1, ""),
            E_INVALIDARG);

  // A WSFEv1 ticket is not WSFEXv1's, and no ticket at all is a failure.
  Iwsfev1* fe = LoggedIn(*sandbox);
  fe->Release();
  Iwsaa* aa = Make<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa);
  ASSERT_EQ(
      aa->Login(pki() + "/certificado.crt", pki() + "/clave.key", "wsfe", sandbox->WsaaUrl(), &ok),
      S_OK);
  std::string token, sign;
  aa->Token(&token);
  aa->Sign(&sign);
  aa->Release();
  Iwsfex* bare = Make<Iwsfex>(CLSID_Cowsfex, IID_Iwsfex);
  bare->ServiceUrl(sandbox->WsfexUrl());
  bare->Cuit(20111111112.0);
  // Address and CUIT are set, so the ticket is all that is lacking. With the other service's
  // ticket the call below does get an answer, a refusal with code 600.
  EXPECT_EQ(bare->LastId(&ok), E_FAIL);
  bare->Ticket(token, sign);
  ok = VARIANT_TRUE;
  ASSERT_EQ(bare->LastId(&ok), S_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Code(bare), 600);
  bare->Release();
  fx->Release();
}

TEST_F(WsfexTest, ALostAnswerIsSettledByTheSameId) {
  auto sandbox = Start({"FEXAuthorize:1:lose-answer"});
  Iwsfex* fx = Ready(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // Assembled once and not reset between the two Authorize calls, so both carry id 1.
  Goods(fx, 1, 1);
  EXPECT_NE(fx->Authorize(&ok), S_OK);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Text(fx, &Iwsfex::ErrorDescription).empty());
  // AFIP granted it all the same; the same request gets that grant back.
  ASSERT_EQ(fx->Authorize(&ok), S_OK) << Text(fx, &Iwsfex::ErrorDescription);
  ASSERT_TRUE(ok);
  const std::string cae = Text(fx, &Iwsfex::Cae);
  ASSERT_EQ(fx->Query(19, 3, 1, &ok), S_OK);
  EXPECT_EQ(Field(fx, "Cae"), cae);
  ASSERT_EQ(fx->LastNumber(3, 19, &ok), S_OK);
  double last = 0;
  fx->LastNumberValue(&last);
  // Still 1: the repeat did not create a second voucher.
  EXPECT_EQ(last, 1);
  // Both requests reached the sandbox, so the grant came from the service and not from something
  // the component remembered.
  EXPECT_EQ(sandbox->Calls("FEXAuthorize"), 2);
  fx->Release();
}

TEST_F(WsfexTest, ReadsTheParameterTablesAndTheServiceState) {
  SandboxOptions o;
  o.extra = {"--pto-vta", "3:fex", "--pto-vta", "4:fex:blocked"};
  auto sandbox = StartWith(o);
  Iwsfex* fx = Ready(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // Loads the table anew on each call, then collects one field from every row in the order
  // received.
  auto column = [&](const std::string& table, const std::string& name) {
    std::vector<std::string> values;
    EXPECT_EQ(fx->Parameters(table, &ok), S_OK) << Text(fx, &Iwsfex::ErrorDescription);
    EXPECT_TRUE(ok) << table << ": " << Text(fx, &Iwsfex::ErrorDescription);
    int32_t n = 0;
    fx->ParameterCount(&n);
    for (int32_t i = 0; i < n; ++i) {
      std::string v;
      fx->ParameterField(i, name, &v);
      values.push_back(v);
    }
    return values;
  };
  EXPECT_EQ(column("PtoVenta", "Pve_Nro"), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(column("PtoVenta", "Pve_Bloqueado"), (std::vector<std::string>{"N", "S"}));
  auto has = [](const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  // The country, tax id, currency and unit looked for here are ones the invoices in the tests
  // above use.
  EXPECT_TRUE(has(column("DST_pais", "DST_Codigo"), "203"));
  EXPECT_TRUE(has(column("DST_CUIT", "DST_CUIT"), "50000000016"));
  EXPECT_TRUE(has(column("MON", "Mon_Id"), "DOL"));
  EXPECT_TRUE(has(column("UMed", "Umed_Id"), "7"));
  std::string v;
  // Rows belong to the table loaded last, here UMed, and an index past its end is an argument
  // error.
  EXPECT_EQ(fx->ParameterField(99, "Umed_Id", &v), E_INVALIDARG);
  EXPECT_EQ(fx->Parameters("Dummy", &ok), E_INVALIDARG);

  Iwsfex* bare = Make<Iwsfex>(CLSID_Cowsfex, IID_Iwsfex);
  bare->ServiceUrl(sandbox->WsfexUrl());
  // This component has only an address: the service state must be readable without CUIT or ticket.
  ASSERT_EQ(bare->ServiceStatus(&ok), S_OK) << Text(bare, &Iwsfex::ErrorDescription);
  EXPECT_TRUE(ok);
  bare->Release();
  fx->Release();
}

}  // namespace
}  // namespace e2e
