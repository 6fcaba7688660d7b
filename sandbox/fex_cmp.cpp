/*
 * Turns an export voucher's XML into a FexCmp, checks it against the service's rules and writes it
 * back as plain XML. Reading comes first and stops at the first value that does not parse; the
 * rules then work on the parsed numbers alone, with money in whole cents and quantities and prices
 * in millionths, so totals are compared exactly. Codes are looked up in the FEXGetPARAM tables. A
 * refusal carries the number and message of the first broken rule, and code 0 means there is none.
 */
#include "sandbox/fex_cmp.h"

#include "sandbox/fex_params.h"
#include "sandbox/fields.h"
#include "sandbox/xml.h"

namespace sbx {

const char kFexNs[] = "http://ar.gov.afip.dif.fexv1/";

namespace {

const long long kMillion = 1000000;

// "12.5" as 12500000 millionths; at most six decimals.
bool parse_millionths(const std::string& t, long long* out) {
  // Twelve whole digits at most keep the result below 10^18, which fits a long long. No sign is
  // accepted, so quantities and prices are never negative. "5." and ".5" both parse, while "." and
  // empty text are refused.
  size_t i = 0, digits = 0, decimals = 0;
  long long whole = 0, frac = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
    if (digits >= 12) return false;
    whole = whole * 10 + (t[i] - '0');
  }
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++decimals) {
      if (decimals >= 6) return false;
      frac = frac * 10 + (t[i] - '0');
    }
  if (i != t.size() || digits + decimals == 0) return false;
  // Scales the decimals to six places: "12.5" leaves frac at 5 after one decimal, and five more
  // multiplications make it 500000.
  for (size_t k = decimals; k < 6; ++k) frac *= 10;
  *out = whole * kMillion + frac;
  return true;
}

// A missing element counts as 0 and is no error. Text that does not parse also gives 0, but fills
// `error`, unless an earlier failure is already there.
long long millionths(pugi::xml_node parent, const char* name, std::string* error) {
  const pugi::xml_node n = child(parent, kFexNs, name);
  long long v = 0;
  if (n && !parse_millionths(text_of(n), &v) && error->empty())
    *error = "Server was unable to read request. ---> There is an error in XML document. ---> " +
             std::string(name) + ": '" + text_of(n) + "' is not in a correct format.";
  return v;
}

// Reading goes on after a failure and the item is still added, so the list is only good when
// `error` is empty at the end. The first failure is the one reported.
void read_items(pugi::xml_node items, FexCmp* out, std::string* error) {
  for (pugi::xml_node it : children(items, kFexNs, "Item")) {
    FieldReader f(it, kFexNs);
    FexItem item;
    item.qty_u = millionths(it, "Pro_qty", error);
    item.price_u = millionths(it, "Pro_precio_uni", error);
    item.umed = f.integer("Pro_umed");
    item.bonif_cents = f.amount("Pro_bonificacion").cents;
    item.total_cents = f.amount("Pro_total_item").cents;
    // The reader keeps its own error, separate from the one millionths() fills, so it has to be
    // carried over for each item. A quantity or price that failed above keeps precedence.
    if (!f.ok() && error->empty()) *error = f.error();
    out->items.push_back(item);
  }
}

void read_permits(pugi::xml_node permits, FexCmp* out, std::string* error) {
  for (pugi::xml_node p : children(permits, kFexNs, "Permiso")) {
    FieldReader f(p, kFexNs);
    out->permits.push_back({f.text("Id_permiso"), f.integer("Dst_merc")});
    if (!f.ok() && error->empty()) *error = f.error();
  }
}

void read_assoc(pugi::xml_node assoc, FexCmp* out, std::string* error) {
  for (pugi::xml_node a : children(assoc, kFexNs, "Cmp_asoc")) {
    FieldReader f(a, kFexNs);
    // Values in braces are evaluated left to right, so the fields are read in this order and the
    // reader reports the first that fails.
    out->assoc.push_back({f.integer("Cbte_tipo"), f.integer("Cbte_punto_vta"),
                          f.integer("Cbte_nro"), f.text("Cbte_cuit")});
    if (!f.ok() && error->empty()) *error = f.error();
  }
}

// The item's quantity × price in cents, rounded half up, less its discount.
long long item_total_cents(const FexItem& it) {
  // Each factor can come close to 10^18, so the product needs 128 bits.
  const __int128 product = static_cast<__int128>(it.qty_u) * it.price_u;  // 1e-12 units
  // One cent is 10^10 of these units, and adding half of that rounds. For 2.5 units at 10.01 the
  // product is 25025000000000, which gives 2503 cents, where plain division would give 2502.
  const __int128 cents = (product + 5000000000LL) / 10000000000LL;
  return static_cast<long long>(cents) - it.bonif_cents;
}

FexRefusal refuse(int code, const std::string& message) { return {code, message}; }

