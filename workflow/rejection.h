// What AFIP's refusal of a voucher means, told in words the shop can act on.
// Every path ends in an EAfipError for the voucher (or lets a failing
// component call through).
#ifndef VANDREL_WORKFLOW_REJECTION_H_
#define VANDREL_WORKFLOW_REJECTION_H_

#include <cstdint>

#include "component/wsfev1_proxy.h"
#include "frontend/run_context.h"
#include "platform/db.h"

// Code 10016: the voucher's number or date does not follow on from the
// last one AFIP authorised. Asks AFIP for that number to tell which one is
// at fault. `selection` stands on the voucher's row.
[[noreturn]] void DiagnoseNumberOrDate(int32_t aTipo, int32_t aPos,
                                       TQuery& selection);

// Authorize answered false: the component's error code tells why.
[[noreturn]] void RejectRefused(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                                TQuery& selection);

// Authorize answered but item 0 is not approved: its first observation
// tells why.
[[noreturn]] void RejectObserved(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                                 TQuery& selection);

#endif  // VANDREL_WORKFLOW_REJECTION_H_
