/*
 * Goes over the kept CAEA vouchers and rebuilds the sale of those that are pending with a refusal
 * reason and have rows in fact_e. When the rebuilt sale differs from the kept one, the proxy gives
 * a new detail, the store is rewritten and the reporter gets the CAEA with its end date. A voucher
 * whose rows or detail fail is told on the console and left as kept, and the loop goes on.
 */
#include "commands/caea/corrections.h"

#include <cstdio>

#include "commands/afip_runs/run_start.h"
#include "commands/afip_runs/voucher_request.h"
#include "platform/program.h"
#include "run/afip_error.h"
#include "run/cae_journal.h"
#include "run/caea_files.h"
#include "commands/caea/layer.h"

namespace vandrel::caea {

namespace {

bool HasRows(DbQuery& work, const VoucherKey& v) {
  char sql[160];
  std::snprintf(sql, sizeof sql, "select nro from fact_e where tipo_comp=%d and pos=%d and nro=%d",
                v.tipo, v.pos, v.nro);
  work.SetSQL(sql);
  work.Open();
  return work.RecordCount() != 0;
}

}  // namespace

void TakeCorrections(const RunSettings& settings, DbConnection& tables, Wsfev1Proxy& wsfe,
                     OutcomeReporter& reporter) {
  CaeaFiles files(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit);
  CaeaVoucherStore store(files);
  DbQuery selection(tables);
  DbQuery work(tables);
  RequestColumns columns(tables);
  // As when it was issued: with the rate of its rows.
  AfipQuotes quotes = AfipQuotes::OwnRatesOnly(settings.ansi_code_page);
  for (CaeaVoucher& kept : store.All()) {
    // HasRows comes last so that fact_e is queried only for refused vouchers.
    if (kept.state != "pendiente" || kept.reason.empty() || !HasRows(work, kept.voucher)) continue;
    // The voucher's own selection, as "aut" makes it for a range.
    RunSettings one = settings;
    one.tipo = kept.voucher.tipo;
    one.pos = kept.voucher.pos;
    // An equal start and end narrow the selection to this one number; the copy keeps the caller's
    // own range intact.
    one.desde = one.hasta = kept.voucher.nro;
    OpenVoucherSelection(one, tables, selection, reporter);
    SaleRecord sale;
    try {
      sale = BuildRequest(wsfe, columns, quotes, kept.voucher, selection, work);
    } catch (const EAfipError& e) {
      // Rows that cannot make a voucher leave the kept one as it is; the
      // other vouchers are still informed.
      ConsoleWriteLine("Comprobante tipo " + std::to_string(kept.voucher.tipo) +
                           ", punto de venta " + std::to_string(kept.voucher.pos) + ", nro " +
                           std::to_string(kept.voucher.nro) +
                           ": no se toman sus filas de FACT_E. " + e.what(),
                       settings.ansi_code_page);
      continue;
    }
    if (SameSaleRecord(sale, kept.sale)) continue;
    // CaeaDetail is handed no sale, so it must follow the BuildRequest call made on the same proxy
    // for this voucher.
    std::string detail = wsfe.CaeaDetail(kept.voucher.tipo, kept.caea, JournalTime());
    if (detail.empty()) {
      ConsoleWriteLine(wsfe.ErrorDescription(), settings.ansi_code_page);
      continue;
    }
    kept.sale = sale;
    kept.detail = detail;
    // With no reason the voucher fails the test at the top of the loop, so later runs pass over it
    // unless a reason is set again.
    kept.reason.clear();
    store.Save(kept);
    ConsoleWriteLine("Comprobante tipo " + std::to_string(kept.voucher.tipo) + ", punto de venta " +
                         std::to_string(kept.voucher.pos) + ", nro " +
                         std::to_string(kept.voucher.nro) +
                         ": se informara con los datos corregidos en FACT_E.",
                     settings.ansi_code_page);
    reporter.ReportCaea(kept.voucher, kept.caea, kept.valid_to, sale);
  }
}

}  // namespace vandrel::caea
