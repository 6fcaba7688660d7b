// Vouchers on a contingency point of sale (VANDREL_PTOVTA_CAEA): issued
// under the CAEA of the period their date falls in, with no network at
// all, and kept whole in vandrel-caea/ until AFIP is informed of them.
// The checks AFIP makes when it is informed days later are made here, at
// issue time, while the shop can still correct the voucher: the number
// follows the last one of the point of sale and type, the date lies in the
// CAEA's period and not after today.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_CONTINGENCY_H_
#define VANDREL_COMMANDS_AFIP_RUNS_CONTINGENCY_H_

#include <map>
#include <string>
#include <utility>

#include "commands/afip_runs/voucher_request.h"
#include "component/proxy/wsfev1_proxy.h"
#include "run/caea_files.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

class Contingency {
 public:
  Contingency(const RunSettings& settings, OutcomeReporter& reporter);

  bool Takes(const VoucherKey& voucher) const { return settings_.IsCaeaPoint(voucher.pos); }

  // Issues the voucher at the selection's row under its CAEA, or raises
  // EAfipError for it; a foreign-currency voucher must give its own rate,
  // none is asked of AFIP. A voucher issued on an earlier run (its journal
  // line, or its kept detail of the same sale) is reported again as it
  // was, never issued twice.
  void Issue(Wsfev1Proxy& wsfe, RequestColumns& columns, const VoucherKey& voucher,
             DbQuery& selection, DbQuery& work);

  // Said after the failure of a CAE voucher that got no answer from AFIP:
  // the contingency point of sale the shop may issue on meanwhile and
  // until when its CAEA serves; empty when no CAEA is held for today.
  std::string Fallback() const;

 private:
  void CheckDate(const VoucherKey& v, const std::string& date, const CaeaCode& code) const;
  void CheckNumber(const VoucherKey& v);

  const RunSettings& settings_;
  OutcomeReporter& reporter_;
  CaeaFiles files_;
  CaeaVoucherStore store_;
  AfipQuotes own_rates_;
  // The last number per point of sale and type, worked out once a run.
  std::map<std::pair<int32_t, int32_t>, int32_t> last_;
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_CONTINGENCY_H_
