#include "commands/afip_runs/rejection.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "afip/facts.h"
#include "commands/afip_runs/afip_record.h"
#include "run/afip_error.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

const char kDateMessage[] = "La fecha no es correcta. Actualice el dato FACT_E.FECHA";

namespace {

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

// dd/mm/yyyy of a date that starts yyyymmdd; as it is when it does not.
std::string DayText(const std::string& yyyymmdd) {
  if (yyyymmdd.size() < 8) return yyyymmdd;
  return yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(0, 4);
}

// A number AFIP already holds: true, with the CAE recorded, when AFIP's
// record is this sale; false when AFIP does not find it. Another sale
// under the number is an EAfipError that names it: renumbering advice
// alone would leave that CAE in no table.
bool RecordedAtAfip(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                    OutcomeReporter& reporter) {
  if (!wsfe.QueryVoucher(v.tipo, v.pos, v.nro)) return false;
  SaleRecord afip;
  std::string differences = RecordDifferences(wsfe, sale, &afip);
  std::string cae = wsfe.QueriedCae();
  if (!differences.empty())
    throw EAfipError(v.tipo, v.pos, v.nro,
                     TakenNumberMessage(v.nro, cae, afip.total, afip.date, "", differences),
                     afip::kNumberOrDate);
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

std::string TakenNumberMessage(int32_t nro, const std::string& cae, double total,
                               const std::string& day, const std::string& where,
                               const std::string& differences) {
  char amount[64];
  std::snprintf(amount, sizeof amount, "%.2f", total);
  return "La AFIP ya autorizo el nro " + std::to_string(nro) + " con el CAE " + cae + " por $" +
         amount + " el " + DayText(day) +
         // The journal's line is this shop's own sale; AFIP's record may
         // be another program's.
         (where.empty() ? " para otra venta" : " (" + where + "); las filas cambiaron despues") +
         (differences.empty() ? "" : " (" + differences + ")") +
         ". Restaure la venta en FACT_E tal como se autorizo, o emita una nota de credito por "
         "ella y cargue esta venta con otro nro.";
}

void DiagnoseNumberAgainst(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                           OutcomeReporter& reporter, double last) {
  // Each message tells AFIP's refusal, whose code it keeps.
  if (v.nro == last + 1)
    throw EAfipError(v.tipo, v.pos, v.nro, DateMessage(sale), afip::kNumberOrDate);
  if (v.nro <= last && RecordedAtAfip(wsfe, v, sale, reporter)) return;
  throw EAfipError(v.tipo, v.pos, v.nro, NumberMessage(last), afip::kNumberOrDate);
}

void DiagnoseNumberOrDate(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                          OutcomeReporter& reporter) {
  if (!wsfe.LastAuthorized(v.pos, v.tipo)) RaiseRefusal(wsfe, v);
  DiagnoseNumberAgainst(wsfe, v, sale, reporter, wsfe.LastAuthorizedNumber());
}

void RejectRefused(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                   OutcomeReporter& reporter) {
  const int32_t code = wsfe.ErrorCode();
  if (code == afip::kNumberOrDate) return DiagnoseNumberOrDate(wsfe, v, sale, reporter);
  throw EAfipError(v.tipo, v.pos, v.nro, wsfe.ErrorDescription(), code);
}

void RejectObserved(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                    OutcomeReporter& reporter, int32_t item) {
  const std::string code = wsfe.ObservationCode(item);
  if (code == std::to_string(afip::kNumberOrDate))
    return DiagnoseNumberOrDate(wsfe, v, sale, reporter);
  throw EAfipError(v.tipo, v.pos, v.nro, wsfe.ObservationText(item), ObservationNumber(code));
}

void RejectDetail(const RefusedDetail& detail, Wsfev1Proxy& wsfe, const VoucherKey& v,
                  const SaleRecord& sale, OutcomeReporter& reporter) {
  if (detail.code != std::to_string(afip::kNumberOrDate))
    throw EAfipError(v.tipo, v.pos, v.nro, detail.text, ObservationNumber(detail.code));
  DiagnoseNumberAgainst(wsfe, v, sale, reporter, detail.last_before);
}

}  // namespace vandrel::afip_runs
