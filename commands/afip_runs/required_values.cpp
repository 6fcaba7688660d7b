/*
 * Checks what a voucher's rows say beyond its amounts and leaves each value in the shared
 * HeaderValues in the form the request sends. One entry point settles the currency answer and the
 * credit invoice fields by voucher type; the other settles what a debit or credit note adjusts.
 * The first value that does not fit ends the check with an EAfipError, so the header may then be
 * only partly normalised. Refusals about a single column share one message builder, which words
 * its advice by whether the column exists, is blank or holds something else.
 */
#include "commands/afip_runs/required_values.h"

#include <cctype>
#include <string>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// Column names are in lower case because Has compares them exactly; FillColumnMessage changes the
// case only when it advises adding one.
const RequiredColumn kSameCurrency = {"mismon", "C(1)", "S o N"};
const RequiredColumn kCbu = {"cbu", "C(22)", "el CBU de 22 digitos"};
const RequiredColumn kTransfer = {"transfer", "C(3)", "SCA o ADC"};
const RequiredColumn kAnnulment = {"anulacion", "C(1)", "S o N"};

// One side becomes a std::string so that the names' characters are compared, not their pointers.
bool Has(const std::vector<OptionalColumn>& present, const char* column) {
  for (const OptionalColumn& c : present)
    if (std::string(c.name) == column) return true;
  return false;
}

std::string Upper(const std::string& text) { return UpperName(text); }

// Judges length and digits only, so a CBU written with spaces or hyphens is refused too.
bool IsCbu(const std::string& text) {
  if (text.size() != 22) return false;
  // The cast matters for accented characters: a negative char passed to isdigit is undefined
  // behaviour.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Raises the refusal of the voucher for `column`, which holds `given`.
[[noreturn]] void Refuse(const VoucherKey& v, const std::string& need, const RequiredColumn& column,
                         const std::vector<OptionalColumn>& present, const std::string& given) {
  throw EAfipError(v.tipo, v.pos, v.nro, FillColumnMessage(need, column, present, given));
}

void RequireSameCurrencyAnswer(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                               HeaderValues* h) {
  // For pesos an answer is dropped unread, even a wrong one. A blank moneda counts as pesos,
  // because ReadHeaderValues turns it into PES.
  if (h->currency == "PES") {
    h->same_currency.clear();
    return;
  }
  // The normalised copy is compared and sent, while a refusal quotes the text as the row holds it.
  const std::string answer = Upper(h->same_currency);
  if (answer != "S" && answer != "N")
    Refuse(v,
           "La AFIP exige indicar si un comprobante en moneda " + h->currency +
               " se cobra en esa misma moneda",
           kSameCurrency, present, h->same_currency);
  h->same_currency = answer;
}

void RequireCreditInvoiceFields(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                                HeaderValues* h) {
  const std::string invoice =
      "Una Factura de Credito Electronica MiPyME (tipo " + std::to_string(v.tipo) + ")";
  // Only the CBU and the transfer option are required; the alias passes through as given.
  if (!IsCbu(h->cbu))
    Refuse(v, invoice + " lleva el CBU del emisor, de 22 digitos", kCbu, present, h->cbu);
  const std::string transfer = Upper(h->transfer);
  if (transfer != "SCA" && transfer != "ADC")
    Refuse(v,
           invoice +
               " lleva la opcion de transferencia: SCA (sistema de circulacion "
               "abierta) o ADC (agente de deposito colectivo)",
           kTransfer, present, h->transfer);
  h->transfer = transfer;
  // The annulment answer belongs to notes, so one filled in on an invoice is not sent.
  h->annulment.clear();
}

void RequireNoteFields(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                       HeaderValues* h) {
  const std::string annulment = Upper(h->annulment);
  if (annulment != "S" && annulment != "N")
    Refuse(v,
           "Una nota de debito o credito de Factura de Credito Electronica MiPyME (tipo " +
               std::to_string(v.tipo) + ") debe indicar si anula la factura asociada",
           kAnnulment, present, h->annulment);
  h->annulment = annulment;
  // The reverse of the invoice case: a note keeps its annulment answer and loses the payment
  // fields.
  h->cbu.clear();
  h->alias.clear();
  h->transfer.clear();
}

const RequiredColumn kPeriodFrom = {"per_desde", "D", "el primer dia del periodo"};
const RequiredColumn kPeriodTo = {"per_hasta", "D", "el ultimo dia del periodo"};

std::string NoteText(const VoucherKey& v) {
  return "La nota de debito o credito " + VoucherText(v);
}

// Half a period, or one that ends before it starts, is no period: said
// here rather than by AFIP's code.
void RequireWholePeriod(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                        const HeaderValues& h) {
  // The caller comes here only with at least one date set, so a 0 below means that the other one
  // is present.
  const std::string need = NoteText(v) + " indica solo una fecha de su periodo asociado";
  if (h.period_from == 0) Refuse(v, need, kPeriodFrom, present, "");
  if (h.period_to == 0) Refuse(v, need, kPeriodTo, present, "");
  // Dates are yyyymmdd integers, so comparing the numbers compares the days: 20240301 to 20240228
  // is refused, while equal dates pass as a period of one day.
  if (h.period_from > h.period_to)
    throw EAfipError(v.tipo, v.pos, v.nro,
                     NoteText(v) + " tiene un periodo asociado que termina antes de empezar: " +
                         ColumnLabel("fact_e", "per_desde") + " " + std::to_string(h.period_from) +
                         ", " + ColumnLabel("fact_e", "per_hasta") + " " +
                         std::to_string(h.period_to) + ". Corrija las fechas.");
}

std::string NeitherMessage(const VoucherKey& v, const std::vector<OptionalColumn>& present) {
  const std::string need =
      NoteText(v) +
      " no indica que ajusta: la AFIP exige el comprobante asociado, en FACT_CA, o el "
      "periodo, en ";
  // With only one of the two columns in FACT_E, the advice is still to add both.
  if (Has(present, "per_desde") && Has(present, "per_hasta"))
    return need + ColumnLabel("fact_e", "per_desde") + " y " + ColumnLabel("fact_e", "per_hasta") +
           ".";
  return need + "las columnas PER_DESDE y PER_HASTA (D) que FACT_E no tiene: agreguelas.";
}

}  // namespace

