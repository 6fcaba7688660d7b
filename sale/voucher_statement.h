// A statement about one voucher names it by parameters, so that its text
// is the same for every voucher and the connection prepares it once.
#ifndef VANDREL_SALE_VOUCHER_STATEMENT_H_
#define VANDREL_SALE_VOUCHER_STATEMENT_H_

#include "dbase/db.h"
#include "sale/voucher_key.h"

// The condition that selects the voucher's rows, for BindVoucher.
#define VANDREL_VOUCHER_CONDITION "tipo_comp=:TIPO and pos=:POS and nro=:NRO"
#include "sale/layer.h"

namespace vandrel::sale {

inline void BindVoucher(DbQuery& query, const VoucherKey& v) {
  query.ParamByName("TIPO").AsInteger(v.tipo);
  query.ParamByName("POS").AsInteger(v.pos);
  query.ParamByName("NRO").AsInteger(v.nro);
}

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_VOUCHER_STATEMENT_H_
