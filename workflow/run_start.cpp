/*
 * Selects the vouchers of a run and logs the component in, keeping the voucher at hand in the
 * shared run context. OpenVoucherSelection must come before LogIn, which reports a refusal with
 * the type and point of sale stored there and the number on the selection's current row.
 * TakeVoucher then refreshes the context from whichever row the selection stands on.
 */
#include "workflow/run_start.h"

#include <cstdio>
#include <string>

#include "frontend/afip_error.h"
#include "frontend/run_context.h"

namespace {

// The range clause goes between these two halves.
const char kSelectionHead[] =
    "select (select sum(parcial) from fact_e where f.nro = nro and "
    "f.tipo_comp = tipo_comp and f.pos = pos and iva not in (0, -1) ) as "
    "neto, cuit, tipo_comp, pos, nro, fecha,(select sum(parcial*iva/100) "
    "from fact_e where f.nro = nro and f.tipo_comp = tipo_comp and f.pos = "
    "pos and iva not in (0, -1) ) as importe_iva, tipodoc, total from fact_e f";
// Grouping folds a voucher's item rows into one, provided they agree on all the listed columns; a
// differing fecha or total would split it into two.
const char kSelectionTail[] =
    " group by cuit, tipo_comp, pos, nro, fecha, tipodoc, total order by nro";
const char kRangeClause[] =
    " where tipo_comp=%d and pos=%d and nro between %d and %d";

// A pos of -1 means no filter, and tipo, desde and hasta are then ignored. Otherwise tipo 6, pos
// 3, desde 10, hasta 12 selects numbers 10 to 12, both ends included.
std::string SelectionStatement(const RunContext& run) {
  std::string sql = kSelectionHead;
  if (run.pos != -1) {
    char range[160];
    std::snprintf(range, sizeof range, kRangeClause, run.tipo, run.pos,
                  run.desde, run.hasta);
    sql += range;
  }
  return sql + kSelectionTail;
}

}  // namespace

void OpenVoucherSelection(TQuery& selection) {
  RunContext& run = Run();
  // Build the statement before the assignments below: they overwrite run.pos and run.tipo, which
  // are its filter, and would replace a -1.
  selection.SetSQL(SelectionStatement(run));
  selection.Open();
  if (selection.RecordCount() == 0)
    throw Exception("No se encontrado el comprobante especificado");
  run.pos = selection.FieldByName("pos").AsInteger();
  run.tipo = selection.FieldByName("tipo_comp").AsInteger();
  // A failure before the first voucher is sent (the login's own calls)
  // belongs to the first selected voucher, as a refused login does.
  run.nro = selection.FieldByName("nro").AsInteger();
}

VoucherKey TakeVoucher(TQuery& selection) {
  RunContext& run = Run();
  run.pos = selection.FieldByName("pos").AsInteger();
  run.tipo = selection.FieldByName("tipo_comp").AsInteger();
  run.nro = selection.FieldByName("nro").AsInteger();
  return VoucherKey{run.tipo, run.pos, run.nro};
}

void LogIn(Wsfev1Proxy& wsfe, TQuery& selection) {
  RunContext& run = Run();
  wsfe.Cuit(run.cuit);
  wsfe.ServiceUrl(WsfeEndpoint(run.modo));
  run.auth_endpoint = WsaaEndpoint(run.modo);
  if (!wsfe.Login("certificado.crt", "clave.key", run.auth_endpoint)) {
    std::string why = wsfe.ErrorDescription();
    throw EAfipError(run.tipo, run.pos,
                     selection.FieldByName("nro").AsInteger(),
                     "Error de login: " + why);
  }
}
