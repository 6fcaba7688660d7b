// One voucher's request, assembled on the component from its rows in
// fact_e, fact_tr and fact_ca: header, VAT amounts, other taxes and
// associated vouchers. The request starts empty, so nothing of an earlier
// voucher reaches it.
#ifndef VANDREL_WORKFLOW_VOUCHER_REQUEST_H_
#define VANDREL_WORKFLOW_VOUCHER_REQUEST_H_

#include "component/wsfev1_proxy.h"
#include "run/voucher_key.h"
#include "platform/db.h"

#include "workflow/afip_record.h"

// `selection` stands on the voucher's row; `work` is reused for every
// look-up. A VAT rate AFIP does not know is an EAfipError for the voucher.
// Returns what the request tells AFIP of the sale.
SentVoucher BuildRequest(Wsfev1Proxy& wsfe, const VoucherKey& voucher,
                         TQuery& selection, TQuery& work);

#endif  // VANDREL_WORKFLOW_VOUCHER_REQUEST_H_
