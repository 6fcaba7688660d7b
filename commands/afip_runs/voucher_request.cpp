#include "commands/afip_runs/voucher_request.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "platform/rtl.h"
#include "commands/afip_runs/required_values.h"
#include "sale/amounts.h"
#include "sale/vat_rates.h"
#include "sale/voucher_statement.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// Every per-voucher statement names the voucher by parameters
// (BindVoucher): one text for every voucher, prepared once.
#define KEY VANDREL_VOUCHER_CONDITION
const char kExempt[] = "select distinct parcial as exento from fact_e where " KEY " and iva=0 ";
const char kNonTaxed[] = "select distinct parcial as exento from fact_e where " KEY " and iva=-1 ";
const char kVatRows[] =
    "select iva as alic, parcial, parcial*iva/100 as importe_iva from fact_e "
    "where " KEY " and iva not in(0, -1) ";
// Rows that are no VAT rate, exempt nor non-taxed amount: a blank iva
// would leave the row out of every sum.
const char kBlankRateRows[] =
    "select rowid as registro, parcial, iva from fact_e where " KEY " and iva is null ";
// Rows that carry a VAT rate, which a class C voucher cannot itemise.
const char kRatedRows[] =
    "select rowid as registro, parcial, iva from fact_e where " KEY " and iva not in(0, -1) ";
const char kTaxRows[] =
    "select id, base, alic, base*alic/100 as importe, desc from fact_tr where " KEY;
const char kAssociatedRows[] = "select ca_tipo, ca_pos, ca_nro from fact_ca where " KEY;
// With fact_ca's optional columns: the present ones go in place of %s.
const char kAssociatedDetailRows[] = "select ca_tipo, ca_pos, ca_nro, %s from fact_ca where " KEY;
#undef KEY

void OpenFor(DbQuery& work, const char* statement, const VoucherKey& v) {
  work.SetSQL(statement);
  BindVoucher(work, v);
  work.Open();
}

// The first field of the first row; 0 when there is no row (and a NULL
// aggregate reads as 0 too).
double FirstValue(DbQuery& work, const char* statement, const VoucherKey& v) {
  OpenFor(work, statement, v);
  return work.RecordCount() != 0 ? work.Fields(0).AsFloat() : 0;
}

// Class C vouchers other than FCE ones (issuers outside VAT) send their
// rate-0 amount as the net amount and have neither exempt nor non-taxed amounts.
bool IsOutsideVat(int32_t tipo) { return afip::IsClassC(tipo) && !afip::IsFce(tipo); }

struct Amounts {
  double net = 0;
  double exempt = 0;
  double non_taxed = 0;
};

Amounts ReadAmounts(const VoucherKey& v, DbQuery& selection, DbQuery& work) {
  Amounts a;
  double rate_zero = FirstValue(work, kExempt, v);
  bool outside_vat = IsOutsideVat(v.tipo);
  a.exempt = RoundAmount(outside_vat ? 0 : rate_zero);
  a.net = RoundAmount(outside_vat ? rate_zero : selection.FieldByName("neto").AsFloat());
  double non_taxed = FirstValue(work, kNonTaxed, v);
  a.non_taxed = RoundAmount(outside_vat ? 0 : non_taxed);
  return a;
}

// A total the rows set is the caller's own figure and goes as it stands;
// otherwise it is the sum of the parts as they are sent, each to the cent,
// which is the sum AFIP holds it to.
double TotalOf(const SaleRecord& sale, const HeaderValues& h) {
  if (h.total > 0) return h.total;
  std::vector<double> parts = {sale.net, sale.exempt, sale.non_taxed};
  for (const SaleRecord::Vat& l : sale.vat) parts.push_back(l.amount);
  for (const SaleRecord::Tax& t : sale.taxes) parts.push_back(t.amount);
  return SumOfRoundedParts(parts);
}

