/*
 * Turns the XML of one voucher into a VoucherRequest, judges it against the numbering, date,
 * amount, VAT, currency and receptor rules, and writes it back as XML. read_voucher fills the
 * request and fails only on fields it cannot read; what the values mean is left to check_voucher,
 * which runs a Checker and returns the broken rules as observations. That check also settles the
 * voucher's date, in the form voucher_as_sent takes to write it out. The type predicates decide
 * which rules apply to which voucher. Nothing is kept between calls.
 */
#include "sandbox/voucher.h"

#include <cctype>
#include <cstdlib>

#include "sandbox/clock.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

// One text for all numbering and date faults: numbering_and_date adds it once, however many of its
// tests fail.
const char kNumberingMessage[] =
    "El numero o fecha del comprobante no se corresponde con el proximo a "
    "autorizar. Consultar metodo FECompUltimoAutorizado.";

// Sandbox codes for the checks the published list does not number.
enum Code {
  kConcepto = 10006,
  kDocument = 10015,
  kNumbering = 10016,
  kServiceDates = 10035,
  kAmounts = 10048,
  kVat = 10051,
  kCurrency = 10119,
  kAssociated = 10154,
  kReceptorMissing = 10242,
  kReceptorUnfit = 10243,
  kSameCurrency = 10244,
  kCreditInvoice = 10245,
  kCreditNote = 10246,
  kNoteReference = 10197,
  kPeriod = 10247,
};

const char kReceptorMissingMessage[] =
    "El campo Condicion Frente al IVA del receptor resultara obligatorio "
    "conforme lo reglamentado por la Resolucion General N 5616. Para mas "
    "informacion consultar metodo FEParamGetCondicionIvaReceptor.";

// Not a plain range: 7 lies between valid ids and is refused.
bool known_vat_id(long long id) {
  return id == 3 || id == 4 || id == 5 || id == 6 || id == 8 || id == 9;
}

// Part of AFIP's table of currencies (FEParamGetTiposMonedas): pesos,
// the dollar and the currencies a shop is likeliest to bill in.
bool known_currency(const std::string& id) {
  // Ids are compared as text, so leading zeros count: "002" is known, "2" is not.
  static const char* const known[] = {"PES", "DOL", "002", "010", "011", "012", "014", "015",
                                      "016", "018", "019", "021", "026", "029", "031", "032",
                                      "033", "034", "035", "060", "061", "062", "064"};
  for (const char* k : known)
    if (id == k) return true;
  return false;
}

// This list is exactly the union of the class A and class B lists in receptor_fits_class, which do
// not overlap. A condition added here but not there would be refused for both classes.
bool known_receptor_condition(long long c) {
  switch (c) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 15:
    case 16: return true;
    default: return false;
  }
}

// AFIP's table of conditions by class (RG 5616); C takes every one.
bool receptor_fits_class(long long c, char cls) {
  // Expects a condition that known_receptor_condition has accepted, since the last return takes
  // any number. Class 0, a type voucher_class does not know, passes there as well.
  if (cls == 'A') return c == 1 || c == 6 || c == 13 || c == 16;
  if (cls == 'B') return c == 4 || c == 5 || c == 7 || c == 8 || c == 9 || c == 10 || c == 15;
  return true;
}

// Runs the rules over one request and gathers what they find in obs_. A broken rule does not stop
// the ones after it, so one voucher can come back with several observations, even several under
// one code.
class Checker {
 public:
  Checker(const VoucherRequest& v, const RuleContext& ctx)
      : v_(v), ctx_(ctx), cls_(voucher_class(ctx.cbte_tipo)) {}

  // The order of the calls is the order of the observations returned. No check reads what another
  // one found, and *date is set whatever the outcome.
  std::vector<Observation> run(std::string* date) {
    concept_and_document();
    numbering_and_date(date);
    service_dates();
    amounts();
    vat();
    currency();
    same_currency();
    associated();
    note_reference();
    credit_invoice_optionals();
    if (!ctx_.lenient_receptor) receptor();
    return obs_;
  }

 private:
  void add(int code, const std::string& message) { obs_.push_back({code, message}); }

