// A request whose answer never arrived may still have been authorised at
// AFIP. Asking AFIP settles it: its CAE is recorded as if approved when
// AFIP's record is this sale; a voucher AFIP never saw ends the run with a
// word that it can be sent again (the following vouchers are not sent into
// the gap it leaves); and when AFIP cannot tell, the shop is told to check
// before invoicing on, so that a voucher is neither invoiced twice nor its
// CAE lost.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_IN_FLIGHT_H_
#define VANDREL_COMMANDS_AFIP_RUNS_IN_FLIGHT_H_

#include "component/proxy/wsfev1_proxy.h"
#include "run/reporter.h"
#include "commands/afip_runs/afip_record.h"
#include "run/afip_error.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// A voucher whose request AFIP did not answer: while AFIP does not answer,
// the shop may issue on a contingency point of sale.
class ENoAnswer : public EAfipError {
 public:
  using EAfipError::EAfipError;
};

// Returns when AFIP's CAE for the sale is recorded; otherwise raises
// EAfipError.
void RecoverInFlight(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                     OutcomeReporter& reporter);

// A batch whose answer never arrived: how far AFIP got, the last number it
// authorised for the head's type and point of sale. When AFIP cannot tell,
// an EAfipError against `head` asks the shop to check.
double LastReached(Wsfev1Proxy& wsfe, const VoucherKey& head);

// A voucher of such a batch whose number AFIP reached: its CAE is recorded
// when AFIP's record is this sale; anything else asks the shop to check
// (EAfipError).
void RecoverReached(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                    OutcomeReporter& reporter);

// The word for a voucher AFIP never reached, when sending it again made no
// headway either: it ends the run, and it can be sent again.
[[noreturn]] void NotReached(const VoucherKey& voucher);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_IN_FLIGHT_H_
