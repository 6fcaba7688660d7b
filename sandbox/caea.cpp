/*
 * Grants CAEA codes for half-month periods, takes in the vouchers issued under them and records
 * points of sale that issued none. Periods are handled as inclusive day numbers and kept in
 * CaeaRecord as yyyymmdd text, which the later operations parse back. Each operation reads its
 * fields, turns the first reason against it into an Errors block, and writes between the store's
 * begin and commit only once no such reason is left. inform differs in that, past the request
 * checks, refusals are made per detail through the shared batch code. An idle report and informed
 * vouchers exclude each other for one CAEA and point of sale, and both sides check for it.
 */
#include "sandbox/caea.h"

#include <cstdio>
#include <vector>

#include "sandbox/batch.h"
#include "sandbox/clock.h"
#include "sandbox/codes.h"
#include "sandbox/fields.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

// Sandbox codes: AFIP's own for these refusals are not in the protocol notes.
enum CaeaCode {
  kBadPeriod = 10300,
  // Covers asking too early as well as asking after the period has ended.
  kOutsideWindow = 10301,
  kAlreadyGranted = 10302,
  kUnknownCaea = 10303,
  kDateOutside = 10304,
  // Used for late vouchers and for late idle reports, which share one deadline.
  kPastDeadline = 10305,
  // Used in both directions: a voucher for a point already reported idle, and an idle report for a
  // point that has informed vouchers.
  kHadActivity = 10306,
  kReportedTwice = 10307,
  kPeriodNotStarted = 10308,
};

// A CAEA may be asked from this many days before its period starts until
// the period ends.
const long long kAskAheadDays = 5;
// Vouchers are informed up to this many days after the period ends.
const long long kInformDays = 8;

// A half-month period: days 1-15 (orden 1) or 16 to the month's end (2).
struct Period {
  // periodo is yyyymm, such as 202602.
  long long periodo = 0, orden = 0;
  long long from = 0, to = 0;  // day numbers, inclusive
};

// Fills `p` only on success. For 202602 orden 2, the month starts on February 1 and the next on
// March 1, so the period runs from February 16 (start + 15) to February 28 (next start - 1); leap
// years need no case of their own.
bool period_of(long long periodo, long long orden, Period* p) {
  const long long y = periodo / 100, m = periodo % 100;
  if (y < 2000 || y > 2999 || m < 1 || m > 12 || (orden != 1 && orden != 2)) return false;
  char first[16], next[16];
  std::snprintf(first, sizeof first, "%04lld%02lld01", y, m);
  // December rolls over into January of the next year: 202612 gives 20270101.
  std::snprintf(next, sizeof next, "%04lld%02lld01", m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1);
  long long month_start, next_month;
  if (!parse_yyyymmdd(first, &month_start) || !parse_yyyymmdd(next, &next_month)) return false;
  p->periodo = periodo;
  p->orden = orden;
  p->from = orden == 1 ? month_start : month_start + 15;
  p->to = orden == 1 ? month_start + 14 : next_month - 1;
  return true;
}

std::string describe(const Period& p) {
  return std::to_string(p.periodo) + " orden " + std::to_string(p.orden);
}

std::string result_get(const CaeaRecord& c) {
  return "<ResultGet>" + element("CAEA", c.caea) + element("Periodo", std::to_string(c.periodo)) +
         element("Orden", std::to_string(c.orden)) + element("FchVigDesde", c.vig_desde) +
         element("FchVigHasta", c.vig_hasta) + element("FchTopeInf", c.tope_inf) +
         element("FchProceso", c.fch_proceso) + "</ResultGet>";
}

// Reads Periodo and Orden; "" when they name a period, else the Errors.
std::string read_period(pugi::xml_node op, Period* p, std::string* unparsable) {
  // "" is also returned when a field does not parse, so callers must look at `unparsable` before
  // they take an empty result as success; `p` is not filled in that case.
  FieldReader f(op);
  const long long periodo = f.integer("Periodo"), orden = f.integer("Orden");
  if (!f.ok()) {
    *unparsable = f.error();
    return "";
  }
  if (!period_of(periodo, orden, p))
    return errors(kBadPeriod, "Periodo (yyyymm) u Orden (1 o 2) invalidos.");
  return "";
}

// What the details of an FECAEARegInformativo refer to, looked up before
// judging them.
struct CaeaOfDetail {
  // While this is false, `caea` holds nothing to judge by.
  bool found = false;
  CaeaRecord caea;
  bool reported_idle = false;  // the point of sale was reported "sin movimiento"
};