  void concept_and_document() {
    if (v_.concepto < 1 || v_.concepto > 3)
      add(kConcepto, "El campo Concepto debe ser 1 (productos), 2 (servicios) o 3 (ambos).");
    // At most one document observation comes out, from the first test that matches: a class A
    // voucher with DocTipo 99 hears about its class, not about DocNro. The bounds are the smallest
    // and largest 11-digit numbers, so 20123456789 passes and 2012345678 does not.
    if (v_.doc_tipo <= 0 || v_.doc_nro < 0) add(kDocument, "DocTipo y DocNro son obligatorios.");
    else if (cls_ == 'A' && v_.doc_tipo != 80)
      add(kDocument, "Para comprobantes clase A el DocTipo debe ser 80 (CUIT).");
    else if (v_.doc_tipo == 80 && (v_.doc_nro < 10000000000LL || v_.doc_nro > 99999999999LL))
      add(kDocument, "Para DocTipo 80 el DocNro debe ser una CUIT de 11 digitos.");
    else if (v_.doc_tipo == 99 && v_.doc_nro != 0)
      add(kDocument, "Para DocTipo 99 el DocNro debe ser 0.");
  }

  void numbering_and_date(std::string* date) {
    // With 41 as the last number, CbteDesde must be 42. A class B voucher may then cover 42 to 45
    // in one request, while class A must have CbteHasta equal to CbteDesde.
    bool wrong = v_.desde != ctx_.last.number + 1 || v_.hasta < v_.desde ||
                 (cls_ == 'A' && v_.hasta != v_.desde);
    // A missing date means today. One that does not parse is a fault, but the day still goes back
    // to today, so *date always gets a real date and the comparisons below have a value to work
    // on.
    long long day = ctx_.today;
    if (!v_.cbte_fch.empty() && !parse_yyyymmdd(v_.cbte_fch, &day)) {
      wrong = true;
      day = ctx_.today;
    }
    *date = yyyymmdd(day);
    long long last_day;
    // An empty last date skips the comparison. The same day as the last voucher is fine; only an
    // earlier one is wrong.
    if (!ctx_.last.date.empty() && parse_yyyymmdd(ctx_.last.date, &last_day) && day < last_day)
      wrong = true;
    // Products may be dated 5 days either side of today, services 10. An
    // informed CAEA voucher carries its own date, checked against its period.
    const long long window = v_.concepto == 1 ? 5 : 10;
    // Both ends of the window are allowed: with Concepto 1 and today as day 100, days 95 to 105
    // pass and 94 fails. For a CAEA voucher the fallback to today is not enough, so the date must
    // have been sent.
    if (ctx_.caea) wrong |= v_.cbte_fch.empty();
    else if (day < ctx_.today - window || day > ctx_.today + window) wrong = true;
    if (wrong) add(kNumbering, kNumberingMessage);
  }

  void service_dates() {
    if (v_.concepto != 2 && v_.concepto != 3) return;
    long long from, to, due;
    // The comparison of from and to is reached only when all three dates parsed, so neither is
    // read unset. A service that starts and ends on the same day is accepted.
    if (!parse_yyyymmdd(v_.fch_serv_desde, &from) || !parse_yyyymmdd(v_.fch_serv_hasta, &to) ||
        !parse_yyyymmdd(v_.fch_vto_pago, &due))
      add(kServiceDates,
          "Para Concepto 2 o 3 son obligatorios FchServDesde, FchServHasta y "
          "FchVtoPago (yyyymmdd).");
    else if (from > to) add(kServiceDates, "FchServDesde no puede ser posterior a FchServHasta.");
  }

  void amounts() {
    const Amount* all[] = {&v_.total, &v_.tot_conc, &v_.neto, &v_.op_ex, &v_.trib, &v_.iva};
    // Flags are gathered first, so several bad amounts still give one observation of each kind.
    bool negative = false, extra = false;
    for (const Amount* a : all) {
      negative |= a->cents < 0;
      extra |= a->extra_decimals;
    }
    for (const VatItem& i : v_.vat) extra |= i.amount.extra_decimals || i.base.extra_decimals;
    for (const Amount& t : v_.taxes) extra |= t.extra_decimals;
    if (negative) add(kAmounts, "Los importes no pueden ser negativos.");
    if (extra) add(kAmounts, "Los importes admiten como maximo dos decimales.");
    // Amounts are whole cents, which makes the comparison exact: a net of 100.00 with VAT of 21.00
    // needs a total of 121.00, that is 10000 + 2100 = 12100.
    if (v_.total.cents !=
        v_.tot_conc.cents + v_.neto.cents + v_.op_ex.cents + v_.trib.cents + v_.iva.cents)
      add(kAmounts,
          "El campo ImpTotal debe ser igual a la suma de ImpTotConc + ImpNeto + "
          "ImpOpEx + ImpTrib + ImpIVA.");
    // Wide sums: a body may carry thousands of items of 15-digit amounts.
    __int128 vat_sum = 0, tax_sum = 0;
    // With no items the sum stays 0, so a non-zero ImpIVA or ImpTrib without its detail is refused
    // here.
    for (const VatItem& i : v_.vat) vat_sum += i.amount.cents;
    for (const Amount& t : v_.taxes) tax_sum += t.cents;
    if (v_.iva.cents != vat_sum)
      add(kAmounts, "El campo ImpIVA debe ser igual a la suma de los importes de AlicIva.");
    if (v_.trib.cents != tax_sum)
      add(kAmounts, "El campo ImpTrib debe ser igual a la suma de los importes de Tributo.");
  }