// Permits belong to invoices (19) for goods (1) alone. There the flag must be S with at least one
// permit, or N with none; on other vouchers both must be absent or empty.
FexRefusal check_permits(const FexCmp& c) {
  const bool goods_invoice = c.tipo == 19 && c.tipo_expo == 1;
  if (!goods_invoice) {
    if (!c.permiso_existente.empty() || !c.permits.empty())
      return refuse(1520,
                    "Permiso_existente y Permisos solo se informan en facturas de exportacion "
                    "de bienes (Cbte_Tipo 19, Tipo_expo 1).");
    return {};
  }
  if (c.permiso_existente != "S" && c.permiso_existente != "N")
    return refuse(1520, "Permiso_existente debe ser S o N en una exportacion de bienes.");
  if (c.permiso_existente == "S" && c.permits.empty())
    return refuse(1520, "Con Permiso_existente S debe informarse al menos un Permiso.");
  if (c.permiso_existente == "N" && !c.permits.empty())
    return refuse(1520, "Con Permiso_existente N no se informan Permisos.");
  for (const FexPermit& p : c.permits) {
    // The length is counted in bytes, and the characters themselves are not checked.
    if (p.id.size() != 16)
      return refuse(1520, "Id_permiso debe tener 16 caracteres: " + p.id + ".");
    if (!fex_listed("FEXGetPARAM_DST_pais", std::to_string(p.dst)))
      return refuse(1530, "Dst_merc " + std::to_string(p.dst) + " no es un pais valido.");
  }
  return {};
}

FexRefusal check_items(const FexCmp& c) {
  if (c.items.empty()) return refuse(1630, "El comprobante debe informar al menos un Item.");
  long long sum = 0;
  for (size_t i = 0; i < c.items.size(); ++i) {
    const FexItem& it = c.items[i];
    // Messages count items from 1, as a person would, while the index starts at 0.
    const std::string n = std::to_string(i + 1);
    if (!fex_listed("FEXGetPARAM_UMed", std::to_string(it.umed)))
      return refuse(1580, "Item " + n + ": Pro_umed " + std::to_string(it.umed) +
                              " no es una unidad de medida valida.");
    // No tolerance: one cent of difference refuses the item. The message shows both the total sent
    // and the one worked out here.
    if (item_total_cents(it) != it.total_cents)
      return refuse(1570, "Item " + n + ": Pro_total_item " + format_amount(it.total_cents) +
                              " no es Pro_qty x Pro_precio_uni - Pro_bonificacion (" +
                              format_amount(item_total_cents(it)) + ").");
    sum += it.total_cents;
  }
  // Each total added here has already matched its own quantity and price, so a difference can only
  // come from Imp_total.
  if (sum != c.total_cents)
    return refuse(1560, "Imp_total " + format_amount(c.total_cents) +
                            " no es la suma de Pro_total_item de los items (" + format_amount(sum) +
                            ").");
  return {};
}

FexRefusal check_header(const FexCmp& c) {
  if (c.tipo != 19 && c.tipo != 20 && c.tipo != 21)
    return refuse(1500, "Cbte_Tipo " + std::to_string(c.tipo) +
                            " no es un comprobante de exportacion (19, 20 o 21).");
  if (!fex_listed("FEXGetPARAM_Tipo_Expo", std::to_string(c.tipo_expo)))
    return refuse(1510, "Tipo_expo " + std::to_string(c.tipo_expo) + " no es valido (1, 2 o 4).");
  if (!fex_listed("FEXGetPARAM_DST_pais", std::to_string(c.dst)))
    return refuse(1530, "Dst_cmp " + std::to_string(c.dst) + " no es un pais valido.");
  if (c.cuit_pais.size() != 11 || c.cuit_pais.find_first_not_of("0123456789") != std::string::npos)
    return refuse(1540, "Cuit_pais_cliente debe tener 11 digitos.");
  // The peso must have a rate of exactly 1, other listed currencies one above 0. A missing
  // Moneda_ctz is read as 0 and so is refused here.
  if (!fex_listed("FEXGetPARAM_MON", c.moneda) || c.ctz <= 0 || (c.moneda == "PES" && c.ctz != 1))
    return refuse(1550, "Moneda_Id " + c.moneda + " o Moneda_ctz no son validos.");
  if (!fex_listed("FEXGetPARAM_Idiomas", std::to_string(c.idioma)))
    return refuse(1590, "Idioma_cbte " + std::to_string(c.idioma) + " no es valido (1, 2 o 3).");
  // Incoterms may be left out with any type of voucher; only a value that is present is looked up.
  if (!c.incoterms.empty() && !fex_listed("FEXGetPARAM_Incoterms", c.incoterms))
    return refuse(1620, "Incoterms " + c.incoterms + " no es valido.");
  return {};
}

