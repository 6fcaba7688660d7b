/*
 * Issues a voucher with a CAEA obtained beforehand, so AFIP need not answer at that moment. Issue
 * builds the request from the rows and first looks for an earlier issue of it, in the journal and
 * then in the store. A new voucher must pass the date check and then the number check before its
 * detail is saved and reported. The last numbers in last_ are shared by the vouchers of a run, so
 * each one saved must move its number forward. Refusals leave as EAfipError carrying the voucher's
 * key.
 */
#include "commands/afip_runs/contingency.h"

#include <algorithm>

#include "run/afip_error.h"
#include "run/cae_journal.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// Issue reads *code right after a refusal for a missing CAEA, which holds only because this never
// returns.
[[noreturn]] void Refuse(const VoucherKey& v, const std::string& message) {
  throw EAfipError(v.tipo, v.pos, v.nro, message);
}

}  // namespace

// store_ is built on files_, so files_ must stay declared before it in the class. The settings and
// the reporter are held by reference and must outlive this object.
Contingency::Contingency(const RunSettings& settings, OutcomeReporter& reporter)
    : settings_(settings),
      reporter_(reporter),
      files_(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit),
      store_(files_),
      own_rates_(AfipQuotes::OwnRatesOnly(settings.ansi_code_page)) {}

void Contingency::CheckDate(const VoucherKey& v, const std::string& date,
                            const CaeaCode& code) const {
  // Dates are compared as text, which needs year-first dates of fixed width. With a CAEA valid
  // from 20240301 to 20240315 and today 20240310, the last date allowed is 20240310, so 20240312
  // is refused.
  const std::string last = std::min(code.valid_to, TodayDate());
  if (date >= code.valid_from && date <= last) return;
  Refuse(v, "La fecha " + run::DateText(date) + " del comprobante " + VoucherText(v) +
                " no esta en la vigencia del CAEA " + code.caea + ": debe estar entre el " +
                run::DateText(code.valid_from) + " y el " + run::DateText(last) +
                " (un comprobante de contingencia lleva la fecha en que se emite).");
}

// The last number is the highest of AFIP's, as `vandrel caea` noted it,
// the journal's and the vouchers kept under a CAEA.
void Contingency::CheckNumber(const VoucherKey& v) {
  auto known = last_.find({v.pos, v.tipo});
  if (known == last_.end()) {
    // A negative noted number counts as 0, so a series with nothing issued starts at 1.
    double afip = std::max(0.0, files_.NotedLast(v.pos, v.tipo));
    // Each source may lag behind the others, so the highest wins: 41 noted, 43 in the journal and
    // 42 kept give 43, and just 44 passes.
    int32_t last = std::max(
        {static_cast<int32_t>(afip),
         JournalHighest(settings_.app_dir, files_.Environment(), settings_.cuit, v.pos, v.tipo),
         store_.Highest(v.pos, v.tipo)});
    known = last_.emplace(std::make_pair(v.pos, v.tipo), last).first;
  }
  const int32_t last = known->second;
  if (v.nro == last + 1) return;
  Refuse(v, "El comprobante " + VoucherText(v) + " no sigue la numeracion del punto de venta " +
                "de contingencia " + std::to_string(v.pos) + ", tipo " + std::to_string(v.tipo) +
                ": el ultimo emitido es el " + std::to_string(last) +
                ", el numero que corresponde es el " + std::to_string(last + 1) + ".");
}

void Contingency::Issue(Wsfev1Proxy& wsfe, RequestColumns& columns, const VoucherKey& v,
                        DbQuery& selection, DbQuery& work) {
  SaleRecord sale = BuildRequest(wsfe, columns, own_rates_, v, selection, work);
  // Earlier issues are looked for ahead of the date and number checks, because a voucher already
  // counted in the last number would fail the test for last + 1.
  if (reporter_.CompleteFromJournal(v, sale)) return;
  // This also covers a run that ended between the save and the report: the kept voucher is
  // reported with its first CAEA, provided the rows still describe the same sale.
  if (std::optional<CaeaVoucher> kept = store_.Find(v)) {
    if (SameSaleRecord(kept->sale, sale))
      return reporter_.ReportCaea(v, kept->caea, kept->valid_to, sale);
    Refuse(v, "El comprobante " + VoucherText(v) + " ya se emitio con el CAEA " + kept->caea +
                  " con otros datos. Si la AFIP lo rechazo al informarlo, corrija sus filas y " +
                  "ejecute vandrel caea -cuit " + files_.Cuit() +
                  " -informar 1, que lo informa con los datos nuevos.");
  }
  // The period comes from the voucher's date, not from today's; today's CAEA only serves to
  // complete the refusal's text.
  std::optional<CaeaCode> code = files_.CodeFor(PeriodOfDate(sale.date));
  if (!code) {
    std::string held;
    if (std::optional<CaeaCode> today = files_.CodeFor(PeriodOfDate(TodayDate())))
      held = " El CAEA " + today->caea + " vale del " + run::DateText(today->valid_from) + " al " +
             run::DateText(today->valid_to) + ".";
    Refuse(v, "No hay CAEA para la fecha " + run::DateText(sale.date) + " del comprobante " +
                  VoucherText(v) +
                  " (punto de venta de contingencia). Ejecute vandrel caea -cuit " + files_.Cuit() +
                  " para obtenerlo." + held);
  }
  CheckDate(v, sale.date, *code);
  CheckNumber(v);
  std::string detail = wsfe.CaeaDetail(v.tipo, code->caea, JournalTime());
  if (detail.empty()) Refuse(v, wsfe.ErrorDescription());
  // The detail is on the disk before anyone hears of the voucher: the
  // CAEA it carries must reach AFIP, whatever happens to the rows.
  store_.Save({v, "pendiente", code->caea, code->valid_to, code->deadline, "", sale, detail});
  // Without this the next voucher of the same point of sale and type in this run would be measured
  // against the old number and refused.
  last_[{v.pos, v.tipo}] = v.nro;
  reporter_.ReportCaea(v, code->caea, code->valid_to, sale);
}

// The text opens with a space because the caller appends it to a failure message, and it names the
// first of the configured points.
std::string Contingency::Fallback() const {
  if (settings_.caea_points.empty()) return "";
  std::optional<CaeaCode> today = files_.CodeFor(PeriodOfDate(TodayDate()));
  if (!today) return "";
  return " Mientras la AFIP no responda, puede emitir en el punto de venta de contingencia " +
         std::to_string(settings_.caea_points.front()) + " con el CAEA " + today->caea +
         ", valido hasta el " + run::DateText(today->valid_to) + ".";
}

}  // namespace vandrel::afip_runs