  void vat() {
    for (const VatItem& i : v_.vat) {
      // The first unknown id ends the whole VAT check, so the class rules below run only on a list
      // of valid ids.
      if (!known_vat_id(i.id)) {
        add(kVat, "AlicIva/Id " + std::to_string(i.id) + " no es una alicuota de IVA valida.");
        return;
      }
    }
    // has_vat_block rather than the item list decides here: an Iva element without items is still
    // an Iva element, which class C must leave out.
    if (cls_ == 'C' && (v_.has_vat_block || v_.iva.cents != 0))
      add(kVat, "Los comprobantes clase C no discriminan IVA: Iva debe omitirse e ImpIVA ser 0.");
    if (cls_ != 'C' && v_.neto.cents > 0 && v_.vat.empty())
      add(kVat, "Si ImpNeto es mayor a 0 debe informarse el detalle de Iva.");
  }

  void currency() {
    // The tests go from missing to unknown to a rate that does not match, and the first hit is the
    // only one reported. PES at 1 and DOL at 950.5 pass; PES at 950.5 and DOL at 1 do not.
    if (v_.mon_id.empty() || v_.mon_cotiz <= 0)
      add(kCurrency, "MonId y MonCotiz son obligatorios; MonCotiz debe ser mayor a 0.");
    else if (!known_currency(v_.mon_id))
      add(kCurrency, "MonId " + v_.mon_id +
                         " no es una moneda valida. Consultar metodo "
                         "FEParamGetTiposMonedas.");
    else if (v_.mon_id == "PES" && v_.mon_cotiz != 1)
      add(kCurrency, "Para MonId PES la MonCotiz debe ser 1.");
    else if (v_.mon_id != "PES" && v_.mon_cotiz == 1)
      add(kCurrency,
          "Para una moneda extranjera la MonCotiz no puede ser 1. "
          "Consultar metodo FEParamGetCotizacion.");
  }

  // RG 5616: a voucher in a foreign currency says whether it is paid in
  // that same currency.
  void same_currency() {
    const bool foreign = !v_.mon_id.empty() && v_.mon_id != "PES";
    // Must come before the test for an empty value: read_same_currency leaves mismon empty when
    // the element is misplaced, and the voucher would otherwise be told that the field is missing.
    if (foreign && v_.mismon_misplaced)
      add(kSameCurrency, "El campo CanMisMonExt debe informarse a continuacion de MonCotiz.");
    else if (foreign && v_.mismon.empty())
      add(kSameCurrency,
          "El campo CanMisMonExt es obligatorio cuando MonId es distinto de "
          "PES. Valores posibles: S o N.");
    else if (!v_.mismon.empty() && v_.mismon != "S" && v_.mismon != "N")
      add(kSameCurrency, "El campo CanMisMonExt solo admite los valores S o N.");
  }

  // Null when the id was not sent. If an id is repeated, the first one counts. The pointer leads
  // into the request's own list and lives as long as that does.
  const std::string* optional(const char* id) const {
    for (const OptionalItem& o : v_.optionals)
      if (o.id == id) return &o.value;
    return nullptr;
  }

