/*
 * Loads one export voucher from the shop's tables into plain structs, and derives from them the
 * sale record and one text of the request's values. ReadExportVoucher runs each step on the same
 * `work` query, so a step copies its rows out before the next one opens its own. A query that
 * fails stops the reading with EAfipError, while a required column that is absent or blank is only
 * noted in the header's `missing`. ExportSale and ExportRequestText use the filled structs alone
 * and touch no table.
 */
#include "commands/afip_runs/export_voucher.h"

#include <cmath>
#include <cstdio>

#include "platform/rtl.h"
#include "run/afip_error.h"
#include "sale/optional_columns.h"
#include "sale/voucher_statement.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// fact_e's columns of export vouchers, with what a value sets.
struct ExportColumn {
  OptionalColumn column;
  // When true, an absent or blank column is named in the header's `missing`; nothing is thrown for
  // it here.
  bool required;
  // Called only for a column the table has; otherwise the header field keeps its default.
  void (*assign)(const DbField& value, ExportHeader* h);
};

std::string Text(const DbField& f) { return Trim(f.AsString()); }

// A row here is enough to have a column selected, copied and, if required, checked.
// ExportRequestText lists its fields by hand, so a new header field that the request carries has
// to be added there too.
const ExportColumn kExportColumns[] = {
    {{"dst_pais", ColumnKind::Integer},
     true,
     [](const DbField& f, ExportHeader* h) { h->destination = f.AsInteger(); }},
    {{"cliente", ColumnKind::Text},
     true,
     [](const DbField& f, ExportHeader* h) { h->client = Text(f); }},
    {{"tipo_expo", ColumnKind::Integer},
     true,
     [](const DbField& f, ExportHeader* h) { h->export_type = f.AsInteger(); }},
    {{"idioma", ColumnKind::Integer},
     true,
     [](const DbField& f, ExportHeader* h) { h->language = f.AsInteger(); }},
    {{"domicilio", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->address = Text(f); }},
    {{"id_impos", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->tax_id = Text(f); }},
    {{"incoterms", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->incoterms = Text(f); }},
    {{"incot_ds", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->incoterms_text = Text(f); }},
    {{"permiso", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->permit_exists = UpperName(Text(f)); }},
    {{"fecha_pago", ColumnKind::Date},
     false,
     [](const DbField& f, ExportHeader* h) { h->payment_date = DateText(f); }},
    {{"forma_pago", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->payment_form = Text(f); }},
    {{"obs_com", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->commercial_remarks = Text(f); }},
    {{"obs", ColumnKind::Text},
     false,
     [](const DbField& f, ExportHeader* h) { h->remarks = Text(f); }},
};

// A 0 in an integer column counts as not given, so dst_pais = 0 is reported as missing. Text trims
// first, so a value of spaces alone is blank as well.
bool Blank(const ExportColumn& c, const DbField& f) {
  if (c.column.kind == ColumnKind::Integer) return f.AsInteger() == 0;
  return Text(f).empty();
}

[[noreturn]] void MissingTable(const VoucherKey& v, const std::string& table,
                               const std::string& why) {
  throw EAfipError(v.tipo, v.pos, v.nro,
                   "No se pudo leer la tabla " + UpperName(table) + " para el comprobante " +
                       VoucherText(v) + ": " + why);
}

// Runs `sql` on the voucher's rows of `table`; a table that is not there
// is named.
void OpenRows(DbQuery& work, const std::string& table, const std::string& sql,
              const VoucherKey& v) {
  try {
    // Callers pass the select list without its "from"; the condition's parameters are bound after
    // the text is set.
    work.SetSQL(sql + " from " + table + " where " VANDREL_VOUCHER_CONDITION);
    BindVoucher(work, v);
    work.Open();
  } catch (const EAfipError&) {
    // Caught ahead of the general handler so that an error already worded for a voucher keeps its
    // own text. Other Exceptions, from setting the SQL, binding or opening, become one that names
    // the table and carries the cause.
    throw;
  } catch (const Exception& e) {
    MissingTable(v, table, e.Message());
  }
}

