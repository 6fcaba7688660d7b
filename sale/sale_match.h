// Whether AFIP's record of a voucher number is the rows' very sale. A CAE
// belongs to a sale, so AFIP's record may take the place of a grant only
// when every field of it agrees with the rows: a record that agrees on
// date, total and buyer alone may still be another sale (the same total
// split otherwise between rates, or between exempt and non-taxed amounts).
#ifndef VANDREL_SALE_SALE_MATCH_H_
#define VANDREL_SALE_SALE_MATCH_H_

#include <string>

#include "sale/sale_record.h"
#include "sale/layer.h"

namespace vandrel::sale {

// Where AFIP's record differs from the rows' sale, one "what: FACT_E x,
// AFIP y" per field, joined by "; "; empty when the record is this sale.
// Amounts agree within half a cent; VAT and other taxes are compared per
// id. The quote counts only when the rows give one (rows.rate_given), the
// service period only for services, the buyer's VAT condition only when
// the rows give one, and CanMisMonExt and Opcionales only when both sides
// carry them. A note's period counts always.
std::string SaleDifferences(const SaleRecord& rows, const SaleRecord& afip);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_SALE_MATCH_H_