  // Credit invoices carry the seller's CBU (2101; the alias 2102 only
  // beside it) and the transfer option (27); their notes say whether they
  // cancel the invoice (22).
  void credit_invoice_optionals() {
    // The three optionals are judged apart, so a voucher without a CBU and without a transfer
    // option gets two observations. A missing alias is accepted; one that was sent must be well
    // formed.
    if (is_credit_invoice(ctx_.cbte_tipo)) {
      const std::string* cbu = optional("2101");
      const std::string* alias = optional("2102");
      const std::string* transfer = optional("27");
      if (!cbu || cbu->size() != 22 || cbu->find_first_not_of("0123456789") != std::string::npos)
        add(kCreditInvoice,
            "Para Facturas de Credito Electronica MiPyMEs es obligatorio el "
            "Opcional 2101 (CBU del emisor) de 22 digitos.");
      if (alias && !valid_alias(*alias))
        add(kCreditInvoice,
            "El Opcional 2102 (Alias del CBU) debe tener entre 6 y 20 "
            "caracteres: letras, digitos, punto o guion.");
      if (!transfer || (*transfer != "SCA" && *transfer != "ADC"))
        add(kCreditInvoice,
            "Para Facturas de Credito Electronica MiPyMEs es obligatorio el "
            "Opcional 27 (Transferencia) con valor SCA o ADC.");
    } else if (is_credit_invoice_note(ctx_.cbte_tipo)) {
      const std::string* anulacion = optional("22");
      if (!anulacion || (*anulacion != "S" && *anulacion != "N"))
        add(kCreditNote,
            "Las notas de debito y credito de Facturas de Credito Electronica "
            "MiPyMEs deben informar el Opcional 22 (Anulacion) con valor S o N.");
    }
  }

  // The length is counted in bytes. The cast is needed because isalnum is undefined for a negative
  // char, which a byte of an accented letter can be.
  static bool valid_alias(const std::string& a) {
    if (a.size() < 6 || a.size() > 20) return false;
    for (char c : a)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
  }

  // A note of a credit invoice must name the invoice it adjusts with the
  // invoice's issuer and date.
  void associated() {
    if (!is_credit_invoice_note(ctx_.cbte_tipo)) return;
    // Starts from the list not being empty, because the loop alone would call an empty list
    // complete. After that a single item without Cuit or date spoils the whole.
    bool complete = !v_.associated.empty();
    for (const AssociatedItem& a : v_.associated) complete &= a.has_cuit && a.has_date;
    if (!complete)
      add(kAssociated,
          "Las notas de debito y credito de Facturas de Credito Electronica "
          "MiPyMEs deben informar el comprobante asociado con su Cuit y su "
          "CbteFch.");
  }

  // A note names what it adjusts: its vouchers or a period, in order; no
  // other voucher carries a period.
  void note_reference() {
    // is_note covers the credit invoice notes too. Such a note with neither vouchers nor a period
    // therefore gets 10154 from associated() and 10197 here; a period spares it only the second.
    const bool note = is_note(ctx_.cbte_tipo);
    if (!v_.has_period) {
      if (note && v_.associated.empty())
        add(kNoteReference,
            "Para comprobantes de tipo nota de debito o credito es obligatorio informar "
            "comprobantes asociados (CbtesAsoc) o periodo asociado (PeriodoAsoc).");
      return;
    }
    long long from, to;
    // On a voucher that is not a note the period itself is the fault, so its dates are not looked
    // at.
    if (!note) add(kPeriod, "PeriodoAsoc solo puede informarse en notas de debito o credito.");
    else if (!parse_yyyymmdd(v_.period_from, &from) || !parse_yyyymmdd(v_.period_to, &to))
      add(kPeriod, "Los campos FchDesde y FchHasta de PeriodoAsoc son obligatorios (yyyymmdd).");
    else if (from > to)
      add(kPeriod, "El campo FchDesde de PeriodoAsoc no puede ser posterior a FchHasta.");
  }

  // Missing or not a condition at all: 10242; a condition that does not
  // fit the voucher's class: 10243.
  void receptor() {
    // Presence has its own flag, so a condition sent as 0 is reported as an invalid value and not
    // as a missing field.
    if (!v_.has_condicion) add(kReceptorMissing, kReceptorMissingMessage);
    else if (!known_receptor_condition(v_.condicion))
      add(kReceptorMissing, "El campo Condicion Frente al IVA del receptor informado (" +
                                std::to_string(v_.condicion) +
                                ") no es un valor valido. Consultar metodo "
                                "FEParamGetCondicionIvaReceptor.");
    else if (!receptor_fits_class(v_.condicion, cls_))
      add(kReceptorUnfit, std::string("El campo Condicion Frente al IVA del receptor no es "
                                      "valido para el comprobante clase ") +
                              cls_ +
                              " informado. Consultar metodo "
                              "FEParamGetCondicionIvaReceptor.");
  }