// "registro 3 (parcial 500.00)", or with the rate "registro 3 (parcial
// 101.00, iva 21)", for each row of `work`.
std::string RecordsText(DbQuery& work, bool with_rate) {
  std::string text;
  for (work.First(); !work.Eof(); work.Next()) {
    char row[160];
    int n = std::snprintf(row, sizeof row, "registro %d (parcial %.2f",
                          work.FieldByName("registro").AsInteger(),
                          work.FieldByName("parcial").AsFloat());
    if (with_rate && n > 0 && static_cast<size_t>(n) < sizeof row)
      std::snprintf(row + n, sizeof row - n, ", iva %g", work.FieldByName("iva").AsFloat());
    text += (text.empty() ? "" : ", ") + std::string(row) + ")";
  }
  return text;
}

// A row whose iva is blank is neither taxed, exempt nor non-taxed: sent
// as it is, its amount would drop out of the voucher unseen.
void RefuseBlankRates(const VoucherKey& v, DbQuery& work) {
  OpenFor(work, kBlankRateRows, v);
  if (work.RecordCount() == 0) return;
  throw EAfipError(v.tipo, v.pos, v.nro,
                   "FACT_E.IVA esta en blanco en el comprobante " + VoucherText(v) + ", " +
                       RecordsText(work, false) +
                       ": indique la alicuota (21, 10.5, 27, 5 o 2.5), 0 si el importe es exento "
                       "o -1 si es no gravado.");
}

// A class C voucher itemises no VAT: rows with a rate would reach AFIP as
// VAT alone, without their amounts.
void RefuseRatesOutsideVat(const VoucherKey& v, DbQuery& work) {
  if (!afip::IsClassC(v.tipo)) return;
  OpenFor(work, kRatedRows, v);
  if (work.RecordCount() == 0) return;
  throw EAfipError(v.tipo, v.pos, v.nro,
                   "El comprobante " + VoucherText(v) +
                       " es de clase C y no discrimina IVA, pero FACT_E.IVA trae una alicuota en " +
                       RecordsText(work, true) +
                       ": ponga 0 en FACT_E.IVA y el importe final en FACT_E.PARCIAL.");
}

std::string DateOrNone(int32_t yyyymmdd) {
  return yyyymmdd != 0 ? IntToStr(yyyymmdd) : std::string();
}

// A credit invoice's optional fields, as CheckRequiredValues left them:
// only those its type carries are set.
std::vector<SaleRecord::Optional> OptionalsOf(const HeaderValues& h) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"2101", &h.cbu}, {"2102", &h.alias}, {"27", &h.transfer}, {"22", &h.annulment}};
  std::vector<SaleRecord::Optional> optionals;
  for (const auto& field : fields)
    if (!field.second->empty()) optionals.push_back({field.first, *field.second});
  return optionals;
}

SaleRecord HeaderOf(DbQuery& selection, const Amounts& a, const HeaderValues& h) {
  SaleRecord sale;
  sale.doc_type = selection.FieldByName("tipodoc").AsInteger();
  sale.doc_number = selection.FieldByName("cuit").AsFloat();
  sale.date = FormatDateYYYYMMDD(selection.FieldByName("fecha").AsDateTime());
  sale.net = a.net;
  sale.exempt = a.exempt;
  sale.non_taxed = a.non_taxed;
  sale.concept = h.concept;
  sale.currency = h.currency;
  sale.rate = h.rate;
  sale.rate_given = h.rate_given;
  sale.service_from = DateOrNone(h.service_from);
  sale.service_to = DateOrNone(h.service_to);
  sale.receptor_condition = h.receptor_condition;
  sale.same_currency_payment = h.same_currency;
  sale.optionals = OptionalsOf(h);
  return sale;
}

std::vector<SaleRecord::Vat> ReadVat(const VoucherKey& v, DbQuery& work) {
  std::vector<SaleRecord::Vat> lines;
  OpenFor(work, kVatRows, v);
  for (work.First(); !work.Eof(); work.Next()) {
    double rate = work.FieldByName("alic").AsFloat();
    SaleRecord::Vat line;
    if (!VatIdForRate(rate, &line.id))
      throw EAfipError(v.tipo, v.pos, v.nro,
                       "alicuota de iva no permitido: " + IntToStr(RoundBankers(rate)));
    line.base = RoundAmount(work.FieldByName("parcial").AsFloat());
    line.amount = RoundAmount(work.FieldByName("importe_iva").AsFloat());
    lines.push_back(line);
  }
  return lines;
}

