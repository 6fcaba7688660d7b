// A sale in full: what a voucher's rows tell AFIP, and what AFIP's record
// of a voucher number holds. A CAE belongs to a sale, so AFIP's record of a
// number may take the place of a grant only when every field below agrees
// with the rows: a record that agrees on date, total and buyer alone may
// still be another sale (the same total split otherwise between rates, or
// between exempt and non-taxed amounts).
#ifndef VANDREL_RUN_CONTEXT_SALE_H_
#define VANDREL_RUN_CONTEXT_SALE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "run_context/afip_qr.h"

struct VatLine {
  int32_t id = 0;  // AFIP's VAT rate id
  double base = 0;
  double amount = 0;
};

struct TaxLine {
  int32_t id = 0;  // AFIP's tax id
  std::string description;
  double base = 0;
  double rate = 0;
  double amount = 0;
};

struct OptionalValue {
  std::string id;
  std::string value;
};

// The base holds date, total, currency, quote and buyer, as the QR code
// tells them. Amounts are those sent, rounded to cents.
struct Sale : AuthorizedSale {
  double net = 0;
  double exempt = 0;
  double non_taxed = 0;
  std::vector<VatLine> vat;
  std::vector<TaxLine> taxes;
  bool rate_given = true;  // false: the rows give no quote of their own
  int32_t concept = 1;     // 1 products, 2 services, 3 both
  std::string service_from, service_to;  // yyyymmdd; "" not given
  int32_t receptor_condition = 0;        // 0 not given
  std::string same_currency_payment;     // CanMisMonExt S/N; "" not given
  std::vector<OptionalValue> optionals;  // empty: not given
};

// Where AFIP's record differs from the rows, one "what: FACT_E x, AFIP y"
// per field, joined by "; "; empty when the record is this sale. Amounts
// agree within half a cent; VAT and other taxes are compared per id. The
// quote counts only when the rows give one, the service period only for
// services, the buyer's VAT condition only when the rows give one, and
// CanMisMonExt and Opcionales only when both sides carry them.
std::string SaleDifferences(const Sale& rows, const Sale& afip);

#endif  // VANDREL_RUN_CONTEXT_SALE_H_