  // Both are references: the request and the context must outlive the Checker.
  const VoucherRequest& v_;
  const RuleContext& ctx_;
  // 'A', 'B' or 'C', or 0 for a type voucher_class does not know. Rules written as "not C" apply
  // to 0 as well.
  const char cls_;
  std::vector<Observation> obs_;
};

// Steps off n before the first test, so n itself is never returned. The result is a null node when
// no element follows.
pugi::xml_node next_element(pugi::xml_node n) {
  do n = n.next_sibling();
  while (n && n.type() != pugi::node_element);
  return n;
}

// The element and every element inside it, unprefixed; a leaf keeps its
// text. A walk, not a recursion: a request may nest elements as deep as its
// size allows, far deeper than a thread's stack would.
std::string rewrite(pugi::xml_node top) {
  // For X holding Y and Z the walk opens X, writes Y, steps to Z and writes it, finds no sibling,
  // climbs to X and closes it, then returns because X is the top.
  std::string out;
  pugi::xml_node n = top;
  for (;;) {
    const pugi::xml_node inner = first_element(n);
    if (inner) {
      out += "<" + local_name(n) + ">";
      n = inner;
      continue;
    }
    out += element(local_name(n).c_str(), text_of(n));
    // Up to the next element still to write, closing what ends on the way.
    for (;;) {
      // Has to come before the search for a sibling, or the walk would run on into the elements
      // that follow top.
      if (n == top) return out;
      if (const pugi::xml_node next = next_element(n)) {
        n = next;
        break;
      }
      // The parent's last child is done, so its end tag is due now. The loop then treats the
      // parent as the finished element and looks for what follows it.
      n = n.parent();
      out += "</" + local_name(n) + ">";
    }
  }
}

// CanMisMonExt counts where the schema has it: after MonCotiz and before
// CondicionIVAReceptorId.
void read_same_currency(pugi::xml_node det, VoucherRequest* v) {
  const pugi::xml_node mismon = child(det, kFev1Ns, "CanMisMonExt");
  // An absent element leaves mismon empty and the misplaced flag alone; same_currency() decides
  // whether that matters.
  if (!mismon) return;
  bool after_cotiz = false, before_condicion = true;
  // Only the siblings ahead of CanMisMonExt are visited. MonCotiz among them is required and
  // CondicionIVAReceptorId among them is a fault, so the order MonId, CanMisMonExt, MonCotiz
  // counts as misplaced.
  for (pugi::xml_node n = det.first_child(); n && n != mismon; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || namespace_uri(n) != kFev1Ns) continue;
    after_cotiz |= local_name(n) == "MonCotiz";
    before_condicion &= local_name(n) != "CondicionIVAReceptorId";
  }
  if (after_cotiz && before_condicion) v->mismon = text_of(mismon);
  else v->mismon_misplaced = true;
}

}  // namespace

// For example 203 gives 'A' and 208 gives 'B'. The default is the number 0, not the character '0'.
char voucher_class(long long cbte_tipo) {
  switch (cbte_tipo) {
    // Credit invoices (FCE) 201 to 213 belong to the class of their letter.
    case 1:
    case 2:
    case 3:
    case 201:
    case 202:
    case 203: return 'A';
    case 6:
    case 7:
    case 8:
    case 206:
    case 207:
    case 208: return 'B';
    case 11:
    case 12:
    case 13:
    case 211:
    case 212:
    case 213: return 'C';
    default: return 0;
  }
}

bool is_credit_invoice(long long cbte_tipo) {
  return cbte_tipo == 201 || cbte_tipo == 206 || cbte_tipo == 211;
}

bool is_note(long long cbte_tipo) {
  switch (cbte_tipo) {
    case 2:
    case 3:
    case 7:
    case 8:
    case 12:
    case 13: return true;
    // Leaves the 200 range to the other predicate, so a new credit invoice note type has to be
    // added only there and in voucher_class.
    default: return is_credit_invoice_note(cbte_tipo);
  }
}

bool is_credit_invoice_note(long long cbte_tipo) {
  switch (cbte_tipo) {
    case 202:
    case 203:
    case 207:
    case 208:
    case 212:
    case 213: return true;
    default: return false;
  }
}

