// An export voucher on the WSFEXv1 component: its request assembled
// (header, items, permits, associated vouchers) under a request Id, and
// AFIP's record of it (FEXGetCMP) set against the rows.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_EXPORT_REQUEST_H_
#define VANDREL_COMMANDS_AFIP_RUNS_EXPORT_REQUEST_H_

#include <string>

#include "commands/afip_runs/export_voucher.h"
#include "component/proxy/wsfex_proxy.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// The pending voucher is dropped first, so nothing of an earlier one
// reaches the request.
void AddExportRequest(WsfexProxy& fex, double request_id, const ExportVoucher& voucher);

// After a Query that found the voucher: where AFIP's record differs from
// the rows, one "what: FACT_x y, AFIP z" per value, joined by "; "; empty
// when it is the rows' very sale (header, items, permits and associated
// vouchers), which alone may take AFIP's CAE.
std::string ExportRecordDifferences(WsfexProxy& fex, const ExportVoucher& voucher);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_EXPORT_REQUEST_H_
