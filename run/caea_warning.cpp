/*
 * Tallies the vouchers issued under a CAEA and prints Spanish console notices about them. Both
 * entry points build a CaeaFiles from the run's settings and pass it to Count, which reads the
 * whole voucher store anew on each call. Dates are yyyymmdd strings throughout, so comparing them
 * as text orders them by day. An exception ends the notice and not the run, though lines already
 * printed stay.
 */
#include "run/caea_warning.h"

#include <exception>

#include "platform/program.h"
#include "run/caea_files.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

constexpr int kWarnDays = 3;

struct Kept {
  int pending = 0;
  int expired = 0;
  std::string nearest;  // the nearest deadline of a pending voucher
};

// An "enviando" voucher counts as pending because its answer was not read. A "vencido" one only
// raises `expired`, so its old deadline cannot become `nearest`.
Kept Count(const CaeaFiles& files) {
  Kept k;
  for (const CaeaVoucher& v : CaeaVoucherStore(files).All()) {
    if (v.state == "vencido") ++k.expired;
    if (v.state != "pendiente" && v.state != "enviando") continue;
    ++k.pending;
    if (k.nearest.empty() || v.deadline < k.nearest) k.nearest = v.deadline;
  }
  return k;
}

// The letter must match the one the files were kept under: modo 0 reads H, any other value P.
CaeaFiles FilesOf(const RunSettings& settings) {
  return CaeaFiles(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit);
}

}  // namespace

void WarnCaeaDeadline(const RunSettings& settings) try {
  const CaeaFiles files = FilesOf(settings);
  const Kept k = Count(files);
  if (k.expired > 0)
    ConsoleWriteLine("Atencion: " + std::to_string(k.expired) +
                         " comprobante(s) de contingencia (CAEA) vencidos: no se informaron a "
                         "la AFIP antes de su plazo y la AFIP ya no los recibe. Regularicelos "
                         "ante la AFIP; vandrel caea -cuit " +
                         files.Cuit() + " -informar 1 los detalla.",
                     settings.ansi_code_page);
  // The pending test comes first because `nearest` is empty when nothing is pending. With a
  // nearest deadline of 20240315 the notice starts on 20240312 and goes on after the 15th.
  if (k.pending == 0 || TodayDate() < AddDays(k.nearest, -kWarnDays)) return;
  ConsoleWriteLine("Atencion: hay " + std::to_string(k.pending) +
                       " comprobante(s) de contingencia (CAEA) sin informar a la AFIP; el plazo "
                       "vence el " +
                       DateText(k.nearest) + ". Ejecute vandrel caea -cuit " + files.Cuit() +
                       " -informar 1.",
                   settings.ansi_code_page);
} catch (const std::exception&) {
  // A store that cannot be read now is told by the command that uses it.
}

void TellCaeaState(const RunSettings& settings) try {
  const CaeaFiles files = FilesOf(settings);
  const std::string today = TodayDate();
  // A code is still listed on the very day of its deadline.
  for (const CaeaCode& c : files.Codes())
    if (c.deadline >= today)
      ConsoleWriteLine("CAEA " + c.caea + " del periodo " + std::to_string(c.period.period) +
                           " quincena " + std::to_string(c.period.order) + ": vigente del " +
                           DateText(c.valid_from) + " al " + DateText(c.valid_to) +
                           ", informar hasta el " + DateText(c.deadline) + ".",
                       settings.ansi_code_page);
  const Kept k = Count(files);
  if (k.pending > 0)
    ConsoleWriteLine(
        "Comprobantes de contingencia sin informar a la AFIP: " + std::to_string(k.pending) +
            " (plazo hasta el " + DateText(k.nearest) + ").",
        settings.ansi_code_page);
  if (k.expired > 0)
    ConsoleWriteLine(
        "Comprobantes de contingencia vencidos sin informar: " + std::to_string(k.expired) + ".",
        settings.ansi_code_page);
} catch (const std::exception&) {
  // As for the warning.
}

}  // namespace vandrel::run
