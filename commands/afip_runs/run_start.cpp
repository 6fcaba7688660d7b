#include "commands/afip_runs/run_start.h"

#include <string>

#include "run/afip_error.h"
#include "sale/afip_qr.h"
#include "run/ansi_file.h"
#include "run/endpoints.h"
#include "sale/qr_column.h"
#include "commands/afip_runs/writable_check.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// The range clause goes between these two halves.
const char kSelectionHead[] =
    "select (select sum(parcial) from fact_e where f.nro = nro and "
    "f.tipo_comp = tipo_comp and f.pos = pos and iva not in (0, -1) ) as "
    "neto, cuit, tipo_comp, pos, nro, fecha,(select sum(parcial*iva/100) "
    "from fact_e where f.nro = nro and f.tipo_comp = tipo_comp and f.pos = "
    "pos and iva not in (0, -1) ) as importe_iva, tipodoc, total from fact_e f";
const char kSelectionTail[] =
    " group by cuit, tipo_comp, pos, nro, fecha, tipodoc, total order by nro";

std::string SelectionStatement(const RunSettings& s) {
  std::string sql = kSelectionHead;
  if (!s.EveryVoucher()) sql += " where " + s.RangeCondition();
  return sql + kSelectionTail;
}

VoucherKey KeyOf(const DbQuery& selection) {
  return VoucherKey{selection.FieldByName("tipo_comp").AsInteger(),
                    selection.FieldByName("pos").AsInteger(),
                    selection.FieldByName("nro").AsInteger()};
}

// A qr column that cannot hold a selected voucher's image name whole is
// refused before anything reaches AFIP, rather than found out after a CAE.
void RefuseNarrowQrColumn(const RunSettings& settings, DbQuery& selection, DbConnection& tables) {
  std::string longest;
  for (selection.First(); !selection.Eof(); selection.Next()) {
    std::string name = AfipQrImageName(settings.cuit, KeyOf(selection));
    if (name.size() > longest.size()) longest = name;
  }
  selection.First();
  QrColumnTakes(tables, longest);
}

}  // namespace

void OpenVoucherSelection(const RunSettings& settings, DbConnection& tables, DbQuery& selection,
                          OutcomeReporter& reporter) {
  selection.SetSQL(SelectionStatement(settings));
  selection.Open();
  if (selection.RecordCount() == 0) throw Exception("No se encontrado el comprobante especificado");
  // A failure before the first voucher is sent (the login's own calls)
  // belongs to the first selected voucher, as a refused login does.
  TakeVoucher(selection, reporter);
  RefuseNarrowQrColumn(settings, selection, tables);
  RefuseWhatCannotBeWritten(settings, tables);
}

VoucherKey TakeVoucher(DbQuery& selection, OutcomeReporter& reporter) {
  VoucherKey v = KeyOf(selection);
  reporter.SetVoucherAtHand(v);
  return v;
}

void LogIn(Wsfev1Proxy& wsfe, const RunSettings& settings, const VoucherKey& first) {
  wsfe.Cuit(settings.cuit);
  wsfe.ServiceUrl(WsfeEndpoint(settings.hosts, settings.modo));
  // WSAA refuses with a fault, not a numbered code: codigo 0.
  if (!wsfe.Login("certificado.crt", "clave.key", WsaaEndpoint(settings.hosts, settings.modo))) {
    std::string why = wsfe.ErrorDescription();
    throw EAfipError(first.tipo, first.pos, first.nro, "Error de login: " + why);
  }
  // Said before any voucher, while there is time to act on it (a
  // certificate about to expire, say).
  std::string warning = wsfe.LoginWarning();
  if (!warning.empty()) ConsoleWriteLine(warning, settings.ansi_code_page);
}

}  // namespace vandrel::afip_runs
