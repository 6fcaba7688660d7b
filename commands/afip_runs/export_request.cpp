/*
 * Loads an export voucher into the WSFEX component, and compares the record AFIP returns for a
 * number with the rows. AddExportRequest only assembles the request; sending it is the caller's
 * step. For the comparison, the header and group lists pair each value of the rows with the AFIP
 * field that should hold it, and ExportRecordDifferences reads those fields from the component's
 * last query. An empty result is what lets the caller record AFIP's CAE for this sale, so a value
 * that cannot be read must count as a difference.
 */
#include "commands/afip_runs/export_request.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// Plain decimal notation, never an exponent, so a CUIT held as a double prints all its digits with
// 0 decimals.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A value AFIP's record gives, as the component reads it; "" when it
// gives none, or the component cannot tell.
std::string Field(WsfexProxy& fex, const std::string& name) {
  // Only the component's Exception becomes ""; other exceptions pass through.
  try {
    return fex.QueriedField(name);
  } catch (const Exception&) {
    return "";
  }
}

// One value of the rows set against AFIP's.
struct Compared {
  // A row value and its AFIP counterpart; what is the label the shop reads when they differ.
  std::string what;   // "FACT_E.TOTAL"
  std::string field;  // AFIP's name, or path
  std::string rows;   // as the rows give it
  int decimals;       // -1: compared as text
};

bool Agree(const Compared& c, const std::string& afip) {
  if (c.decimals < 0) return c.rows == afip;
  // strtod reads an empty text as 0, so without this a field AFIP lacks would agree with a row
  // value of 0.00.
  if (afip.empty()) return false;
  // Numbers are compared as integers at the given precision, so spelling does not matter: "10.50"
  // and "10.5" at 2 decimals both give 1050, and "203" agrees with "0203" at 0.
  double scale = std::pow(10.0, c.decimals);
  return std::llround(std::strtod(c.rows.c_str(), nullptr) * scale) ==
         std::llround(std::strtod(afip.c_str(), nullptr) * scale);
}

std::vector<Compared> HeaderCompared(const ExportVoucher& v) {
  const ExportHeader& h = v.header;
  std::vector<Compared> values = {
      {"FACT_E.TOTAL", "Imp_total", Fixed(h.total, 2), 2},
      {"FACT_E.CUIT", "Cuit_pais_cliente", Fixed(h.country_cuit, 0), 0},
      {"FACT_E.DST_PAIS", "Dst_cmp", std::to_string(h.destination), 0},
      {"FACT_E.TIPO_EXPO", "Tipo_expo", std::to_string(h.export_type), 0},
      {"FACT_E.IDIOMA", "Idioma_cbte", std::to_string(h.language), 0},
      {"FACT_E.MONEDA", "Moneda_Id", h.currency, -1},
      {"FACT_E.COTIZ", "Moneda_ctz", Fixed(h.rate, 6), 6},
  };
  // Compared as text, so the row's date must already be written the way AFIP writes it.
  values.push_back({"FACT_E.FECHA", "Fecha_cbte", h.date, -1});
  return values;
}

std::vector<Compared> GroupCompared(const ExportVoucher& v) {
  std::vector<Compared> values;
  for (size_t i = 0; i < v.items.size(); ++i) {
    // Paths count from 1: the first item's quantity is read at Items/Item[1]/Pro_qty. An item AFIP
    // lacks reads as "" and so differs. With two items in the rows, the entry added after this
    // loop expects Item[3] to be empty.
    std::string path = "Items/Item[" + std::to_string(i + 1) + "]/";
    std::string what = "FACT_IT item " + std::to_string(i + 1) + " ";
    values.push_back({what + "CANTIDAD", path + "Pro_qty", Fixed(v.items[i].quantity, 6), 6});
    values.push_back({what + "PRECIO", path + "Pro_precio_uni", Fixed(v.items[i].price, 6), 6});
    values.push_back({what + "IMPORTE", path + "Pro_total_item", Fixed(v.items[i].total, 2), 2});
  }
  // One past the rows' items: AFIP's record holds no more of them.
  values.push_back({"FACT_IT cantidad de items",
                    "Items/Item[" + std::to_string(v.items.size() + 1) + "]/Pro_total_item", "",
                    -1});
  for (size_t i = 0; i < v.permits.size(); ++i)
    values.push_back({"FACT_PE.PERMISO " + std::to_string(i + 1),
                      "Permisos/Permiso[" + std::to_string(i + 1) + "]/Id_permiso", v.permits[i].id,
                      -1});
  for (size_t i = 0; i < v.associated.size(); ++i)
    values.push_back({"FACT_CA.CA_NRO " + std::to_string(i + 1),
                      "Cmps_asoc/Cmp_asoc[" + std::to_string(i + 1) + "]/Cbte_nro",
                      std::to_string(v.associated[i].nro), 0});
  return values;
}

}  // namespace

// Called again with a new Id when the first one is spent; the reset keeps the items of the earlier
// attempt from being added twice.
void AddExportRequest(WsfexProxy& fex, double request_id, const ExportVoucher& voucher) {
  const VoucherKey& v = voucher.key;
  const ExportHeader& h = voucher.header;
  fex.ResetInvoice();
  fex.AddInvoice(request_id, v.tipo, v.pos, static_cast<double>(v.nro), h.date, h.export_type,
                 h.permit_exists, h.destination, h.client, h.country_cuit, h.address, h.tax_id,
                 h.currency, h.rate, h.same_currency, h.commercial_remarks, h.total, h.remarks,
                 h.payment_form, h.incoterms, h.incoterms_text, h.language, h.payment_date);
  for (const ExportItem& i : voucher.items)
    fex.AddItem(i.code, i.description, i.quantity, i.unit, i.price, i.discount, i.total);
  for (const ExportPermit& p : voucher.permits) fex.AddPermit(p.id, p.destination);
  for (const ExportAssociated& a : voucher.associated)
    fex.AddAssociatedVoucher(a.tipo, a.pos, static_cast<double>(a.nro), a.cuit);
}

// Must follow a successful Query for the same voucher, with no other query in between, since the
// fields read belong to the latest one.
std::string ExportRecordDifferences(WsfexProxy& fex, const ExportVoucher& voucher) {
  std::vector<Compared> values = HeaderCompared(voucher);
  for (const Compared& c : GroupCompared(voucher)) values.push_back(c);
  std::string differences;
  for (const Compared& c : values) {
    std::string afip = Field(fex, c.field);
    // The loop goes on after a mismatch, so the message lists every difference at once.
    if (Agree(c, afip)) continue;
    // A total of 100.00 against 90.00 reads "FACT_E.TOTAL 100.00, AFIP 90.00". A dash stands for
    // an empty side, as when AFIP holds an item more than the rows.
    differences += (differences.empty() ? "" : "; ") + c.what + " " +
                   (c.rows.empty() ? "-" : c.rows) + ", AFIP " + (afip.empty() ? "-" : afip);
  }
  return differences;
}

}  // namespace vandrel::afip_runs