// Expects a fresh VoucherRequest, because the lists are appended to. On false *error is set and v
// may be half filled. Errors of the plain fields are asked for only at the end, so one inside an
// Iva, CbtesAsoc or Tributos item is reported first.
bool read_voucher(pugi::xml_node det, VoucherRequest* v, std::string* error) {
  FieldReader f(det);
  v->concepto = f.integer("Concepto");
  v->doc_tipo = f.integer("DocTipo");
  v->doc_nro = f.integer("DocNro");
  v->desde = f.integer("CbteDesde");
  v->hasta = f.integer("CbteHasta");
  v->cbte_fch = f.text("CbteFch");
  v->total = f.amount("ImpTotal");
  v->tot_conc = f.amount("ImpTotConc");
  v->neto = f.amount("ImpNeto");
  v->op_ex = f.amount("ImpOpEx");
  v->trib = f.amount("ImpTrib");
  v->iva = f.amount("ImpIVA");
  v->fch_serv_desde = f.text("FchServDesde");
  v->fch_serv_hasta = f.text("FchServHasta");
  v->fch_vto_pago = f.text("FchVtoPago");
  v->mon_id = f.text("MonId");
  v->mon_cotiz = f.real("MonCotiz");
  read_same_currency(det, v);
  v->has_condicion = f.has("CondicionIVAReceptorId");
  v->condicion = f.integer("CondicionIVAReceptorId");
  const pugi::xml_node iva = child(det, kFev1Ns, "Iva");
  // True as soon as the element exists, even with no AlicIva inside.
  v->has_vat_block = iva;
  for (pugi::xml_node a : children(iva, kFev1Ns, "AlicIva")) {
    FieldReader item(a);
    VatItem i;
    i.id = item.integer("Id");
    i.base = item.amount("BaseImp");
    i.amount = item.amount("Importe");
    if (!item.ok()) {
      *error = item.error();
      return false;
    }
    v->vat.push_back(i);
  }
  for (pugi::xml_node a : children(child(det, kFev1Ns, "CbtesAsoc"), kFev1Ns, "CbteAsoc")) {
    FieldReader item(a);
    long long day;
    // Only whether a usable Cuit and date were sent is kept, which is all associated() asks for. A
    // Cuit of 0 counts as not sent, and the parsed day is dropped.
    v->associated.push_back({item.integer("Cuit") > 0, parse_yyyymmdd(item.text("CbteFch"), &day)});
    if (!item.ok()) {
      *error = item.error();
      return false;
    }
  }
  for (pugi::xml_node t : children(child(det, kFev1Ns, "Tributos"), kFev1Ns, "Tributo")) {
    FieldReader item(t);
    // Of a Tributo only the amount is kept, for the sum that must equal ImpTrib.
    v->taxes.push_back(item.amount("Importe"));
    if (!item.ok()) {
      *error = item.error();
      return false;
    }
  }
  for (pugi::xml_node o : children(child(det, kFev1Ns, "Opcionales"), kFev1Ns, "Opcional")) {
    FieldReader item(o);
    v->optionals.push_back({item.text("Id"), item.text("Valor")});
  }
  if (const pugi::xml_node period = child(det, kFev1Ns, "PeriodoAsoc")) {
    FieldReader item(period);
    v->has_period = true;
    v->period_from = item.text("FchDesde");
    v->period_to = item.text("FchHasta");
  }
  if (!f.ok()) *error = f.error();
  return f.ok();
}

std::vector<Observation> check_voucher(const VoucherRequest& v, const RuleContext& ctx,
                                       std::string* date) {
  // The Checker lives only for this expression, so the references it holds stay valid throughout.
  return Checker(v, ctx).run(date);
}

std::string voucher_as_sent(pugi::xml_node det, const std::string& date) {
  std::string out;
  for (pugi::xml_node c = first_element(det); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // Names are compared only among the direct children of det. A CbteFch deeper down, as in an
    // associated voucher, is copied by rewrite like any other element.
    const std::string name = local_name(c);
    // An informed CAEA voucher's code shows as CodAutorizacion instead.
    if (name == "CbteFch" || name == "CAEA" || name == "CbteFchHsGen") continue;
    out += rewrite(c);
    // The date goes right behind CbteHasta, whether or not the request had one. Since a CbteFch
    // that was sent is skipped above, the output does not show two.
    if (name == "CbteHasta") out += element("CbteFch", date);
  }
  return out;
}

}  // namespace sbx