// The CAEA's own observations on one detail dated `cbte_fch`.
void check_against_caea(const CaeaOfDetail& c, const std::string& cbte_fch, long long today,
                        std::vector<Observation>* obs) {
  // Without a record there are no dates to compare, so the other checks are skipped. Past this
  // point the observations add up, and one detail can get several.
  if (!c.found) {
    obs->push_back({kUnknownCaea,
                    "El CAEA informado no existe o no corresponde a la CUIT "
                    "emisora."});
    return;
  }
  // These three were written by Caea::ask through yyyymmdd, so their parse results are not tested;
  // the voucher's date comes from the request and is.
  long long from = 0, to = 0, tope = 0, day = 0;
  parse_yyyymmdd(c.caea.vig_desde, &from);
  parse_yyyymmdd(c.caea.vig_hasta, &to);
  parse_yyyymmdd(c.caea.tope_inf, &tope);
  // A date that is empty or malformed fails to parse and gets the same observation as one outside
  // the period. Both ends of the period count as inside.
  if (!parse_yyyymmdd(cbte_fch, &day) || day < from || day > to || day > today)
    obs->push_back({kDateOutside,
                    "La fecha del comprobante (CbteFch) debe estar dentro del "
                    "periodo del CAEA, del " +
                        c.caea.vig_desde + " al " + c.caea.vig_hasta +
                        ", y no ser posterior a hoy."});
  // The deadline day itself is still in time. A period ending on July 15 has its deadline on July
  // 23, so July 24 is the first day refused.
  if (today > tope)
    obs->push_back({kPastDeadline, "El plazo para informar comprobantes del CAEA " + c.caea.caea +
                                       " vencio el " + c.caea.tope_inf + "."});
  if (c.reported_idle)
    obs->push_back(
        {kHadActivity, "El punto de venta fue informado sin movimiento para este CAEA."});
}

// The Errors that refuse asking for the CAEA of `p` today (`granted`: one
// was already), or "".
std::string ask_refusal(const Period& p, bool granted, long long today) {
  // Tested before the window, so asking again after the period has ended still points to the
  // existing CAEA.
  if (granted)
    return errors(kAlreadyGranted, "Ya existe un CAEA otorgado para el periodo " + describe(p) +
                                       ". Consultar metodo FECAEAConsultar.");
  // For a period starting on July 1 the first day allowed is June 26.
  if (today < p.from - kAskAheadDays)
    return errors(kOutsideWindow, "El CAEA del periodo " + describe(p) +
                                      " puede solicitarse a partir del " +
                                      yyyymmdd(p.from - kAskAheadDays) + ".");
  if (today > p.to)
    return errors(kOutsideWindow, "El periodo " + describe(p) + " finalizo el " + yyyymmdd(p.to) +
                                      "; ya no puede solicitarse su CAEA.");
  return "";
}

// A point of sale to be reported without activity under a CAEA.
struct IdlePoint {
  long long pto = 0;
  bool found = false;  // the CAEA is one of this issuer's
  CaeaRecord caea;
  long long informed = 0;  // vouchers it informed under the CAEA
  bool reported = false;   // already reported
};

// The Errors that refuse reporting it today, or "".
std::string idle_refusal(const IdlePoint& p, long long today) {
  const std::string pto = std::to_string(p.pto);
  long long from = 0, tope = 0;
  if (!p.found)
    return errors(kUnknownCaea, "El CAEA informado no existe o no corresponde a la CUIT emisora.");
  parse_yyyymmdd(p.caea.vig_desde, &from);
  parse_yyyymmdd(p.caea.tope_inf, &tope);
  if (today < from)
    return errors(kPeriodNotStarted, "El periodo del CAEA comienza el " + p.caea.vig_desde + ".");
  if (today > tope)
    return errors(kPastDeadline, "El plazo para informar el CAEA " + p.caea.caea + " vencio el " +
                                     p.caea.tope_inf + ".");
  if (p.informed > 0)
    return errors(kHadActivity,
                  "El punto de venta " + pto + " informo comprobantes con este CAEA.");
  if (p.reported)
    return errors(kReportedTwice,
                  "El punto de venta " + pto + " ya fue informado sin movimiento para este CAEA.");
  return "";
}

}  // namespace

