// A request whose answer never arrived may still have been authorised at
// AFIP. Asking AFIP settles it: its CAE is recorded as if approved, a
// voucher AFIP does not hold is left for a later run, and when AFIP cannot
// tell, the shop is told to check before invoicing on, so that a voucher is
// neither invoiced twice nor its CAE lost.
#ifndef VANDREL_WORKFLOW_IN_FLIGHT_H_
#define VANDREL_WORKFLOW_IN_FLIGHT_H_

#include "component/wsfev1_proxy.h"
#include "frontend/run_context.h"

// Returns when the voucher is settled; otherwise raises EAfipError with the
// message that asks the user to check.
void RecoverInFlight(Wsfev1Proxy& wsfe, const VoucherKey& voucher);

#endif  // VANDREL_WORKFLOW_IN_FLIGHT_H_
