// The start shared by the "aut" and "cmp" runs: the voucher selection, then
// the component set up for the issuer and logged in once for the whole run.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_RUN_START_H_
#define VANDREL_COMMANDS_AFIP_RUNS_RUN_START_H_

#include "component/proxy/wsfev1_proxy.h"
#include "dbase/db.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// Opens the selection, ordered by nro, and makes its first row the voucher
// at hand. Raises when it selects nothing, or when fact_e's qr column
// cannot hold a selected voucher's QR image name, before the component is
// called at all. The selection has a row per voucher and header (buyer,
// date, total): a voucher whose rows differ in them comes up more than
// once (rows of a total only some of them set, or rows that disagree,
// which reading the voucher refuses), and the runs take it once.
void OpenVoucherSelection(const RunSettings& settings, DbConnection& tables, DbQuery& selection,
                          OutcomeReporter& reporter);

// Makes the selection's current row the voucher at hand, so that a failure
// without a voucher key is reported against it.
VoucherKey TakeVoucher(DbQuery& selection, OutcomeReporter& reporter);

// Issuer, service endpoint and login, by the run's mode. A refused login is
// an EAfipError against `first`, the first selected voucher; the
// component's warning after a login (a certificate about to expire) goes
// to the console.
void LogIn(Wsfev1Proxy& wsfe, const RunSettings& settings, const VoucherKey& first);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_RUN_START_H_