// Selects only those optional columns that fact_e has, since naming an absent one would make the
// whole query fail. `h->total` must already hold the header's total, because 0 there is what calls
// for the sum of parcial.
void ReadOwnColumns(DbConnection& tables, DbQuery& work, const VoucherKey& v, ExportHeader* h) {
  std::vector<OptionalColumn> wanted;
  for (const ExportColumn& c : kExportColumns) wanted.push_back(c.column);
  std::vector<OptionalColumn> present = ColumnsPresent(tables, "fact_e", wanted);
  std::string list = "fecha, parcial, cuit";
  for (const OptionalColumn& c : present) list += std::string(", ") + c.name;
  OpenRows(work, "fact_e", "select " + list, v);
  double parcial = 0;
  // parcial is added over all the voucher's rows; the other values come from the first row alone,
  // hence the return to it afterwards.
  for (work.First(); !work.Eof(); work.Next()) parcial += work.FieldByName("parcial").AsFloat();
  work.First();
  h->date = DateText(work.FieldByName("fecha"));
  // The date is the sale's: one AFIP gave would leave the journal's line
  // of the grant unlike the rows.
  if (h->date.empty()) h->missing.push_back(ColumnLabel("fact_e", "fecha"));
  h->country_cuit = work.FieldByName("cuit").AsFloat();
  // Rounding to cents drops the binary residue of the sum: 0.1 + 0.2 adds up to
  // 0.30000000000000004 and is kept as 0.3.
  if (h->total == 0) h->total = std::round(parcial * 100) / 100;
  for (const ExportColumn& c : kExportColumns) {
    bool there = false;
    for (const OptionalColumn& p : present) there = there || std::string(p.name) == c.column.name;
    if (there) c.assign(work.FieldByName(c.column.name), h);
    // `!there` is tested first so that FieldByName is not asked for a column left out of the
    // select.
    if (c.required && (!there || Blank(c, work.FieldByName(c.column.name))))
      h->missing.push_back(ColumnLabel("fact_e", c.column.name));
  }
}

// There is no HasTable test here, unlike for permits and associated vouchers: without fact_it the
// reading must stop. A table with no rows for the voucher gives an empty list, which is not
// refused at this point.
std::vector<ExportItem> ReadItems(DbQuery& work, const VoucherKey& v) {
  OpenRows(work, "fact_it", "select codigo, descrip, cantidad, umed, precio, bonif, importe", v);
  std::vector<ExportItem> items;
  for (work.First(); !work.Eof(); work.Next())
    items.push_back({Text(work.FieldByName("codigo")), Text(work.FieldByName("descrip")),
                     work.FieldByName("cantidad").AsFloat(), work.FieldByName("umed").AsInteger(),
                     work.FieldByName("precio").AsFloat(), work.FieldByName("bonif").AsFloat(),
                     work.FieldByName("importe").AsFloat()});
  return items;
}