std::vector<TaxLine> ReadTaxes(const VoucherKey& v, DbQuery& work) {
  std::vector<TaxLine> lines;
  OpenFor(work, kTaxRows, v);
  for (work.First(); !work.Eof(); work.Next()) {
    // The rate goes as the caller wrote it; base and amount are rounded.
    TaxLine line;
    line.id = work.FieldByName("id").AsInteger();
    line.description = work.FieldByName("desc").AsString();
    line.base = RoundAmount(work.FieldByName("base").AsFloat());
    line.rate = work.FieldByName("alic").AsFloat();
    line.amount = RoundAmount(work.FieldByName("importe").AsFloat());
    lines.push_back(line);
  }
  return lines;
}

void AddHeader(Wsfev1Proxy& wsfe, const VoucherKey& v, const VoucherRows& rows) {
  const SaleRecord& sale = rows.sale;
  const HeaderValues& h = rows.header;
  double number = v.nro;  // first and last number: one voucher per request
  wsfe.AddInvoice(sale.concept, sale.doc_type, sale.doc_number, number, number, sale.date,
                  sale.total, sale.non_taxed, sale.net, sale.exempt, h.service_from, h.service_to,
                  h.payment_due, sale.currency, sale.rate);
  // Only a condition the row gives: otherwise the component's setting, then
  // its derivation, apply as they always did.
  if (h.receptor_condition != 0) wsfe.ReceptorCondition(h.receptor_condition);
  if (!sale.same_currency_payment.empty()) wsfe.SameCurrencyPayment(sale.same_currency_payment);
}

// The associated voucher's issuer and date, from the columns fact_ca has;
// the one it lacks goes as "not sent" (0, "").
void ReadAssociatedDetails(const VoucherKey& v, const std::vector<OptionalColumn>& present,
                           DbQuery& work, VoucherRows* rows) {
  char sql[512];
  std::snprintf(sql, sizeof sql, kAssociatedDetailRows, SelectList(present).c_str());
  work.SetSQL(sql);
  BindVoucher(work, v);
  work.Open();
  for (work.First(); !work.Eof(); work.Next()) {
    AssociatedLine line;
    for (const OptionalColumn& c : present) {
      if (std::string(c.name) == "ca_fecha") line.date = DateText(work.FieldByName(c.name));
      if (std::string(c.name) == "ca_cuit") line.cuit = work.FieldByName(c.name).AsFloat();
    }
    if (!(line.cuit >= 0 && line.cuit == std::floor(line.cuit)))
      throw EAfipError(v.tipo, v.pos, v.nro,
                       ColumnLabel("fact_ca", "ca_cuit") + " del comprobante " + VoucherText(v) +
                           " tiene " + work.FieldByName("ca_cuit").AsString() +
                           ", que no es una CUIT: indique la del emisor del comprobante "
                           "asociado, 11 digitos, o dejela en blanco.");
    line.tipo = work.FieldByName("ca_tipo").AsInteger();
    line.pos = work.FieldByName("ca_pos").AsInteger();
    line.nro = work.FieldByName("ca_nro").AsInteger();
    rows->associated.push_back(line);
  }
}

void ReadAssociatedVouchers(const VoucherKey& v, RequestColumns& columns, DbQuery& work,
                            VoucherRows* rows) {
  const std::vector<OptionalColumn>& present = columns.Associated();
  rows->detailed = !present.empty();
  if (rows->detailed) return ReadAssociatedDetails(v, present, work, rows);
  OpenFor(work, kAssociatedRows, v);
  for (work.First(); !work.Eof(); work.Next()) {
    AssociatedLine line;
    line.tipo = work.FieldByName("ca_tipo").AsInteger();
    line.pos = work.FieldByName("ca_pos").AsInteger();
    line.nro = work.FieldByName("ca_nro").AsInteger();
    rows->associated.push_back(line);
  }
}

}  // namespace