// A type that FindVoucherType does not know is no note, so CheckNoteReference clears its period
// and raises nothing.
bool IsNote(int32_t tipo) {
  const afip::VoucherType* type = afip::FindVoucherType(tipo);
  // The notes of classes A, B and C and their FCE ones; M's are left as
  // they always were.
  return type != nullptr && type->kind != afip::Kind::kInvoice && type->letter != 'M';
}

void CheckNoteReference(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                        bool associated, HeaderValues* h) {
  if (!IsNote(v.tipo)) {
    h->period_from = h->period_to = 0;
    return;
  }
  // A period date is judged before `associated` is looked at: a note with rows in FACT_CA is still
  // refused for half a period.
  if (h->period_from != 0 || h->period_to != 0) return RequireWholePeriod(v, present, *h);
  if (!associated) throw EAfipError(v.tipo, v.pos, v.nro, NeitherMessage(v, present));
}

std::string FillColumnMessage(const std::string& need, const RequiredColumn& r,
                              const std::vector<OptionalColumn>& present,
                              const std::string& given) {
  // A missing column is tested first, since its value is also empty and would otherwise be told to
  // fill a column that is not there. For mismon holding "X" the last case applies: it quotes X and
  // asks for "S o N".
  if (!Has(present, r.column))
    return need + ". Agregue a FACT_E la columna " + Upper(r.column) + ", " + r.type + ", con " +
           r.values + ".";
  const std::string label = ColumnLabel("fact_e", r.column);
  if (given.empty()) return need + ". Complete " + label + " con " + r.values + ".";
  return need + ". " + label + " dice \"" + given + "\": debe ser " + r.values + ".";
}

void CheckRequiredValues(const VoucherKey& voucher, const std::vector<OptionalColumn>& present,
                         HeaderValues* header) {
  // Applies to every voucher type and comes first, so a voucher with several faults hears of its
  // currency answer before the rest.
  RequireSameCurrencyAnswer(voucher, present, header);
  if (afip::IsFceInvoice(voucher.tipo)) {
    RequireCreditInvoiceFields(voucher, present, header);
  } else if (afip::IsFceNote(voucher.tipo)) {
    RequireNoteFields(voucher, present, header);
  } else {
    // Only credit invoices carry them: a shop that writes its CBU on every
    // row sends it with none of its other vouchers.
    header->cbu.clear();
    header->alias.clear();
    header->transfer.clear();
    header->annulment.clear();
  }
}

}  // namespace vandrel::afip_runs