// A table that is not there holds no rows of the voucher.
bool HasTable(DbConnection& tables, const std::string& table) {
  try {
    // Only whether this raises matters; the columns it returns are not used.
    tables.Columns(table);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::vector<ExportPermit> ReadPermits(DbConnection& tables, DbQuery& work, const VoucherKey& v) {
  std::vector<ExportPermit> permits;
  if (!HasTable(tables, "fact_pe")) return permits;
  OpenRows(work, "fact_pe", "select permiso, dst_merc", v);
  for (work.First(); !work.Eof(); work.Next())
    permits.push_back(
        {Text(work.FieldByName("permiso")), work.FieldByName("dst_merc").AsInteger()});
  return permits;
}

std::vector<ExportAssociated> ReadAssociated(DbConnection& tables, RequestColumns& columns,
                                             DbQuery& work, const VoucherKey& v,
                                             double issuer_cuit) {
  std::vector<ExportAssociated> associated;
  if (!HasTable(tables, "fact_ca")) return associated;
  // ca_cuit is an optional column, so it joins the select only when the table's columns include
  // it.
  bool with_cuit = false;
  for (const OptionalColumn& c : columns.Associated())
    with_cuit = with_cuit || std::string(c.name) == "ca_cuit";
  OpenRows(work, "fact_ca",
           std::string("select ca_tipo, ca_pos, ca_nro") + (with_cuit ? ", ca_cuit" : ""), v);
  for (work.First(); !work.Eof(); work.Next()) {
    // 0 stands for "not given", whether the column is absent or the row holds 0, and the issuer's
    // own CUIT then takes its place below.
    double cuit = with_cuit ? work.FieldByName("ca_cuit").AsFloat() : 0;
    associated.push_back({work.FieldByName("ca_tipo").AsInteger(),
                          work.FieldByName("ca_pos").AsInteger(),
                          work.FieldByName("ca_nro").AsInteger(), cuit != 0 ? cuit : issuer_cuit});
  }
  return associated;
}

// Fixed decimals and no exponent, so that equal values give equal texts: 1234.5 with 2 decimals is
// "1234.50", and a CUIT with 0 decimals keeps its eleven digits.
std::string Amount(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

ExportVoucher ReadExportVoucher(DbConnection& tables, RequestColumns& columns, DbQuery& work,
                                const VoucherKey& v, double issuer_cuit) {
  ExportVoucher voucher;
  voucher.key = v;
  HeaderValues values = ReadHeaderValues(columns, work, v);
  ExportHeader& h = voucher.header;
  h.total = values.total;
  h.currency = values.currency;
  h.rate = values.rate;
  h.rate_given = values.rate_given;
  h.same_currency = values.same_currency;
  // Has to follow the copy of `values.total` above; run earlier, it would find 0 and always add up
  // parcial.
  ReadOwnColumns(tables, work, v, &h);
  voucher.items = ReadItems(work, v);
  voucher.permits = ReadPermits(tables, work, v);
  voucher.associated = ReadAssociated(tables, columns, work, v, issuer_cuit);
  return voucher;
}

SaleRecord ExportSale(const ExportVoucher& voucher) {
  const ExportHeader& h = voucher.header;
  SaleRecord sale;
  sale.date = h.date;
  sale.total = h.total;
  sale.currency = h.currency;
  sale.rate = h.rate;
  // Set whatever the header's own `rate_given` says, so a default rate of 1 also counts as given
  // in the sale.
  sale.rate_given = true;
  sale.doc_type = 80;
  sale.doc_number = h.country_cuit;
  double items = 0;
  for (const ExportItem& item : voucher.items) items += item.total;
  // Taken from the items and not from the header's total, so the two may differ; a voucher without
  // items has a net of 0.
  sale.net = std::round(items * 100) / 100;
  sale.concept = h.export_type;
  sale.same_currency_payment = h.same_currency;
  return sale;
}

// Field order, separators and decimals are all part of the comparison: changing one gives an
// unchanged voucher a different text from the one it had before. `missing` and `rate_given` are
// left out, as they describe the reading and not a value sent.
std::string ExportRequestText(const ExportVoucher& voucher) {
  const ExportHeader& h = voucher.header;
  const VoucherKey& v = voucher.key;
  std::string text = std::to_string(v.tipo) + "|" + std::to_string(v.pos) + "|" +
                     std::to_string(v.nro) + "|" + h.date + "|" + Amount(h.total, 2) + "|" +
                     Amount(h.country_cuit, 0) + "|" + std::to_string(h.destination) + "|" +
                     h.client + "|" + std::to_string(h.export_type) + "|" +
                     std::to_string(h.language) + "|" + h.address + "|" + h.tax_id + "|" +
                     h.incoterms + "|" + h.incoterms_text + "|" + h.permit_exists + "|" +
                     h.payment_date + "|" + h.payment_form + "|" + h.commercial_remarks + "|" +
                     h.remarks + "|" + h.currency + "|" + Amount(h.rate, 6) + "|" + h.same_currency;
  // Two units (umed 7) of code A1, "Vino", at 10.5 without discount add
  // "|IA1|Vino|2.000000|7|10.500000|0.00|21.00". Rows count in the order they were read, so the
  // same items in another order give another text.
  for (const ExportItem& i : voucher.items)
    text += "|I" + i.code + "|" + i.description + "|" + Amount(i.quantity, 6) + "|" +
            std::to_string(i.unit) + "|" + Amount(i.price, 6) + "|" + Amount(i.discount, 2) + "|" +
            Amount(i.total, 2);
  for (const ExportPermit& p : voucher.permits)
    text += "|P" + p.id + "|" + std::to_string(p.destination);
  // The CUIT here is the one settled in ReadAssociated, so a row that leaves it out gives the same
  // text as one that states the issuer's.
  for (const ExportAssociated& a : voucher.associated)
    text += "|A" + std::to_string(a.tipo) + "|" + std::to_string(a.pos) + "|" +
            std::to_string(a.nro) + "|" + Amount(a.cuit, 0);
  return text;
}

}  // namespace vandrel::afip_runs
