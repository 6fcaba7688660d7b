/*
 * Gets the CAEA codes a shop needs for contingency invoicing, keeps them on file and, when the
 * settings ask for it, informs the vouchers issued under them. One command object holds the
 * component session and the code files, and its steps share both. Login comes first, then the
 * codes for the current and perhaps the next period, then the last numbers per point of sale. A
 * refused code or an unanswered number is told on the console and the run goes on, while a failed
 * login ends it.
 */
#include "commands/caea/caea_command.h"

#include <cstdio>
#include <set>

#include "afip/facts.h"
#include "commands/afip_runs/caea_inform.h"
#include "commands/caea/corrections.h"
#include "component/proxy/wsfev1_proxy.h"
#include "platform/exception.h"
#include "platform/program.h"
#include "run/caea_files.h"
#include "run/caea_warning.h"
#include "run/endpoints.h"
#include "commands/caea/layer.h"

namespace vandrel::caea {

namespace {

constexpr int kDaysAhead = 5;  // how early AFIP grants a period's CAEA

std::string PeriodText(const CaeaPeriod& p) {
  return std::to_string(p.period) + " quincena " + std::to_string(p.order);
}

// The first day as yyyymmdd text: period 202403 with order 1 gives 20240301, with order 2 gives
// 20240316.
std::string FirstDay(const CaeaPeriod& p) {
  return std::to_string(p.period) + (p.order == 1 ? "01" : "16");
}

class CaeaCommand {
 public:
  // The settings, tables and reporter are held by reference, so they must outlive the command.
  // Mode 0 files its codes under H, any other mode under P.
  CaeaCommand(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
              OutcomeReporter& reporter)
      : settings_(settings),
        tables_(tables),
        reporter_(reporter),
        wsfe_(component),
        files_(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit) {}

  void Run() {
    LogIn();
    const CaeaPeriod current = PeriodOfDate(TodayDate());
    const CaeaPeriod next = NextPeriod(current);
    Obtain(current, next);
    // The next period is asked for only once its window opens: if it starts on 20240316, from
    // 20240311 on.
    if (TodayDate() >= AddDays(FirstDay(next), -kDaysAhead)) Obtain(next, NextPeriod(next));
    NoteLastNumbers();
    if (settings_.informar == 1) {
      TakeCorrections(settings_, tables_, wsfe_, reporter_);
      InformPending(wsfe_, settings_);
    }
    WarnCaeaDeadline(settings_);
  }

 private:
  void Say(const std::string& line) { ConsoleWriteLine(line, settings_.ansi_code_page); }

  // The CUIT and service address are set before the login, and its failure throws before any code
  // is asked for. A warning is only shown.
  void LogIn() {
    wsfe_.Cuit(settings_.cuit);
    wsfe_.ServiceUrl(WsfeEndpoint(settings_.hosts, settings_.modo));
    if (!wsfe_.Login("certificado.crt", "clave.key", WsaaEndpoint(settings_.hosts, settings_.modo)))
      throw Exception("Error de login: " + wsfe_.ErrorDescription());
    std::string warning = wsfe_.LoginWarning();
    if (!warning.empty()) Say(warning);
  }

  // A code already held is read back from the file; otherwise asked for,
  // or read back from AFIP when it was granted before.
  void Obtain(const CaeaPeriod& period, const CaeaPeriod& after) {
    std::optional<CaeaCode> code = files_.CodeFor(period);
    if (!code) code = Ask(period, after);
    // Nothing more to say here: Ask has already told the user of the refusal.
    if (!code) return;
    Say("CAEA " + code->caea + " del periodo " + PeriodText(period) + ": vigente del " +
        DateText(code->valid_from) + " al " + DateText(code->valid_to) +
        "; informar sus comprobantes hasta el " + DateText(code->deadline) + ".");
  }

  std::optional<CaeaCode> Ask(const CaeaPeriod& period, const CaeaPeriod& after) {
    bool granted = wsfe_.CaeaRequest(period.period, period.order);
    // A period granted earlier is refused with this error, so its code is fetched by query. Any
    // other error stands as a refusal.
    if (!granted && wsfe_.ErrorCode() == afip::kCaeaAlreadyGranted)
      granted = wsfe_.CaeaQuery(period.period, period.order);
    if (!granted) {
      Say("La AFIP no otorga el CAEA del periodo " + PeriodText(period) + ": " +
          wsfe_.ErrorDescription() + " El del periodo " + PeriodText(after) +
          " se puede pedir a partir del " + DateText(AddDays(FirstDay(after), -kDaysAhead)) + ".");
      return std::nullopt;
    }
    // CaeaField names no period, so the values are read straight after the call that succeeded.
    CaeaCode code{files_.Environment(),
                  files_.Cuit(),
                  period,
                  wsfe_.CaeaField("CAEA"),
                  wsfe_.CaeaField("FchVigDesde"),
                  wsfe_.CaeaField("FchVigHasta"),
                  wsfe_.CaeaField("FchTopeInf")};
    files_.Keep(code);
    return code;
  }

  // The types in use on each contingency point of sale: those of fact_e
  // and those issued under a CAEA.
  std::set<int32_t> TypesOf(int32_t pos) {
    // The set merges both sources, so a type found in each is asked for once.
    std::set<int32_t> types;
    DbQuery query(tables_);
    char sql[128];
    std::snprintf(sql, sizeof sql, "select distinct tipo_comp from fact_e where pos=%d", pos);
    query.SetSQL(sql);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) types.insert(query.Fields(0).AsInteger());
    for (const CaeaVoucher& v : CaeaVoucherStore(files_).All())
      if (v.voucher.pos == pos) types.insert(v.voucher.tipo);
    return types;
  }

  void NoteLastNumbers() {
    for (int32_t pos : settings_.caea_points)
      for (int32_t tipo : TypesOf(pos)) {
        if (!wsfe_.LastAuthorized(pos, tipo)) {
          Say("Punto de venta de contingencia " + std::to_string(pos) + ", tipo " +
              std::to_string(tipo) + ": la AFIP no informo el ultimo numero. " +
              wsfe_.ErrorDescription());
          // One type without an answer leaves the others to be noted, and records nothing for
          // itself.
          continue;
        }
        double last = wsfe_.LastAuthorizedNumber();
        files_.NoteLast(pos, tipo, last);
        char number[32];
        // The number is a double; %.0f prints 1234 without decimals.
        std::snprintf(number, sizeof number, "%.0f", last);
        Say("Punto de venta de contingencia " + std::to_string(pos) + ", tipo " +
            std::to_string(tipo) + ": ultimo numero en la AFIP " + number + ".");
      }
  }

  const RunSettings& settings_;
  DbConnection& tables_;
  OutcomeReporter& reporter_;
  Wsfev1Proxy wsfe_;
  CaeaFiles files_;
};

}  // namespace

void RunCaea(const RunSettings& settings, DbConnection& tables, Iwsfev1* component,
             OutcomeReporter& reporter) {
  CaeaCommand(settings, tables, component, reporter).Run();
}

}  // namespace vandrel::caea
