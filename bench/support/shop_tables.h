// A shop's tables at any size, made by python3-dbf as the calling
// application makes them and filled through the engine in one statement
// per table (python3-dbf takes minutes for a million rows).
#ifndef VANDREL_BENCH_SUPPORT_SHOP_TABLES_H_
#define VANDREL_BENCH_SUPPORT_SHOP_TABLES_H_

#include <string>

namespace bench_support {

std::string ConnectionString(const std::string& folder);

// The aut and cmp runs' voucher selection without a range, verbatim.
extern const char kSelectEveryVoucher[];

struct Vouchers {
  int rows = 0;  // fact_e rows, three per voucher
  int tipo = 1;
  int pos = 3;
  std::string fecha = "20241004";
  bool associated = true;  // one fact_ca row per voucher
};

// Makes the three tables in `folder`. fact_e holds `rows` rows numbered
// from 1, three per voucher (rates 21, 10.5 and exempt); fact_tr one tax
// row per voucher.
void MakeShopTables(const std::string& folder, const Vouchers& vouchers);

// Appends one fact_e row (tipo_comp, pos, nro; the rest blank) as the
// shop's own dBase application does: under the file's lock, straight into
// the file, leaving any index beside it as it was.
void AppendAsTheShop(const std::string& folder, int tipo, int pos, int nro);

// The tables of `vouchers` one-row vouchers ("B" 6, point of sale 1,
// numbered from `first`, to a final consumer, 100 at 21 % VAT, dated
// `fecha`) as the test support's MakeTables takes them.
std::string FinalConsumerVouchers(int vouchers, const std::string& fecha, int first = 1);

}  // namespace bench_support

#endif  // VANDREL_BENCH_SUPPORT_SHOP_TABLES_H_
