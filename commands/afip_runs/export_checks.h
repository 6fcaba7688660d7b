// What an export voucher must say before it goes to AFIP, checked on
// vandrel's side so that the shop reads, in Spanish, which table, column
// and voucher to correct, rather than AFIP's code for it. Nothing that
// fails a check is sent.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_EXPORT_CHECKS_H_
#define VANDREL_COMMANDS_AFIP_RUNS_EXPORT_CHECKS_H_

#include "commands/afip_runs/export_voucher.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// Raises EAfipError for the voucher at its first fault: required columns
// blank or missing, no items, an item whose importe is not its quantity x
// price - discount to the cent, items that do not add up to the total, a
// fecha_pago where AFIP requires or refuses one, permits that do not
// follow permiso (or a permit on anything but goods), a note that names no
// voucher, a foreign currency without its quote.
void CheckExportVoucher(const ExportVoucher& voucher);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_EXPORT_CHECKS_H_
