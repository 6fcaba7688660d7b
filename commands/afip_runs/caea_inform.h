// Informing AFIP of the vouchers issued under a CAEA (FECAEARegInformativo),
// from their details kept in vandrel-caea/, in batches per point of sale
// and type as large as aut's (VANDREL_LOTE, or FECompTotXRequest's limit):
// - accepted: done, never sent again;
// - refused: AFIP's reason kept and shown, still pending;
// - past the CAEA's deadline (FchTopeInf): "vencido", shown on every run,
//   never holding the others back;
// - no answer: each voucher of the batch is looked up (FECompConsultar shows
//   an informed one with its CAEA): found, it is done; not there, it stays
//   pending. A voucher is marked as being sent before it goes, so that a run
//   killed meanwhile is settled the same way by the next one: none is
//   informed twice.
// Once a CAEA's period has ended, each contingency point of sale that issued
// nothing under it is reported (FECAEASinMovimientoInformar), once.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_CAEA_INFORM_H_
#define VANDREL_COMMANDS_AFIP_RUNS_CAEA_INFORM_H_

#include "commands/afip_runs/batch.h"
#include "component/proxy/wsfev1_proxy.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// The component is logged in. Raises only when AFIP stops answering.
void InformPending(Wsfev1Proxy& wsfe, const RunSettings& settings);
void InformPending(Wsfev1Proxy& wsfe, const RunSettings& settings, BatchLimit& limit);

// "aut" after its own vouchers, AFIP having answered: informs what is
// pending; a failure is told on the console and never ends the run.
// `limit` is the run's, so that AFIP's is asked once.
void InformAfterRun(Wsfev1Proxy& wsfe, const RunSettings& settings, BatchLimit& limit);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_CAEA_INFORM_H_
