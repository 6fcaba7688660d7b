#include "commands/afip_runs/contingency_run.h"

#include "commands/afip_runs/caea_inform.h"
#include "commands/afip_runs/in_flight.h"
#include "commands/afip_runs/run_start.h"
#include "run/afip_error.h"
#include "run/caea_warning.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// The component's words for a request that got no answer it could read:
// none at all, one that is no answer of the service, or an HTTP failure.
bool NoAnswer(const std::string& message) {
  for (const char* words : {"Sin respuesta", "Respuesta ilegible", " respondio HTTP "})
    if (message.find(words) != std::string::npos) return true;
  return false;
}

}  // namespace

ContingencyRun::ContingencyRun(const RunSettings& settings, OutcomeReporter& reporter)
    : settings_(settings), reporter_(reporter), issue_(settings, reporter) {
  WarnCaeaDeadline(settings);
}

bool ContingencyRun::Issued(Wsfev1Proxy& wsfe, RequestColumns& columns, const VoucherKey& voucher,
                            DbQuery& selection, DbQuery& work) {
  if (!issue_.Takes(voucher)) return false;
  try {
    issue_.Issue(wsfe, columns, voucher, selection, work);
  } catch (const ECaeNotStored&) {
    if (failed_) RaiseHeld();
    throw;
  } catch (const EAfipError& e) {
    // The run ends at its first failure, as it always did; this voucher's
    // own refusal stays on its rows.
    if (!failed_) throw;
    reporter_.ReportOwnError(voucher, e.Message());
    RaiseHeld();
  } catch (...) {
    if (failed_) RaiseHeld();
    throw;
  }
  return true;
}

void ContingencyRun::LogInOnce(Wsfev1Proxy& wsfe, const VoucherKey& voucher) {
  if (logged_in_) return;
  LogIn(wsfe, settings_, voucher);
  logged_in_ = true;
}

void ContingencyRun::Hold(const VoucherKey& voucher, std::exception_ptr failure) {
  failed_ = failure;
  failed_at_ = voucher;
}

void ContingencyRun::Finish(Wsfev1Proxy& wsfe, BatchLimit& limit) {
  if (failed_) RaiseHeld();
  if (logged_in_) InformAfterRun(wsfe, settings_, limit);
}

void ContingencyRun::RaiseHeld() {
  reporter_.SetVoucherAtHand(failed_at_);
  const VoucherKey& v = failed_at_;
  try {
    std::rethrow_exception(failed_);
  } catch (const ECaeNotStored&) {
    throw;
  } catch (const ENoAnswer& e) {
    throw ENoAnswer(e.Tipo(), e.Pos(), e.Nro(), e.Message() + issue_.Fallback(), e.AfipCode());
  } catch (const EAfipError& e) {
    std::string fallback = NoAnswer(e.Message()) ? issue_.Fallback() : "";
    if (fallback.empty()) throw;
    throw EAfipError(e.Tipo(), e.Pos(), e.Nro(), e.Message() + fallback, e.AfipCode());
  } catch (const std::exception& e) {
    std::string fallback = NoAnswer(e.what()) ? issue_.Fallback() : "";
    if (fallback.empty()) throw;
    throw EAfipError(v.tipo, v.pos, v.nro, e.what() + fallback);
  }
}

}  // namespace vandrel::afip_runs
