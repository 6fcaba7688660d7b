#include "commands/afip_runs/required_values.h"

#include <string>

#include "run_context/afip_error.h"

namespace {

const RequiredColumn kSameCurrency = {"mismon", "C(1)", "S o N"};

bool Has(const std::vector<OptionalColumn>& present, const char* column) {
  for (const OptionalColumn& c : present)
    if (std::string(c.name) == column) return true;
  return false;
}

std::string Upper(const std::string& text) { return UpperName(text); }

void RequireSameCurrencyAnswer(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                               HeaderValues* h) {
  if (h->currency == "PES") {
    h->same_currency.clear();
    return;
  }
  const std::string answer = Upper(h->same_currency);
  if (answer == "S" || answer == "N") {
    h->same_currency = answer;
    return;
  }
  throw EAfipError(v.tipo, v.pos, v.nro,
                   FillColumnMessage("La AFIP exige indicar si un comprobante en moneda " +
                                   h->currency + " se cobra en esa misma moneda",
                               kSameCurrency, present, h->same_currency));
}

}  // namespace

std::string FillColumnMessage(const std::string& need, const RequiredColumn& r,
                              const std::vector<OptionalColumn>& present,
                              const std::string& given) {
  if (!Has(present, r.column))
    return need + ". Agregue a FACT_E la columna " + Upper(r.column) + ", " + r.type +
           ", con " + r.values + ".";
  const std::string label = ColumnLabel("fact_e", r.column);
  if (given.empty()) return need + ". Complete " + label + " con " + r.values + ".";
  return need + ". " + label + " dice \"" + given + "\": debe ser " + r.values + ".";
}

void CheckRequiredValues(const VoucherKey& voucher,
                         const std::vector<OptionalColumn>& present,
                         HeaderValues* header) {
  RequireSameCurrencyAnswer(voucher, present, header);
}
