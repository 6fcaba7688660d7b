// The start shared by the "aut" and "cmp" runs: the voucher selection, then
// the component set up for the issuer and logged in once for the whole run.
#ifndef VANDREL_WORKFLOW_RUN_START_H_
#define VANDREL_WORKFLOW_RUN_START_H_

#include "component/wsfev1_proxy.h"
#include "frontend/run_context.h"
#include "platform/db.h"

// Opens the selection (one row per voucher, ordered by nro) and makes its
// first row the voucher at hand. Raises when it selects nothing, before the
// component is called at all.
void OpenVoucherSelection(TQuery& selection);

// Makes the selection's current row the voucher at hand, so that a failure
// without a voucher key is reported against it.
VoucherKey TakeVoucher(TQuery& selection);

// Issuer, service endpoint and login, by the run's mode. A refused login is
// an EAfipError against the first selected voucher.
void LogIn(Wsfev1Proxy& wsfe, TQuery& selection);

#endif  // VANDREL_WORKFLOW_RUN_START_H_
