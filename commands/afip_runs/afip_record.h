// AFIP's record of a voucher number, set against the sale in the tables. A
// number AFIP already holds may be this very sale (granted in a run that
// was cut short, or whose answer was lost) or another sale under a taken
// number; only the first may take AFIP's CAE.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_AFIP_RECORD_H_
#define VANDREL_COMMANDS_AFIP_RUNS_AFIP_RECORD_H_

#include <cstdint>
#include <string>

#include "component/proxy/wsfev1_proxy.h"
#include "run_context/afip_qr.h"
#include "run_context/reporter.h"
#include "run_context/sale_record.h"
#include "run_context/voucher_key.h"
#include "dbase/db.h"

// AFIP's "no data for these parameters": it holds no such voucher.
constexpr int32_t kNotFoundCode = 602;

// What a request tells AFIP of the sale, beyond its type, point of sale and
// number: once AFIP grants the request, the sale as authorised, which the
// CAE journal and the voucher's QR code carry.
struct SentVoucher : SaleRecord {};

// After a QueryVoucher that found the voucher: true when AFIP's record
// carries the sale's date, total, buyer's document and currency: the same
// figure in dollars is another sale.
bool IsThisSale(Wsfev1Proxy& wsfe, const SentVoucher& sale);

// After a QueryVoucher that found the voucher: the sale as AFIP's record
// holds it. A field AFIP does not give (or the component cannot) reads as
// missing, which the QR code then refuses; the CAE is still recorded.
AuthorizedSale QueriedSale(Wsfev1Proxy& wsfe);

// The CAE the voucher's rows already hold; empty when none does.
std::string RecordedCae(DbQuery& work, const VoucherKey& voucher);

// A voucher whose rows already hold a CAE is looked up, never sent again:
// AFIP's record of this sale is recorded anew; anything else is an
// EAfipError that keeps the CAE and asks the shop to check.
void ConfirmRecorded(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                     const SentVoucher& sale, const std::string& recorded_cae,
                     OutcomeReporter& reporter);

#endif  // VANDREL_COMMANDS_AFIP_RUNS_AFIP_RECORD_H_
