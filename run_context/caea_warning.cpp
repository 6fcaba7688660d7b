/*
 * Counts the contingency vouchers still waiting to be informed, keeps their nearest deadline and
 * prints one warning when it is close.
 */
#include "run_context/caea_warning.h"

#include <exception>

#include "platform/program.h"
#include "run_context/caea_files.h"

namespace {
constexpr int kWarnDays = 3;
}  // namespace

void WarnCaeaDeadline(const RunSettings& settings) try {
  CaeaFiles files(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit);
  std::string nearest;
  int pending = 0;
  for (const CaeaVoucher& v : CaeaVoucherStore(files).All()) {
    if (v.state != "pendiente" && v.state != "enviando") continue;
    ++pending;
    // The comparison is by text, which finds the nearest date as long as deadlines share one
    // fixed-width, year-first form.
    if (nearest.empty() || v.deadline < nearest) nearest = v.deadline;
  }
  // With a deadline on the 10th the warning starts on the 7th.
  if (pending == 0 || TodayDate() < AddDays(nearest, -kWarnDays)) return;
  ConsoleWriteLine("Atencion: hay " + std::to_string(pending) +
                       " comprobante(s) de contingencia (CAEA) sin informar a la AFIP; el plazo "
                       "vence el " + DateText(nearest) + ". Ejecute vandrel caea -cuit " +
                       files.Cuit() + " -informar 1.",
                   settings.ansi_code_page);
} catch (const std::exception&) {
  // A store that cannot be read now is told by the command that uses it.
}
