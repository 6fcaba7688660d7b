#include "commands/afip_runs/in_flight.h"

#include <string>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

const char kServerSilent[] =
    "El servidor no ha respondido a la solicitud. Por favor, verifique si el "
    "CAE se obtuvo antes de seguir facturando.";

const char kNotReached[] =
    "La solicitud no llego a la AFIP: el comprobante no fue autorizado y "
    "puede enviarse de nuevo.";

// True when settled; false when AFIP could not tell. A number AFIP holds
// for another sale cannot be told apart from a mix-up, so it is not
// settled either.
bool LookUp(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
            OutcomeReporter& reporter) {
  if (wsfe.QueryVoucher(v.tipo, v.pos, v.nro)) {
    if (!RecordDifferences(wsfe, sale).empty()) return false;
    std::string cae = wsfe.QueriedCae();
    std::string due = wsfe.QueriedCaeDue();
    reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, sale);
    return true;
  }
  if (wsfe.ErrorCode() == afip::kNoneFound) throw ENoAnswer(v.tipo, v.pos, v.nro, kNotReached);
  return false;
}

}  // namespace

void RecoverInFlight(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                     OutcomeReporter& reporter) {
  bool settled = false;
  try {
    settled = LookUp(wsfe, voucher, sale, reporter);
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
    // Whatever went wrong, the user must check: the cause would only
    // suggest that nothing reached AFIP.
  }
  if (!settled) throw ENoAnswer(voucher.tipo, voucher.pos, voucher.nro, kServerSilent);
}

double LastReached(Wsfev1Proxy& wsfe, const VoucherKey& head) {
  try {
    if (wsfe.LastAuthorized(head.pos, head.tipo)) return wsfe.LastAuthorizedNumber();
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
    // As for one voucher: AFIP could not tell.
  }
  throw ENoAnswer(head.tipo, head.pos, head.nro, kServerSilent);
}

void RecoverReached(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                    OutcomeReporter& reporter) {
  bool settled = false;
  try {
    // AFIP's last number is past this one: not finding it is no word that
    // it can be sent again.
    if (wsfe.QueryVoucher(voucher.tipo, voucher.pos, voucher.nro) &&
        RecordDifferences(wsfe, sale).empty()) {
      std::string cae = wsfe.QueriedCae();
      std::string due = wsfe.QueriedCaeDue();
      reporter.ReportCae(voucher.tipo, voucher.pos, voucher.nro, cae, due, sale);
      settled = true;
    }
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
  }
  if (!settled) throw ENoAnswer(voucher.tipo, voucher.pos, voucher.nro, kServerSilent);
}

void NotReached(const VoucherKey& voucher) {
  throw ENoAnswer(voucher.tipo, voucher.pos, voucher.nro, kNotReached);
}

}  // namespace vandrel::afip_runs
