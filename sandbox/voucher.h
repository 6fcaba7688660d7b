// One FECAEDetRequest, read, and the rules AFIP applies before granting it a
// CAE.
#ifndef VANDREL_SANDBOX_VOUCHER_H_
#define VANDREL_SANDBOX_VOUCHER_H_

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "sandbox/fields.h"
#include "sandbox/store.h"

namespace sbx {

struct VatItem {
  long long id = 0;
  Amount base, amount;
};

// One CbtesAsoc/CbteAsoc: only what the rules look at.
struct AssociatedItem {
  bool has_cuit = false;  // a CUIT greater than 0
  bool has_date = false;  // a valid yyyymmdd CbteFch
};

// One Opcionales/Opcional.
struct OptionalItem {
  std::string id, value;
};

struct VoucherRequest {
  long long concepto = 0, doc_tipo = 0, doc_nro = 0, desde = 0, hasta = 0;
  std::string cbte_fch;  // as sent; empty means today
  Amount total, tot_conc, neto, op_ex, trib, iva;
  std::string fch_serv_desde, fch_serv_hasta, fch_vto_pago;
  std::string mon_id;
  double mon_cotiz = 0;
  // CanMisMonExt, read only where the schema puts it (after MonCotiz,
  // before CondicionIVAReceptorId): elsewhere AFIP's reader skips it.
  std::string mismon;
  bool mismon_misplaced = false;
  bool has_condicion = false;
  long long condicion = 0;
  bool has_vat_block = false;
  std::vector<VatItem> vat;
  std::vector<Amount> taxes;  // Tributos/Tributo/Importe
  std::vector<AssociatedItem> associated;
  std::vector<OptionalItem> optionals;
  // PeriodoAsoc, as sent.
  bool has_period = false;
  std::string period_from, period_to;
};

// False when a field does not parse; `error` then says which.
bool read_voucher(pugi::xml_node det, VoucherRequest* out, std::string* error);

struct Observation {
  int code;
  std::string message;
};

struct RuleContext {
  int cbte_tipo = 0;
  LastVoucher last;     // of this issuer, point of sale and type
  long long today = 0;  // Argentine day number
  bool lenient_receptor = false;
  // Informing a CAEA voucher: its date is required and checked against its
  // CAEA's period by the caller, not against today's window.
  bool caea = false;
};

// Every reason to refuse the voucher; empty means it is granted.
// `date` receives the voucher's date (the one sent, or today's).
std::vector<Observation> check_voucher(const VoucherRequest& v, const RuleContext& ctx,
                                       std::string* date);

// The voucher as sent, its elements re-written unprefixed, with its date
// filled in: what FECompConsultar gives back.
std::string voucher_as_sent(pugi::xml_node det, const std::string& date);

// 'A', 'B', 'C', or 0 for a type the sandbox does not know.
char voucher_class(long long cbte_tipo);

// Debit and credit notes of credit invoices (FCE): 202, 203, 207, 208,
// 212, 213.
bool is_credit_invoice_note(long long cbte_tipo);
// Every debit and credit note: 2, 3, 7, 8, 12, 13 and those of credit
// invoices.
bool is_note(long long cbte_tipo);
// The credit invoices themselves: 201, 206, 211.
bool is_credit_invoice(long long cbte_tipo);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_VOUCHER_H_
