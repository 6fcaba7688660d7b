// What AFIP's refusal of a voucher means, told in words the shop can act on.
// Every path ends in an EAfipError for the voucher (or lets a failing
// component call through), except one: a refusal for a number AFIP already
// granted to this very sale, whose CAE is then recorded.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_REJECTION_H_
#define VANDREL_COMMANDS_AFIP_RUNS_REJECTION_H_

#include <cstdint>
#include <string>

#include "component/proxy/wsfev1_proxy.h"
#include "run/reporter.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// afip::kNumberOrDate: the voucher's number or date does not follow on from the
// last one AFIP authorised. Asks AFIP for that number to tell which one is
// at fault. A number AFIP already holds is looked up first: when AFIP's
// record is this sale (a batch cut short and run again), its CAE is
// recorded as if granted now and this returns.
void DiagnoseNumberOrDate(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                          OutcomeReporter& reporter);

// afip::kNumberOrDate judged against `last`, the last number AFIP held when it
// came to the voucher: the number that follows it is a date fault; a
// number AFIP holds is looked up (this sale: its CAE recorded and this
// returns; another sale: named); any other is told AFIP's next number.
void DiagnoseNumberAgainst(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                           OutcomeReporter& reporter, double last);

// The words of afip::kNumberOrDate for the shop: the date is at fault
// (the number follows on), or the number, AFIP expecting the one after
// `last_authorized`.
extern const char kDateMessage[];
std::string NumberMessage(double last_authorized);

// A number that holds another sale at AFIP, said plainly: its CAE, total
// and day (yyyymmdd...), `where` it is known from when not AFIP's look-up
// alone ("vandrel-cae.log"), how the rows differ and what the shop can do.
std::string TakenNumberMessage(int32_t nro, const std::string& cae, double total,
                               const std::string& day, const std::string& where,
                               const std::string& differences);

// A detail of a batch's answer that was not approved: its first
// observation, and the last number AFIP held when it judged it (the one
// before the batch, plus the batch's grants that came before this detail).
struct RefusedDetail {
  std::string code;
  std::string text;
  double last_before = 0;
};
// Its refusal in words the shop can act on, never counting the grants of
// the batch that came after it; returns only when the look-up settles it.
void RejectDetail(const RefusedDetail& detail, Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                  const SaleRecord& sale, OutcomeReporter& reporter);

// Authorize answered false: the component's error code tells why.
void RejectRefused(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                   OutcomeReporter& reporter);

// Authorize answered but the request's item `item` (the voucher's place in
// it, from 0) is not approved: its first observation tells why.
void RejectObserved(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const SaleRecord& sale,
                    OutcomeReporter& reporter, int32_t item = 0);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_REJECTION_H_