VoucherRows ReadVoucherRows(RequestColumns& columns, const VoucherKey& voucher, DbQuery& selection,
                            DbQuery& work) {
  VoucherRows rows;
  rows.header = ReadHeaderValues(columns, work, voucher);
  RefuseBlankRates(voucher, work);
  RefuseRatesOutsideVat(voucher, work);
  Amounts amounts = ReadAmounts(voucher, selection, work);
  rows.sale = HeaderOf(selection, amounts, rows.header);
  // Only notes carry a period: what another voucher's rows say of one is
  // neither sent nor compared.
  if (IsNote(voucher.tipo)) {
    rows.sale.period_from = DateOrNone(rows.header.period_from);
    rows.sale.period_to = DateOrNone(rows.header.period_to);
  }
  rows.vat = ReadVat(voucher, work);
  rows.sale.vat = rows.vat;
  rows.taxes = ReadTaxes(voucher, work);
  for (const TaxLine& t : rows.taxes) rows.sale.taxes.push_back(SaleRecord::Tax{t.id, t.amount});
  rows.sale.total = TotalOf(rows.sale, rows.header);
  return rows;
}

VoucherRows PrepareRequest(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                           const VoucherKey& voucher, DbQuery& selection, DbQuery& work) {
  VoucherRows rows = ReadVoucherRows(columns, voucher, selection, work);
  // Only what is sent must hold what AFIP requires today: a look-up (cmp)
  // finds vouchers granted before AFIP required it.
  CheckRequiredValues(voucher, columns.Header(), &rows.header);
  rows.sale.same_currency_payment = rows.header.same_currency;
  rows.sale.optionals = OptionalsOf(rows.header);
  // Without a quote of the rows' own, AFIP's goes; the match leaves it out
  // (rate_given stays false), for AFIP's record holds the one it took.
  if (rows.sale.currency != "PES" && !rows.sale.rate_given)
    rows.sale.rate = quotes.RateFor(wsfe, voucher, rows.sale.currency, columns.Header());
  ReadAssociatedVouchers(voucher, columns, work, &rows);
  CheckNoteReference(voucher, columns.Header(), !rows.associated.empty(), &rows.header);
  rows.sale.period_from = DateOrNone(rows.header.period_from);
  rows.sale.period_to = DateOrNone(rows.header.period_to);
  return rows;
}

void AddToRequest(Wsfev1Proxy& wsfe, const VoucherKey& voucher, const VoucherRows& rows,
                  bool next) {
  if (next) wsfe.NextInvoice();
  else wsfe.ResetInvoice();
  AddHeader(wsfe, voucher, rows);
  for (const SaleRecord::Vat& l : rows.vat) wsfe.AddVat(l.id, l.base, l.amount);
  for (const TaxLine& t : rows.taxes) wsfe.AddTax(t.id, t.description, t.base, t.rate, t.amount);
  for (const AssociatedLine& a : rows.associated) {
    if (rows.detailed) wsfe.AddAssociatedVoucherDetail(a.tipo, a.pos, a.nro, a.cuit, a.date);
    else wsfe.AddAssociatedVoucher(a.tipo, a.pos, a.nro);
  }
  for (const SaleRecord::Optional& o : rows.sale.optionals) wsfe.AddOptional(o.id, o.value);
  if (rows.header.period_from != 0)
    wsfe.AssociatedPeriod(rows.header.period_from, rows.header.period_to);
}

SaleRecord BuildRequest(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                        const VoucherKey& voucher, DbQuery& selection, DbQuery& work) {
  VoucherRows rows = PrepareRequest(wsfe, columns, quotes, voucher, selection, work);
  AddToRequest(wsfe, voucher, rows, false);
  return rows.sale;
}

}  // namespace vandrel::afip_runs