// Grants at most one code per issuer, period and orden by looking for an existing record first.
// The checks run from cheap to costly: caller, fields, period, store, window.
Reply Caea::ask(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECAEASolicitar", "", outcome);
  Period p;
  std::string unparsable;
  std::string refused = read_period(op, &p, &unparsable);
  if (!unparsable.empty()) return unreadable(unparsable, outcome);
  // The clock is read once, so the day that is judged and the time stamped on the record cannot
  // fall on different sides of midnight.
  const long long now = now_unix(), today = ar_day(now);
  CaeaRecord c;
  bool found = false;
  // The lookup is skipped for an invalid period because `p` was never filled.
  if (refused.empty() && !store_->find_caea(caller.cuit, p.periodo, p.orden, &c, &found))
    return storage_failure(store_, outcome);
  if (refused.empty()) refused = ask_refusal(p, found, today);
  if (!refused.empty()) {
    *outcome = "Err: CAEA refused";
    return result("FECAEASolicitar", refused);
  }
  c.cuit = caller.cuit;
  c.periodo = p.periodo;
  c.orden = p.orden;
  c.vig_desde = yyyymmdd(p.from);
  c.vig_hasta = yyyymmdd(p.to);
  c.tope_inf = yyyymmdd(p.to + kInformDays);
  c.fch_proceso = ar_stamp(now);
  // The chain stops at the first failure. fresh_code must come before add_caea because it fills
  // the code the record is stored under, and the answer is built only after the commit.
  if (!store_->begin() || !fresh_code(store_, &c.caea) || !store_->add_caea(c) || !store_->commit())
    return storage_failure(store_, outcome);
  *outcome = "CUIT " + caller.cuit + " CAEA granted for " + describe(p);
  return result("FECAEASolicitar", result_get(c));
}

// No window applies here: a CAEA can be read back after its period and deadline have passed.
Reply Caea::read_back(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECAEAConsultar", "", outcome);
  Period p;
  std::string unparsable;
  const std::string refused = read_period(op, &p, &unparsable);
  if (!unparsable.empty()) return unreadable(unparsable, outcome);
  if (!refused.empty()) {
    *outcome = "Err: bad period";
    return result("FECAEAConsultar", refused);
  }
  CaeaRecord c;
  bool found = false;
  if (!store_->find_caea(caller.cuit, p.periodo, p.orden, &c, &found))
    return storage_failure(store_, outcome);
  if (!found) {
    *outcome = "Err 602";
    return result("FECAEAConsultar", errors(602, kNotFound));
  }
  *outcome = "CUIT " + caller.cuit + " CAEA of " + describe(p);
  return result("FECAEAConsultar", result_get(c));
}

// Informs vouchers issued under CAEAs. A fault in the request refuses the batch as a whole before
// begin; after that, each detail is granted or refused on its own and the granted ones are
// committed together.
Reply Caea::inform(const SoapCall& call, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECAEARegInformativo", "", outcome);
  BatchRequest req;
  std::string error;
  if (!read_batch(call.operation, true, &req, &error)) return unreadable(error, outcome);
  const long long now = now_unix(), today = ar_day(now);
  const std::string fch_proceso = ar_stamp(now);
  std::string refused = check_batch_header(req, opts_.reg_x_req);
  // The point of sale is looked up only when the header holds, so its number is within range by
  // then.
  if (refused.empty()) {
    const std::string why = points_.refusal(req.pto, true, today);
    if (!why.empty()) refused = errors(kPointNotEnabled, why);
  }
  if (!refused.empty()) {
    *outcome = "Err: request refused";
    // The header goes back with Resultado "R" and the Errors, with no detail responses.
    return result("FECAEARegInformativo", cab_resp(caller.cuit, req, fch_proceso, "R") + refused);
  }
  // Begun before the lookups, so that what they find, the last number and the new vouchers all
  // belong to one begin and commit.
  if (!store_->begin()) return storage_failure(store_, outcome);
  // Each detail names its own CAEA, so the references are kept per detail, at the same index as
  // the vouchers.
  std::vector<CaeaOfDetail> refs(req.dets.size());
  for (size_t i = 0; i < refs.size(); ++i) {
    std::vector<NoActivity> idle;
    // Idle reports are looked up only for a CAEA that was found.
    if (!store_->find_caea_code(caller.cuit, req.caea_codes[i], &refs[i].caea, &refs[i].found) ||
        (refs[i].found && !store_->no_activity(caller.cuit, req.caea_codes[i], req.pto, &idle)))
      return storage_failure(store_, outcome);
    refs[i].reported_idle = !idle.empty();
  }
  RuleContext ctx;
  ctx.cbte_tipo = static_cast<int>(req.tipo);
  ctx.today = today;
  ctx.lenient_receptor = opts_.lenient_receptor;
  ctx.caea = true;
  // Gets the date as sent in the request, not the one check_voucher put in the verdict.
  auto extra = [&](size_t i, std::vector<Observation>* obs) {
    check_against_caea(refs[i], req.vouchers[i].cbte_fch, today, obs);
  };
  // Runs only for a detail without observations, so refs[i].found holds here and vig_hasta is
  // filled.
  auto keep = [&](size_t i, Verdict* v) {
    v->code = req.caea_codes[i];
    v->code_vto = refs[i].caea.vig_hasta;
    VoucherRecord rec;
    rec.cuit = caller.cuit;
    rec.pto_vta = static_cast<int>(req.pto);
    rec.cbte_tipo = static_cast<int>(req.tipo);
    rec.desde = req.vouchers[i].desde;
    rec.hasta = req.vouchers[i].hasta;
    rec.cbte_fch = v->date;
    rec.cae = v->code;
    rec.cae_vto = v->code_vto;
    rec.fch_proceso = fch_proceso;
    rec.detail_xml = voucher_as_sent(req.dets[i], v->date);
    rec.emision_tipo = "CAEA";
    return store_->add_voucher(rec);
  };
  std::vector<Verdict> verdicts;
  // The order is needed: last_voucher fills ctx.last before `ctx` is copied into judge_in_order,
  // and a `keep` that failed stops the chain before the commit.
  if (!store_->last_voucher(caller.cuit, static_cast<int>(req.pto), ctx.cbte_tipo, &ctx.last) ||
      !judge_in_order(req, ctx, call.detail_limit, extra, keep, &verdicts) || !store_->commit())
    return storage_failure(store_, outcome);
  return result("FECAEARegInformativo",
                batch_answer(caller.cuit, req, fch_proceso, verdicts, outcome));
}

