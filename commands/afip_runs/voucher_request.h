// One voucher's request, assembled on the component from its rows in
// fact_e, fact_tr and fact_ca: header, VAT amounts, other taxes and
// associated vouchers. The request starts empty, so nothing of an earlier
// voucher reaches it.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_REQUEST_H_
#define VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_REQUEST_H_

#include "component/proxy/wsfev1_proxy.h"
#include "run_context/voucher_key.h"
#include "dbase/db.h"

#include "commands/afip_runs/afip_quotes.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/voucher_columns.h"

// `selection` stands on the voucher's row; `work` is reused for every
// look-up; `columns` tells which optional columns the tables have. A
// voucher in a foreign currency whose rows give no rate goes with AFIP's
// quote, from `quotes`. A VAT
// rate AFIP does not know, rows that disagree on a header value, or a
// value AFIP requires that the rows lack (required_values.h), is an
// EAfipError for the voucher. Returns what the request tells AFIP of the
// sale.
SentVoucher BuildRequest(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                         const VoucherKey& voucher, DbQuery& selection,
                         DbQuery& work);

#endif  // VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_REQUEST_H_
