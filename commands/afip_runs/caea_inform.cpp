/*
 * Tells AFIP of the vouchers issued under a CAEA, its code for contingency use, and keeps each
 * one's state on file so that an interrupted run can be taken up again. Run settles vouchers whose
 * last sending had no answer, sets expired ones aside and sends the rest in batches by point of
 * sale and type. Judge then records AFIP's verdict on each voucher, and Advice words what the user
 * can do about a refusal. Codes that ended with no voucher at a point of sale are reported last,
 * once the vouchers are dealt with.
 */
#include "commands/afip_runs/caea_inform.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "afip/facts.h"
#include "commands/afip_runs/batch.h"
#include "platform/program.h"
#include "run/caea_files.h"
#include "sale/voucher_key.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// AFIP's observations of a detail refused for its number alone: after a
// refused detail, the next no longer follows the last one AFIP took.
bool NumberingAlone(const std::string& observations) {
  // The colon keeps a longer code that begins with the same digits from matching. A " | " means a
  // second observation, so the number is not the only complaint.
  return observations.rfind(std::to_string(afip::kNumberOrDate) + ":", 0) == 0 &&
         observations.find(" | ") == std::string::npos;
}

std::string Text(const VoucherKey& v) {
  return "tipo " + std::to_string(v.tipo) + ", punto de venta " + std::to_string(v.pos) + ", nro " +
         std::to_string(v.nro);
}

// A voucher moves from "pendiente" to "enviando" and then to "informado", back to "pendiente" or
// to "vencido". Each change is saved as it is made, because the stored state is what the next run
// starts from.
class Informer {
 public:
  Informer(Wsfev1Proxy& wsfe, const RunSettings& settings, BatchLimit& limit)
      : wsfe_(wsfe),
        settings_(settings),
        files_(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit),
        store_(files_),
        limit_(limit) {}

  void Run() {
    std::map<std::pair<int32_t, int32_t>, std::vector<CaeaVoucher>> batches;
    for (CaeaVoucher& v : store_.All()) {
      if (v.state == "informado") continue;
      // Settled before the deadline is looked at: a voucher AFIP already took must not be marked
      // expired because its answer was lost. Settle may leave it "informado", hence the second
      // test of that state.
      if (v.state == "enviando" && !Settle(v)) continue;
      if (v.state == "informado") continue;
      // The deadline day itself still counts as in time.
      if (v.state == "pendiente" && TodayDate() > v.deadline) Expire(v);
      if (v.state == "vencido") {
        NoteExpired(v.voucher);
        Say("Comprobante " + Text(v.voucher) + ": vencido, no se informo a la AFIP antes del " +
            run::DateText(v.deadline) + " (CAEA " + v.caea + ")." +
            (v.reason.empty() ? "" : " " + v.reason));
        continue;
      }
      // One request carries a single point of sale and type, so vouchers are grouped by both.
      // Sending waits until this loop ends, so Advice already knows of the expired vouchers found
      // here, whatever their place in the store.
      batches[{v.voucher.pos, v.voucher.tipo}].push_back(v);
    }
    // As many per request as "aut" sends: VANDREL_LOTE, or AFIP's limit.
    const size_t most = batches.empty() ? 1 : static_cast<size_t>(limit_.Get(wsfe_));
    // With 250 vouchers and a limit of 100, a group goes as 100, 100 and 50.
    for (auto& [key, vouchers] : batches)
      for (size_t at = 0; at < vouchers.size(); at += most)
        Send(key.first, key.second,
             std::vector<CaeaVoucher>(vouchers.begin() + at,
                                      vouchers.begin() + std::min(vouchers.size(), at + most)));
    ReportNoActivity();
  }

 private:
  void Say(const std::string& line) { ConsoleWriteLine(line, settings_.ansi_code_page); }

  // AFIP numbers what it is informed of per point of sale and type, so an
  // expired voucher holds back every later number there: the rows of those
  // are right, and correcting them cannot help.
  void NoteExpired(const VoucherKey& v) {
    // emplace leaves an existing entry alone, so the minimum is taken by hand: after 8 and then 5,
    // the entry is 5, the first number AFIP is still waiting for.
    auto [it, added] = expired_.emplace(std::make_pair(v.pos, v.tipo), v.nro);
    if (!added) it->second = std::min(it->second, v.nro);
  }

