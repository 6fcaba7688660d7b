// One voucher in every table, statement, component call and report: its
// type, point of sale and number.
#ifndef VANDREL_SALE_VOUCHER_KEY_H_
#define VANDREL_SALE_VOUCHER_KEY_H_

#include <cstdint>
#include <tuple>
#include "sale/layer.h"

namespace vandrel::sale {

struct VoucherKey {
  int32_t tipo = 0;
  int32_t pos = 0;
  int32_t nro = 0;
  bool operator<(const VoucherKey& o) const {
    return std::tie(tipo, pos, nro) < std::tie(o.tipo, o.pos, o.nro);
  }
};

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_VOUCHER_KEY_H_
