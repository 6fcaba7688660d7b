// AFIP's refusals turned into the message the shop acts on, written into
// the refused voucher's rows; a 10016 is diagnosed against the last number
// AFIP authorised.
#include "tests/afip_runs/harness.h"

namespace {

const char kDateMessage[] = "La fecha no es correcta. Actualice el dato FACT_E.FECHA";

std::string NumberMessage(int expected) {
  return "El nro no se corresponden con lo esperado por la AFIP. Proximo "
         "comprobante esperado:" +
         std::to_string(expected) + "\r\nActualice el dato FACT_E.NRO con dicho valor.";
}

struct RejectionCase {
  const char* name;
  int nro;
  std::string script;
  std::vector<std::string> after_authorize;
  std::string message;
};

std::ostream& operator<<(std::ostream& os, const RejectionCase& c) { return os << c.name; }

const std::vector<std::string> kRefusedDiagnosis = {"ErrorCode()", "LastAuthorized(3, 1)",
                                                    "LastAuthorizedNumber()"};
const std::vector<std::string> kObservedDiagnosis = {
    "ItemResult(0)", "ObservationCode(0)", "LastAuthorized(3, 1)", "LastAuthorizedNumber()"};

std::vector<RejectionCase> Cases() {
  return {
      {"RefusedNumberFollowsOnSoDate", 42,
       "Authorize false\nErrorCode 10016\nLastAuthorizedNumber 41\n", kRefusedDiagnosis,
       kDateMessage},
      {"RefusedNumberAhead", 43, "Authorize false\nErrorCode 10016\nLastAuthorizedNumber 41\n",
       kRefusedDiagnosis, NumberMessage(42)},
      {"RefusedFirstOfPointOfSale", 5, "Authorize false\nErrorCode 10016\nLastAuthorizedNumber 0\n",
       kRefusedDiagnosis, NumberMessage(1)},
      {"ObservedNumberAhead", 43, "ItemResult R\nObservationCode 10016\nLastAuthorizedNumber 41\n",
       kObservedDiagnosis, NumberMessage(42)},
      {"ObservedDate", 42, "ItemResult R\nObservationCode 10016\nLastAuthorizedNumber 41\n",
       kObservedDiagnosis, kDateMessage},
      {"LastAuthorizedRefused",
       43,
       "Authorize false\nErrorCode 10016\nLastAuthorized false\n"
       "ErrorDescription Punto de venta no habilitado\n",
       {"ErrorCode()", "LastAuthorized(3, 1)", "ErrorDescription()", "ErrorCode()"},
       "Punto de venta no habilitado"},
      {"RefusedOtherCode",
       43,
       "Authorize false\nErrorCode 10015\nErrorDescription Fecha fuera de rango\n",
       {"ErrorCode()", "ErrorDescription()"},
       "Fecha fuera de rango"},
      {"ObservedOtherCode",
       43,
       "ItemResult R\nObservationCode 10048\nObservationText Campo DocNro invalido\n",
       {"ItemResult(0)", "ObservationCode(0)", "ObservationText(0)"},
       "Campo DocNro invalido"},
      // Only an exact "A" approves.
      {"ResultComparedExactly",
       43,
       "ItemResult a\nObservationCode 10048\nObservationText Observado\n",
       {"ItemResult(0)", "ObservationCode(0)", "ObservationText(0)"},
       "Observado"},
      {"ObservationCodeComparedExactly",
       43,
       "ItemResult R\nObservationCode 10016 \nObservationText Numero\n",
       {"ItemResult(0)", "ObservationCode(0)", "ObservationText(0)"},
       "Numero"},
  };
}

class RejectionTest : public VandrelRun, public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(RejectionTest, EndsTheRunWithTheDiagnosis) {
  const RejectionCase& c = GetParam();
  MakeTables(Tables().E(1, 3, c.nro, 100, 21).E(1, 3, c.nro, 10, 0).E(1, 3, 99, 5, 21));
  Script(c.script);
  Outcome o = Vandrel({"aut", "-cuit", kIssuer});

  EXPECT_EQ(After(o.calls, "Authorize(3, 1)"), c.after_authorize);
  EXPECT_EQ(Joined(o.console), c.message);
  std::string refused = std::to_string(c.nro) + "|||" + c.message;
  // The voucher after it was never sent: its rows say where the run ended.
  EXPECT_EQ(o.vouchers,
            (std::vector<std::string>{refused, refused, "99|||" + EndedAt(3, c.nro, c.message)}));
}

INSTANTIATE_TEST_SUITE_P(Answers, RejectionTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
