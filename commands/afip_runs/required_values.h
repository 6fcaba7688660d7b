// What AFIP requires of a voucher beyond its amounts, checked on its rows
// before anything of it reaches the component: a shop is told which column
// of FACT_E to fill, and with what, rather than an AFIP code after the
// voucher was sent.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_REQUIRED_VALUES_H_
#define VANDREL_COMMANDS_AFIP_RUNS_REQUIRED_VALUES_H_

#include <string>
#include <vector>

#include "commands/afip_runs/voucher_columns.h"
#include "sale/optional_columns.h"
#include "sale/voucher_key.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// A column a voucher must fill: its name, its dBase type and the values it
// takes, in words.
struct RequiredColumn {
  const char* column;
  const char* type;
  const char* values;
};

// `need` (what AFIP asks, a sentence without its full stop), then what to
// do about the column: add it to fact_e (which has the columns `present`),
// fill it, or correct the value `given`.
std::string FillColumnMessage(const std::string& need, const RequiredColumn& column,
                              const std::vector<OptionalColumn>& present, const std::string& given);

// Leaves in `header` the values as the request sends them, or raises an
// EAfipError for the voucher that names the column, says what it must
// hold and, where fact_e lacks the column (`present` are the ones it has),
// that it must be added:
//   - a voucher in a currency other than pesos says whether it is paid in
//     that same currency (mismon, S or N); for pesos it is not sent;
//   - a MiPyME credit invoice (afip::IsFceInvoice) carries the issuer's CBU of
//     22 digits (cbu; its alias may go beside it) and the transfer option
//     (transfer, SCA or ADC);
//   - a note of one (afip::IsFceNote) says whether it annuls
//     the invoice (anulacion, S or N).
// Those optional fields are sent only with the vouchers that carry them.
void CheckRequiredValues(const VoucherKey& voucher, const std::vector<OptionalColumn>& present,
                         HeaderValues* header);

// Debit and credit notes: 2, 3, 7, 8, 12, 13 and those of credit invoices.
bool IsNote(int32_t voucher_type);

// What a debit or credit note adjusts: AFIP refuses one (10197) that names
// neither the vouchers (fact_ca; `associated` tells whether it has rows
// there) nor the period (per_desde and per_hasta, both, in order). Raises
// an EAfipError for the voucher naming both ways; the period goes only
// with notes, so on other vouchers it is cleared.
void CheckNoteReference(const VoucherKey& voucher, const std::vector<OptionalColumn>& present,
                        bool associated, HeaderValues* header);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_REQUIRED_VALUES_H_