FexRefusal check_payment_and_notes(const FexCmp& c) {
  // The payment date is required on an invoice (19) for services (2) or others (4), and refused on
  // everything else, notes included.
  const bool needs_pago = c.tipo == 19 && (c.tipo_expo == 2 || c.tipo_expo == 4);
  if (needs_pago && c.fecha_pago.empty())
    return refuse(1600,
                  "Fecha_pago es obligatoria en facturas de exportacion de servicios u otros.");
  if (!needs_pago && !c.fecha_pago.empty())
    return refuse(1600,
                  "Fecha_pago solo se informa en facturas de exportacion de servicios u otros.");
  const bool note = c.tipo == 20 || c.tipo == 21;
  if (note && c.assoc.empty())
    return refuse(1610, "Las notas de debito y credito deben informar Cmps_asoc.");
  // This runs for invoices too: they need no associated voucher, but one that is given must be of
  // an export type.
  for (const FexAssoc& a : c.assoc)
    if (a.tipo != 19 && a.tipo != 20 && a.tipo != 21)
      return refuse(1610, "Cmp_asoc Cbte_tipo " + std::to_string(a.tipo) +
                              " no es un comprobante de exportacion.");
  return {};
}

}  // namespace

// The items, permits and associated vouchers are appended to `out`, so it should start out empty.
// On failure it may be partly filled and must not be used.
bool read_fex_cmp(pugi::xml_node cmp, FexCmp* out, std::string* error) {
  FieldReader f(cmp, kFexNs);
  out->id = f.integer("Id");
  out->fecha = f.text("Fecha_cbte");
  out->tipo = f.integer("Cbte_Tipo");
  out->pto = f.integer("Punto_vta");
  out->nro = f.integer("Cbte_nro");
  out->tipo_expo = f.integer("Tipo_expo");
  out->permiso_existente = f.text("Permiso_existente");
  out->dst = f.integer("Dst_cmp");
  out->cuit_pais = f.text("Cuit_pais_cliente");
  out->moneda = f.text("Moneda_Id");
  out->ctz = f.real("Moneda_ctz");
  out->total_cents = f.amount("Imp_total").cents;
  out->idioma = f.integer("Idioma_cbte");
  out->incoterms = f.text("Incoterms");
  out->fecha_pago = f.text("Fecha_pago");
  // The plain fields come before the lists, so a bad Imp_total is reported even when an item is
  // wrong too.
  if (!f.ok()) {
    *error = f.error();
    return false;
  }
  // The list readers take an empty `error` to mean that nothing has failed yet, so text left by
  // the caller has to go first.
  error->clear();
  const pugi::xml_node items = child(cmp, kFexNs, "Items");
  const pugi::xml_node permits = child(cmp, kFexNs, "Permisos");
  const pugi::xml_node assoc = child(cmp, kFexNs, "Cmps_asoc");
  // These flags tell an element that was sent empty from one that was not sent; the vectors are
  // empty in both cases.
  out->has_items = items;
  out->has_permits = permits;
  out->has_assoc = assoc;
  read_items(items, out, error);
  read_permits(permits, out, error);
  read_assoc(assoc, out, error);
  return error->empty();
}

namespace {

// Copies elements at any depth by local name, without their attributes. Text that stands beside
// child elements is dropped; only elements without children keep theirs.
void plain_copy(pugi::xml_node from, std::string* out) {
  for (pugi::xml_node n : from.children()) {
    if (n.type() != pugi::node_element) continue;
    const std::string name = local_name(n);
    if (!first_element(n)) {
      *out += element(name.c_str(), text_of(n));
      continue;
    }
    *out += "<" + name + ">";
    plain_copy(n, out);
    *out += "</" + name + ">";
  }
}

}  // namespace

std::string fex_cmp_as_sent(pugi::xml_node cmp, const std::string& fecha) {
  std::string out;
  for (pugi::xml_node n : cmp.children()) {
    if (n.type() != pugi::node_element) continue;
    const std::string name = local_name(n);
    // The date as sent is dropped and `fecha` is written just before Cbte_Tipo, so the answer
    // holds the date once even if the request had none. Only direct children of the voucher are
    // treated this way.
    if (name == "Fecha_cbte") continue;
    if (name == "Cbte_Tipo") out += element("Fecha_cbte", fecha);
    if (!first_element(n)) {
      out += element(name.c_str(), text_of(n));
      continue;
    }
    out += "<" + name + ">";
    plain_copy(n, &out);
    out += "</" + name + ">";
  }
  return out;
}

// The header goes first because the later checks choose their rules by tipo and tipo_expo, which
// it has found valid by then. Each further step runs only while the code is still 0.
FexRefusal check_fex_cmp(const FexCmp& c) {
  FexRefusal r = check_header(c);
  if (!r.code) r = check_permits(c);
  if (!r.code) r = check_items(c);
  if (!r.code) r = check_payment_and_notes(c);
  return r;
}

}  // namespace sbx
