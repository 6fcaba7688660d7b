// One voucher's request, assembled on the component from its rows in
// fact_e, fact_tr and fact_ca: header, VAT amounts, other taxes and
// associated vouchers. The request starts empty, so nothing of an earlier
// voucher reaches it.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_REQUEST_H_
#define VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_REQUEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "component/proxy/wsfev1_proxy.h"
#include "sale/voucher_key.h"
#include "dbase/db.h"

#include "commands/afip_runs/afip_quotes.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/voucher_columns.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// What a voucher's rows say: the sale, the header values as read (the
// payment due date among them, which is sent but is no part of the sale),
// the VAT lines as the rows give them (a voucher outside VAT sends them to
// the component, which itemises none, so its sale has none), and the other
// taxes as sent.
// An other tax as the request carries it; the sale keeps its id and
// amount.
struct TaxLine {
  int32_t id = 0;  // AFIP's tax id
  std::string description;
  double base = 0;
  double rate = 0;
  double amount = 0;
};

// A voucher the request refers to (fact_ca), with its issuer and date
// when fact_ca has those columns (`detailed`).
struct AssociatedLine {
  int32_t tipo = 0;
  int32_t pos = 0;
  int32_t nro = 0;
  double cuit = 0;
  std::string date;
};

struct VoucherRows {
  SaleRecord sale;
  HeaderValues header;
  std::vector<SaleRecord::Vat> vat;
  std::vector<TaxLine> taxes;
  bool detailed = false;                   // the associated vouchers go with issuer and date
  std::vector<AssociatedLine> associated;  // read by PrepareRequest only
};

// `selection` stands on the voucher's row; `work` is reused for every
// look-up; `columns` tells which optional columns the tables have. A VAT
// rate AFIP does not know, or rows that disagree on a header value, is an
// EAfipError for the voucher. Calls no component.
VoucherRows ReadVoucherRows(RequestColumns& columns, const VoucherKey& voucher, DbQuery& selection,
                            DbQuery& work);

// Reads the rows and everything their request carries, and checks it: a
// value AFIP requires that the rows lack (required_values.h), or an
// associated voucher's CUIT that is none, is an EAfipError for the
// voucher. A voucher in a foreign currency whose rows give no rate goes
// with AFIP's quote, from `quotes`. `rows.sale` is what the request tells
// AFIP of the sale. Sends nothing: a batch gathers its vouchers first.
VoucherRows PrepareRequest(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                           const VoucherKey& voucher, DbQuery& selection, DbQuery& work);

// Adds the prepared voucher to the component's request: the voucher being
// built is closed first (NextInvoice) when `next`, else the request starts
// anew (ResetInvoice), so nothing of an earlier voucher reaches it.
void AddToRequest(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const VoucherRows& rows, bool next);

// A voucher's request alone: PrepareRequest, then AddToRequest anew.
// Returns what the request tells AFIP of the sale.
SaleRecord BuildRequest(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                        const VoucherKey& voucher, DbQuery& selection, DbQuery& work);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_REQUEST_H_
