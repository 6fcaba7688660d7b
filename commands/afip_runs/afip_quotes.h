// AFIP's quote of a foreign currency, for the vouchers whose rows give no
// rate of their own (cotiz blank, 0 or the default 1): asked of AFIP once
// per currency and run, and told on the console, so the shop sees which
// rate its vouchers went out with. A voucher issued under a CAEA is made
// with no network at all: it must carry its own rate, none is asked.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_AFIP_QUOTES_H_
#define VANDREL_COMMANDS_AFIP_RUNS_AFIP_QUOTES_H_

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "component/proxy/wsfev1_proxy.h"
#include "sale/optional_columns.h"
#include "sale/voucher_key.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

class AfipQuotes {
 public:
  // The console line of each quote is written in `ansi_code_page`.
  explicit AfipQuotes(const std::string& ansi_code_page) : ansi_code_page_(ansi_code_page) {}
  // Quotes that never ask AFIP: every foreign-currency voucher is refused
  // for its missing rate (the contingency points of sale's).
  static AfipQuotes OwnRatesOnly(const std::string& ansi_code_page) {
    AfipQuotes q(ansi_code_page);
    q.own_rates_only_ = true;
    return q;
  }

  // AFIP's rate of `currency` for `voucher`. When AFIP gives none (or
  // refuses the request), an EAfipError for the voucher with AFIP's reason
  // and the column to fill instead (fact_e has the columns `present`).
  double RateFor(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const std::string& currency,
                 const std::vector<OptionalColumn>& present);
  // Run before AFIP is first asked for a quote: the run's login, which
  // waits for the first voucher that needs AFIP.
  void BeforeAsking(std::function<void()> before) { before_asking_ = std::move(before); }

 private:
  std::function<void()> before_asking_;
  const std::string& ansi_code_page_;
  std::map<std::string, double> known_;
  bool own_rates_only_ = false;
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_AFIP_QUOTES_H_