  // The causes are tried from the one the user can do least about. An expired lower number comes
  // first, then a lower number refused earlier in this run, and only then the voucher's own rows.
  // If 12 is refused for its data and 13 for its number alone, 12 is told to correct its rows and
  // 13 to wait for 12.
  std::string Advice(const CaeaVoucher& v) const {
    if (v.state == "vencido") return "";
    auto it = expired_.find({v.voucher.pos, v.voucher.tipo});
    if (it != expired_.end() && it->second < v.voucher.nro)
      return " La AFIP espera antes el nro " + std::to_string(it->second) +
             ", vencido sin informar: consulte a su contador como regularizarlo. Este "
             "comprobante queda pendiente.";
    auto refused = refused_.find({v.voucher.pos, v.voucher.tipo});
    if (refused != refused_.end() && refused->second < v.voucher.nro && NumberingAlone(v.reason))
      return " Lo rechazo solo porque antes rechazo el nro " + std::to_string(refused->second) +
             ": corrija las filas de ese comprobante y ejecute de nuevo vandrel caea -informar "
             "1. Este queda pendiente y se informa despues, sin cambios.";
    return " Corrija sus filas en FACT_E (mismo numero) y ejecute de nuevo vandrel caea "
           "-informar 1.";
  }

  void Expire(CaeaVoucher& v) {
    v.state = "vencido";
    store_.Save(v);
  }

  // A voucher sent without its answer read: AFIP's record tells whether it
  // was informed. False when AFIP cannot tell (it stays as it is).
  bool Settle(CaeaVoucher& v) {
    // The number alone proves nothing: the voucher counts as informed only if AFIP holds it under
    // this same CAEA.
    bool found = wsfe_.QueryVoucher(v.voucher.tipo, v.voucher.pos, v.voucher.nro);
    if (found && wsfe_.QueriedField("CodAutorizacion") == v.caea) {
      v.state = "informado";
      store_.Save(v);
      Say("Comprobante " + Text(v.voucher) + ": la AFIP ya lo tenia informado con el CAEA " +
          v.caea + ".");
      return true;
    }
    // Left as "enviando", so Run does not send it now and the next run asks about it again. Only
    // AFIP's plain answer that it has no such voucher makes it "pendiente" and free to be sent.
    if (found || wsfe_.ErrorCode() != afip::kNoneFound) {
      Say("Comprobante " + Text(v.voucher) +
          ": no se pudo saber si la AFIP lo recibio; no se informa de nuevo. " +
          (found ? "La AFIP tiene ese numero con otro codigo de autorizacion."
                 : wsfe_.ErrorDescription()));
      return false;
    }
    v.state = "pendiente";
    store_.Save(v);
    return true;
  }

  void Send(int32_t pos, int32_t tipo, std::vector<CaeaVoucher> batch) {
    // The state is saved before the request leaves, so if the program stops midway the next run
    // finds "enviando" and asks AFIP instead of sending blindly. The order of the details matters
    // too, as Judge matches answers to vouchers by position.
    for (CaeaVoucher& v : batch) {
      v.state = "enviando";
      store_.Save(v);
      wsfe_.CaeaAddDetail(v.detail);
    }
    bool answered = false;
    try {
      answered = wsfe_.CaeaInform(pos, tipo);
    } catch (const std::exception&) {
      // No answer: what AFIP took is settled by looking each voucher up.
      for (CaeaVoucher& v : batch) Settle(v);
      // Passed on after settling, so the batches still waiting are not sent; they keep their
      // stored state for the next run.
      throw;
    }
    // Refused as a whole, with no verdict per voucher: each one gets the same reason and returns
    // to "pendiente".
    if (!answered) {
      std::string why = wsfe_.ErrorDescription();
      for (CaeaVoucher& v : batch) {
        v.state = "pendiente";
        v.reason = why;
        store_.Save(v);
        Say("Comprobante " + Text(v.voucher) + ": la AFIP rechazo el informe. " + why);
      }
      return;
    }
    Judge(batch);
  }

