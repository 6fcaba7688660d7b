#include "commands/afip_runs/rejection.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "run/afip_error.h"

namespace {

const int32_t kNumberOrDateCode = 10016;

const char kDateMessage[] = "La fecha no es correcta. Actualice el dato FACT_E.FECHA";

// AFIP takes products dated up to 5 days either side of today, services
// (concepto 2 or 3) up to 10. Products keep the message the shop has always
// seen; services are told their own window, so that the date is not
// corrected by the products' rule.
std::string DateMessage(const SaleRecord& sale) {
  if (sale.concept != 2 && sale.concept != 3) return kDateMessage;
  return std::string(kDateMessage) +
         "\r\nPara servicios (concepto 2 o 3) la AFIP acepta una fecha de "
         "hasta 10 dias antes o despues de hoy, y no anterior a la del ultimo "
         "comprobante autorizado.";
}

std::string NumberMessage(double last_authorized) {
  // Formatted from the double so that no answer of the component, however
  // odd, can overflow an integer conversion.
  char text[256];
  std::snprintf(text, sizeof text,
                "El nro no se corresponden con lo esperado por la AFIP. "
                "Proximo comprobante esperado:%.0f\r\nActualice el dato "
                "FACT_E.NRO con dicho valor.",
                std::trunc(last_authorized) + 1);
  return text;
}

// A number AFIP already holds: true, with the CAE recorded, when AFIP's
// record is this sale.
bool RecordedAtAfip(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                    OutcomeReporter& reporter) {
  if (!wsfe.QueryVoucher(v.tipo, v.pos, v.nro) || !RecordDifferences(wsfe, sale).empty())
    return false;
  std::string cae = wsfe.QueriedCae();
  std::string due = wsfe.QueriedCaeDue();
  reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, sale);
  return true;
}

// An observation's code as the result file tells it; 0 when it is no
// number.
int32_t ObservationNumber(const std::string& code) {
  int32_t n = 0;
  for (char c : code) {
    if (c < '0' || c > '9' || n > 99999999) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void DiagnoseNumberOrDate(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                          OutcomeReporter& reporter) {
  if (!wsfe.LastAuthorized(v.pos, v.tipo)) RaiseRefusal(wsfe, v);
  double last = wsfe.LastAuthorizedNumber();
  // Both messages tell AFIP's refusal, whose code they keep.
  if (v.nro == last + 1)
    throw EAfipError(v.tipo, v.pos, v.nro, DateMessage(sale), kNumberOrDateCode);
  if (v.nro <= last && RecordedAtAfip(wsfe, v, sale, reporter)) return;
  throw EAfipError(v.tipo, v.pos, v.nro, NumberMessage(last), kNumberOrDateCode);
}

void RejectRefused(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                   OutcomeReporter& reporter) {
  const int32_t code = wsfe.ErrorCode();
  if (code == kNumberOrDateCode) return DiagnoseNumberOrDate(wsfe, v, sale, reporter);
  throw EAfipError(v.tipo, v.pos, v.nro, wsfe.ErrorDescription(), code);
}

void RejectObserved(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                    OutcomeReporter& reporter, int32_t item) {
  const std::string code = wsfe.ObservationCode(item);
  if (code == std::to_string(kNumberOrDateCode))
    return DiagnoseNumberOrDate(wsfe, v, sale, reporter);
  throw EAfipError(v.tipo, v.pos, v.nro, wsfe.ObservationText(item), ObservationNumber(code));
}
