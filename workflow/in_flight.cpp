#include "workflow/in_flight.h"

#include <string>

#include "frontend/afip_error.h"
#include "frontend/report.h"

namespace {

// AFIP's "no data for these parameters": the voucher never got there.
const int32_t kNotFoundCode = 602;

const char kServerSilent[] =
    "El servidor no ha respondido a la solicitud. Por favor, verifique si el "
    "CAE se obtuvo antes de seguir facturando.";

// True when settled; false when AFIP could not tell.
bool LookUp(Wsfev1Proxy& wsfe, const VoucherKey& v) {
  if (wsfe.QueryVoucher(v.tipo, v.pos, v.nro)) {
    std::string cae = wsfe.QueriedCae();
    std::string due = wsfe.QueriedCaeDue();
    ReportCae(v.tipo, v.pos, v.nro, cae, due);
    return true;
  }
  return wsfe.ErrorCode() == kNotFoundCode;
}

}  // namespace

void RecoverInFlight(Wsfev1Proxy& wsfe, const VoucherKey& voucher) {
  bool settled = false;
  try {
    settled = LookUp(wsfe, voucher);
  } catch (const Exception&) {
    // Whatever went wrong, the user must check: the cause would only
    // suggest that nothing reached AFIP.
  }
  if (!settled)
    throw EAfipError(voucher.tipo, voucher.pos, voucher.nro, kServerSilent);
}
