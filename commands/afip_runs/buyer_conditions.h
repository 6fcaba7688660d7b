// VANDREL_PADRON=1: a voucher to a CUIT (tipodoc 80) whose rows give no
// cond_iva takes the buyer's VAT condition AFIP's register states, told on
// the console. The register is asked once per CUIT and run; what it told is
// kept for the day in vandrel-padron.txt beside the CAE journal, so the
// runs of a day ask once. Where the register cannot tell, or cannot be
// asked, the voucher goes as it would without the setting.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_BUYER_CONDITIONS_H_
#define VANDREL_COMMANDS_AFIP_RUNS_BUYER_CONDITIONS_H_

#include <cstdint>
#include <map>
#include <string>

#include "commands/afip_runs/buyer_register.h"
#include "commands/afip_runs/voucher_request.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// The day's file: one line per CUIT, "yyyymmdd;H;cuit;condition" (H
// testing, P production), CP1252, CR LF.
constexpr const char kBuyerCacheName[] = "vandrel-padron.txt";

class BuyerConditions {
 public:
  BuyerConditions(const RunSettings& settings, Wsfev1Proxy& wsfe)
      : settings_(settings), register_(settings, wsfe) {}

  // Sets the condition of `rows` (header and sale) where the setting is on
  // and the voucher is one it serves.
  void Fill(VoucherRows* rows);

 private:
  int32_t ConditionOf(const std::string& cuit);
  void LoadDay();
  void SaveDay() const;

  const RunSettings& settings_;
  BuyerRegister register_;
  std::string today_;
  bool loaded_ = false;
  std::map<std::string, int32_t> day_;    // told by the register today
  std::map<std::string, int32_t> asked_;  // this run, untold ones (0) too
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_BUYER_CONDITIONS_H_
