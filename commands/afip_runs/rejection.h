// What AFIP's refusal of a voucher means, told in words the shop can act on.
// Every path ends in an EAfipError for the voucher (or lets a failing
// component call through), except one: a refusal for a number AFIP already
// granted to this very sale, whose CAE is then recorded.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_REJECTION_H_
#define VANDREL_COMMANDS_AFIP_RUNS_REJECTION_H_

#include <cstdint>

#include "component/proxy/wsfev1_proxy.h"
#include "run/reporter.h"
#include "commands/afip_runs/afip_record.h"

// Code 10016: the voucher's number or date does not follow on from the
// last one AFIP authorised. Asks AFIP for that number to tell which one is
// at fault. A number AFIP already holds is looked up first: when AFIP's
// record is this sale (a batch cut short and run again), its CAE is
// recorded as if granted now and this returns.
void DiagnoseNumberOrDate(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                          OutcomeReporter& reporter);

// Authorize answered false: the component's error code tells why.
void RejectRefused(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                   OutcomeReporter& reporter);

// Authorize answered but the request's item `item` (the voucher's place in
// it, from 0) is not approved: its first observation tells why.
void RejectObserved(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                    OutcomeReporter& reporter, int32_t item = 0);

#endif  // VANDREL_COMMANDS_AFIP_RUNS_REJECTION_H_