  void Judge(std::vector<CaeaVoucher>& batch) {
    int32_t count = wsfe_.CaeaItemCount();
    for (size_t i = 0; i < batch.size(); ++i) {
      CaeaVoucher& v = batch[i];
      const int32_t index = static_cast<int32_t>(i);
      // An answer with fewer items than vouchers sent says nothing of the last ones, which go back
      // to "pendiente".
      if (index >= count) {
        v.state = "pendiente";
        store_.Save(v);
        continue;
      }
      if (wsfe_.CaeaItemResult(index) == "A") {
        v.state = "informado";
        v.reason.clear();
        store_.Save(v);
        Say("Comprobante " + Text(v.voucher) + ": informado a la AFIP (CAEA " + v.caea + ").");
        continue;
      }
      // Stored before Advice is called, which reads the reason and state from the voucher.
      // "vencido" is final here: later runs report it but do not send it.
      v.reason = wsfe_.CaeaItemObservations(index);
      v.state = v.reason.find(std::to_string(afip::kCaeaPastDeadline)) != std::string::npos
                    ? "vencido"
                    : "pendiente";
      store_.Save(v);
      if (v.state == "vencido") NoteExpired(v.voucher);
      // emplace keeps the first refusal of this run for the point of sale and type. Advice
      // compares with a strict "less than", so that voucher is never told to wait for itself.
      refused_.emplace(std::make_pair(v.voucher.pos, v.voucher.tipo), v.voucher.nro);
      Say("Comprobante " + Text(v.voucher) + ": la AFIP lo rechazo. " + v.reason + Advice(v));
    }
  }

  // A CAEA whose period ended, on a contingency point of sale with no
  // voucher issued under it.
  void ReportNoActivity() {
    const std::string today = TodayDate();
    // Read again after the sendings. A voucher in any state counts as issued, even an expired one,
    // since the code was used at that point of sale.
    std::vector<CaeaVoucher> all = store_.All();
    for (const CaeaCode& code : files_.Codes()) {
      // Reported only after the code's last valid day and up to its deadline: one valid to the
      // 15th with a deadline on the 23rd is reported from the 16th to the 23rd.
      if (today <= code.valid_to || today > code.deadline) continue;
      for (int32_t pos : settings_.caea_points) {
        bool issued = false;
        for (const CaeaVoucher& v : all)
          if (v.voucher.pos == pos && v.caea == code.caea) issued = true;
        if (issued || files_.NoActivityReported(code.caea, pos)) continue;
        // AFIP's reply that this was already reported counts as success, so it is noted and not
        // asked again. Another refusal is not noted, and a later run within the deadline tries
        // again.
        if (wsfe_.CaeaNoActivity(pos, code.caea) ||
            wsfe_.ErrorCode() == afip::kNoActivityReported) {
          files_.NoteNoActivity(code.caea, pos);
          Say("Punto de venta " + std::to_string(pos) + ": informado sin movimiento para el CAEA " +
              code.caea + ".");
        } else {
          Say("Punto de venta " + std::to_string(pos) +
              ": la AFIP no tomo el informe sin movimiento del CAEA " + code.caea + ". " +
              wsfe_.ErrorDescription());
        }
      }
    }
  }

  Wsfev1Proxy& wsfe_;
  const RunSettings& settings_;
  // Must stay declared before store_, which is built from it: members are initialised in the order
  // of declaration.
  CaeaFiles files_;
  CaeaVoucherStore store_;
  BatchLimit& limit_;
  std::map<std::pair<int32_t, int32_t>, int32_t> expired_;  // lowest per point of sale, type
  // The first refused in this informing, per point of sale and type.
  std::map<std::pair<int32_t, int32_t>, int32_t> refused_;
};

}  // namespace

void InformPending(Wsfev1Proxy& wsfe, const RunSettings& settings, BatchLimit& limit) {
  Informer(wsfe, settings, limit).Run();
}

void InformPending(Wsfev1Proxy& wsfe, const RunSettings& settings) {
  BatchLimit limit(settings);
  InformPending(wsfe, settings, limit);
}

// Runs after other work, so a failure here becomes a console message instead of an error of the
// whole run. Without contingency points of sale it does nothing.
void InformAfterRun(Wsfev1Proxy& wsfe, const RunSettings& settings, BatchLimit& limit) {
  if (settings.caea_points.empty()) return;
  try {
    InformPending(wsfe, settings, limit);
  } catch (const std::exception& e) {
    ConsoleWriteLine("No se pudo informar a la AFIP los comprobantes de contingencia: " +
                         std::string(e.what()) + " Quedan pendientes.",
                     settings.ansi_code_page);
  }
}

}  // namespace vandrel::afip_runs
