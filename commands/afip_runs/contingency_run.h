// What "aut" does differently once contingency points of sale exist
// (VANDREL_PTOVTA_CAEA): their vouchers are issued under a CAEA before any
// login (Contingency); the login waits for the first voucher that needs
// AFIP; a CAE voucher that fails stops only the CAE vouchers after it, the
// contingency ones are still issued, and the run then ends with that
// failure, adding, when AFIP did not answer, where the shop may issue
// meanwhile. A run whose own vouchers AFIP answered goes on to inform AFIP
// of the vouchers issued under a CAEA (caea_inform.h).
#ifndef VANDREL_COMMANDS_AFIP_RUNS_CONTINGENCY_RUN_H_
#define VANDREL_COMMANDS_AFIP_RUNS_CONTINGENCY_RUN_H_

#include <exception>

#include "commands/afip_runs/batch.h"
#include "commands/afip_runs/contingency.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

class ContingencyRun {
 public:
  // Warns of vouchers issued under a CAEA whose deadline is near.
  ContingencyRun(const RunSettings& settings, OutcomeReporter& reporter);

  // True when the voucher is a contingency one, issued (or reported as
  // issued on an earlier run). Its refusal raises: the run ends with it,
  // or with the CAE voucher's failure held before it.
  bool Issued(Wsfev1Proxy& wsfe, RequestColumns& columns, const VoucherKey& voucher,
              DbQuery& selection, DbQuery& work);

  bool Failed() const { return failed_ != nullptr; }
  void LogInOnce(Wsfev1Proxy& wsfe, const VoucherKey& voucher);
  // A CAE voucher's failure, raised again by Finish.
  void Hold(const VoucherKey& voucher, std::exception_ptr failure);
  void Finish(Wsfev1Proxy& wsfe, BatchLimit& limit);

 private:
  [[noreturn]] void RaiseHeld();

  const RunSettings& settings_;
  OutcomeReporter& reporter_;
  Contingency issue_;
  bool logged_in_ = false;
  std::exception_ptr failed_;
  VoucherKey failed_at_;
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_CONTINGENCY_RUN_H_
