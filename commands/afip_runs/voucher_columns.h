// The optional columns of a shop's tables, as one voucher's request reads
// them: fact_e's header values (concept, service period, payment due date,
// currency and rate, the buyer's VAT condition, a note's period) and
// fact_ca's associated voucher's CUIT and date. Where a table lacks them,
// the request is what it has always been.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_COLUMNS_H_
#define VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_COLUMNS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbase/db.h"
#include "sale/optional_columns.h"
#include "sale/voucher_key.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// Which optional columns the tables have, looked up once per run, at the
// first voucher that reads the table anyway: a missing table still fails
// where it always did.
class RequestColumns {
 public:
  explicit RequestColumns(DbConnection& tables) : tables_(tables) {}
  const std::vector<OptionalColumn>& Header();      // of fact_e
  const std::vector<OptionalColumn>& Associated();  // of fact_ca

 private:
  DbConnection& tables_;
  std::optional<std::vector<OptionalColumn>> header_, associated_;
};

// A voucher's header values beyond the original table, and the total its
// rows set. As constructed, they are what a table without the columns
// sends.
struct HeaderValues {
  double total = 0;          // the rows' own total; 0: none set, computed
  int32_t concept = 1;       // 1 products, 2 services, 3 both
  int32_t service_from = 0;  // yyyymmdd; 0 is not sent
  int32_t service_to = 0;
  int32_t payment_due = 0;
  std::string currency = "PES";
  double rate = 1.0;
  bool rate_given = false;         // a quote of the rows' own, not the default
  int32_t receptor_condition = 0;  // 0: the component's setting applies
  std::string same_currency;       // mismon as written; "": not given
  // A credit invoice's (FCE) optional fields, as written; "": not given.
  std::string cbu;        // the issuer's CBU
  std::string alias;      // its alias
  std::string transfer;   // SCA or ADC
  std::string annulment;  // a note's "anulacion", S or N
  // The period a debit or credit note adjusts (PeriodoAsoc), yyyymmdd; 0
  // is not sent.
  int32_t period_from = 0;
  int32_t period_to = 0;
};

// Blank and 0 are "not given" and send the default. A voucher whose rows
// disagree on a header value (the buyer's document, the date, a total two
// rows set, an optional column) is an EAfipError naming the column and the
// voucher, raised before anything of it reaches the component.
HeaderValues ReadHeaderValues(RequestColumns& columns, DbQuery& work, const VoucherKey& voucher);

// "tipo 1, punto de venta 3, nro 15": how the messages name a voucher.
std::string VoucherText(const VoucherKey& voucher);

// "a, b, c": the columns' names for a select list.
std::string SelectList(const std::vector<OptionalColumn>& columns);

// A date column's value as yyyymmdd text; empty when blank.
std::string DateText(const DbField& field);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_VOUCHER_COLUMNS_H_