// Records that a point of sale issued nothing under a CAEA. Fields are read before the caller's
// error is looked at, because the refusal repeats CAEA and PtoVta; an unreadable field is
// therefore answered first.
Reply Caea::no_activity(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  FieldReader f(op);
  const long long pto = f.integer("PtoVta");
  const std::string code = f.text("CAEA");
  if (!f.ok()) return unreadable(f.error(), outcome);
  const long long now = now_unix(), today = ar_day(now);
  const std::string head = element("CAEA", code) + element("FchProceso", ar_stamp(now)) +
                           element("PtoVta", std::to_string(pto));
  if (caller.error_code)
    return caller.refusal("FECAEASinMovimientoInformar", head + element("Resultado", "R"), outcome);
  // This request carries no voucher type, so a fixed 1 fills that argument and the PtoVta range is
  // the check wanted here.
  std::string refused = check_pto_tipo(pto, 1);
  const std::string why = points_.refusal(pto, true, today);
  // A number out of range keeps its own error; the point's refusal counts only when the range
  // check passed.
  if (refused.empty() && !why.empty()) refused = errors(kPointNotEnabled, why);
  if (refused.empty()) {
    IdlePoint idle;
    idle.pto = pto;
    std::vector<NoActivity> already;
    // Vouchers and earlier reports are counted only under a CAEA that was found; otherwise the
    // defaults stay and idle_refusal stops at `found`.
    if (!store_->find_caea_code(caller.cuit, code, &idle.caea, &idle.found) ||
        (idle.found && (!store_->count_informed(caller.cuit, code, pto, &idle.informed) ||
                        !store_->no_activity(caller.cuit, code, pto, &already))))
      return storage_failure(store_, outcome);
    idle.reported = !already.empty();
    refused = idle_refusal(idle, today);
  }
  if (!refused.empty()) {
    *outcome = "Err: sin movimiento refused";
    return result("FECAEASinMovimientoInformar", head + element("Resultado", "R") + refused);
  }
  NoActivity r;
  r.caea = code;
  r.pto_vta = pto;
  // Taken from the same `now` as `head`, so the stored stamp equals the one in the answer.
  r.fch_proceso = ar_stamp(now);
  if (!store_->begin() || !store_->add_no_activity(caller.cuit, r) || !store_->commit())
    return storage_failure(store_, outcome);
  *outcome = "CUIT " + caller.cuit + " pto " + std::to_string(pto) + " sin movimiento";
  return result("FECAEASinMovimientoInformar", head + element("Resultado", "A"));
}

// Lists the stored idle reports for one CAEA and point of sale. The CAEA itself is not looked up:
// the answer rests only on whether rows came back.
Reply Caea::no_activity_read_back(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECAEASinMovimientoConsultar", "", outcome);
  FieldReader f(op);
  const std::string code = f.text("CAEA");
  const long long pto = f.integer("PtoVta");
  if (!f.ok()) return unreadable(f.error(), outcome);
  std::vector<NoActivity> rows;
  if (!store_->no_activity(caller.cuit, code, pto, &rows)) return storage_failure(store_, outcome);
  if (rows.empty()) {
    *outcome = "Err 602";
    return result("FECAEASinMovimientoConsultar", errors(602, kNotFound));
  }
  std::string out = "<ResultGet>";
  for (const NoActivity& r : rows)
    out += "<FECAEASinMov>" + element("CAEA", r.caea) + element("FchProceso", r.fch_proceso) +
           element("PtoVta", std::to_string(r.pto_vta)) + "</FECAEASinMov>";
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(rows.size()) + " sin movimiento";
  return result("FECAEASinMovimientoConsultar", out + "</ResultGet>");
}

}  // namespace sbx
