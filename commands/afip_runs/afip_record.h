// AFIP's record of a voucher number, set against the sale in the tables. A
// number AFIP already holds may be this very sale (granted in a run that
// was cut short, or whose answer was lost) or another sale under a taken
// number; only the first may take AFIP's CAE.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_AFIP_RECORD_H_
#define VANDREL_COMMANDS_AFIP_RUNS_AFIP_RECORD_H_

#include <cstdint>
#include <string>

#include "component/proxy/wsfev1_proxy.h"
#include "sale/sale_match.h"
#include "run/reporter.h"
#include "sale/sale_record.h"
#include "sale/voucher_key.h"
#include "dbase/db.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// AFIP's refusal of the last call as the voucher's EAfipError: the
// component's description after `prefix`, with its code (0 when the call
// failed before AFIP answered, or the component cannot tell it).
[[noreturn]] void RaiseRefusal(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                               const std::string& prefix = "");

// After a QueryVoucher that found the voucher: the sale as AFIP's record
// holds it. A value AFIP does not give reads as missing (NaN, "", -1 for
// the document type), which agrees with no value of the rows and which the
// QR code refuses.
SaleRecord RecordedSale(Wsfev1Proxy& wsfe);

// After a QueryVoucher that found the voucher: where AFIP's record differs
// from `sale`, the rows' sale (SaleDifferences); empty when it is this
// sale, which alone may take AFIP's CAE. `*recorded`, when given, gets
// AFIP's record.
std::string RecordDifferences(Wsfev1Proxy& wsfe, const SaleRecord& sale,
                              SaleRecord* recorded = nullptr);

// The CAE the voucher's rows already hold; empty when none does.
std::string RecordedCae(DbQuery& work, const VoucherKey& voucher);

// A voucher whose rows already hold a CAE is looked up, never sent again:
// AFIP's record of this sale is recorded anew; anything else is an
// EAfipError that keeps the CAE and asks the shop to check.
void ConfirmRecorded(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                     const std::string& recorded_cae, OutcomeReporter& reporter);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_AFIP_RECORD_H_
