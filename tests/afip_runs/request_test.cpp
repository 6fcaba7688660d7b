// What one voucher's rows become on the component: the header's amounts,
// the VAT amounts, the other taxes and the associated vouchers, exactly as
// AFIP is to receive them.
#include "tests/afip_runs/harness.h"

namespace {

struct RequestCase {
  const char* name;
  Tables tables;
  int tipo;
  // Calls from AddInvoice up to (not including) Authorize.
  std::vector<std::string> request;
};

std::ostream& operator<<(std::ostream& os, const RequestCase& c) { return os << c.name; }

// Net 100 at 21 %, exempt 50, non-taxed 10.
Tables MixedRows(int tipo, const std::string& extra = "") {
  return Tables()
      .E(tipo, 3, 15, 100, 21, extra)
      .E(tipo, 3, 15, 50, 0, extra)
      .E(tipo, 3, 15, 10, -1, extra);
}

const std::string kTotal181004 = "\"total\": 181.004";

std::vector<RequestCase> Cases() {
  return {
      {"ComputedTotal", MixedRows(1), 1, {Invoice(15, "181, 10, 100, 50"), "AddVat(5, 100, 21)"}},
      {"OutsideVatTypeSendsRateZeroAsNet",
       Tables().E(11, 3, 15, 50, 0).E(11, 3, 15, 10, -1),
       11,
       {Invoice(15, "50, 0, 50, 0")}},
      {"GivenTotalUnrounded",
       MixedRows(1, kTotal181004),
       1,
       {Invoice(15, "181.004, 10, 100, 50"), "AddVat(5, 100, 21)"}},
      {"EveryKnownRate",
       Tables()
           .E(1, 3, 15, 100, 21)
           .E(1, 3, 15, 100, 10.50)
           .E(1, 3, 15, 100, 27)
           .E(1, 3, 15, 100, 5)
           .E(1, 3, 15, 100, 2.5),
       1,
       {Invoice(15, "566, 0, 500, 0"), "AddVat(5, 100, 21)", "AddVat(4, 100, 10.5)",
        "AddVat(6, 100, 27)", "AddVat(8, 100, 5)", "AddVat(9, 100, 2.5)"}},
      // 10.125 and 0.125 are exact in binary: only rounding away from zero
      // gives 10.13 and -0.13. Equal exempt amounts count once.
      {"HalvesAwayFromZero",
       Tables().E(1, 3, 15, 10.125, 21).E(1, 3, 15, -0.125, 0).E(1, 3, 15, -0.125, 0),
       1,
       {Invoice(15, "12.13, 0, 10.13, -0.13"), "AddVat(5, 10.13, 2.13)"}},
      // The tax amount comes from the unrounded base (3.50014), and the
      // computed total adds it as sent.
      {"TaxRowBaseRoundedRateNot",
       Tables().E(1, 3, 15, 100, 21).Tr(1, 3, 15, 7, 100.004, 3.5, "Percepcion IIBB"),
       1,
       {Invoice(15, "124.5, 0, 100, 0"), "AddVat(5, 100, 21)",
        "AddTax(7, \"Percepcion IIBB\", 100, 3.5, 3.5)"}},
      // Each part to the cent, then their sum: 7.50 + 1.58, where rounding
      // 7.50 + 1.575 gave 9.07, which AFIP refuses.
      {"HalfCentVatAddsUp",
       Tables().E(1, 3, 15, 7.5, 21),
       1,
       {Invoice(15, "9.08, 0, 7.5, 0"), "AddVat(5, 7.5, 1.58)"}},
      {"HalfCentVatOfTwoRatesAddsUp",
       Tables().E(1, 3, 15, 100, 21).E(1, 3, 15, 15, 10.5),
       1,
       {Invoice(15, "137.58, 0, 115, 0"), "AddVat(5, 100, 21)", "AddVat(4, 15, 1.58)"}},
      {"AssociatedVouchers",
       Tables().E(3, 3, 15, 100, 21).Ca(3, 3, 15, 1, 3, 14).Ca(3, 3, 15, 1, 3, 12),
       3,
       {Invoice(15, "121, 0, 100, 0"), "AddVat(5, 100, 21)", "AddAssociatedVoucher(1, 3, 14)",
        "AddAssociatedVoucher(1, 3, 12)"}},
      // Rows of other vouchers in fact_tr and fact_ca are never sent.
      {"OtherVouchersRowsLeftOut",
       Tables().E(1, 3, 15, 100, 21).Tr(1, 3, 16, 7, 100, 3.5, "Otra").Ca(1, 4, 15, 1, 4, 14),
       1,
       {Invoice(15, "121, 0, 100, 0"), "AddVat(5, 100, 21)"}},
  };
}

class RequestTest : public VandrelRun, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, SendsTheVoucherExactly) {
  const RequestCase& c = GetParam();
  MakeTables(c.tables);
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  std::string authorize = "Authorize(3, " + std::to_string(c.tipo) + ")";  // point of sale first
  EXPECT_EQ(o.calls, Calls({LoginCalls(),
                            {"ResetInvoice()"},
                            c.request,
                            {authorize, "ItemResult(0)", "ItemCae(0)", "ItemCaeDue(0)"}}));
  EXPECT_EQ(o.console,
            std::vector<std::string>{"Felicitaciones: CAE 12345678901234 VTO: 20261225"});
  for (const std::string& row : o.vouchers) EXPECT_EQ(row, "15|12345678901234|20261225|");
}

INSTANTIATE_TEST_SUITE_P(Vouchers, RequestTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A rate AFIP does not know ends the run before anything of the voucher
// reaches the component; the message rounds it halves to even.
struct BadRateCase {
  const char* name;
  double rate;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const BadRateCase& c) { return os << c.name; }

class BadRateTest : public VandrelRun, public ::testing::WithParamInterface<BadRateCase> {};

TEST_P(BadRateTest, EndsTheRunBeforeSending) {
  MakeTables(Tables().E(1, 3, 15, 100, 21).E(1, 3, 15, 100, GetParam().rate));
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  EXPECT_EQ(o.console, std::vector<std::string>{GetParam().message});
  EXPECT_EQ(After(o.calls, LoginCalls().back()), std::vector<std::string>{});
  for (const std::string& row : o.vouchers)
    EXPECT_EQ(row, std::string("15|||") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BadRateTest,
    ::testing::Values(BadRateCase{"Rate1049", 10.49, "alicuota de iva no permitido: 10"},
                      BadRateCase{"Rate125", 12.5, "alicuota de iva no permitido: 12"},
                      BadRateCase{"Rate135", 13.5, "alicuota de iva no permitido: 14"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
