#include "commands/afip_runs/voucher_request.h"

#include <cstdio>
#include <string>
#include <utility>

#include "run_context/afip_error.h"
#include "platform/rtl.h"
#include "commands/afip_runs/required_values.h"
#include "commands/afip_runs/round_amount.h"
#include "commands/afip_runs/vat_rates.h"

namespace {

// Every per-voucher statement takes type, point of sale and number.
const char kOtherTaxesSum[] =
    "select sum(base*alic/100) as importe from fact_tr where tipo_comp=%d "
    "and pos=%d and nro = %d ";
const char kExempt[] =
    "select distinct parcial as exento from fact_e where tipo_comp=%d and "
    "pos=%d and nro = %d and iva=0 ";
const char kNonTaxed[] =
    "select distinct parcial as exento from fact_e where tipo_comp=%d and "
    "pos=%d and nro = %d and iva=-1 ";
const char kVatRows[] =
    "select iva as alic, parcial, parcial*iva/100 as importe_iva from fact_e "
    "where tipo_comp=%d and pos=%d and nro = %d and iva not in(0, -1) ";
const char kTaxRows[] =
    "select id, base, alic, base*alic/100 as importe, desc from fact_tr "
    "where tipo_comp=%d and pos=%d and nro = %d ";
const char kAssociatedRows[] =
    "select ca_tipo, ca_pos, ca_nro from fact_ca where tipo_comp=%d and "
    "pos=%d and nro = %d ";
// With fact_ca's optional columns: the present ones go in place of %s.
const char kAssociatedDetailRows[] =
    "select ca_tipo, ca_pos, ca_nro, %s from fact_ca where tipo_comp=%d and "
    "pos=%d and nro = %d ";

void OpenFor(DbQuery& work, const char* statement, const VoucherKey& v) {
  char sql[512];
  std::snprintf(sql, sizeof sql, statement, v.tipo, v.pos, v.nro);
  work.SetSQL(sql);
  work.Open();
}

// The first field of the first row; 0 when there is no row (and a NULL
// aggregate reads as 0 too).
double FirstValue(DbQuery& work, const char* statement, const VoucherKey& v) {
  OpenFor(work, statement, v);
  return work.RecordCount() != 0 ? work.Fields(0).AsFloat() : 0;
}

// Types 11, 12 and 13 (issuers outside VAT) send their rate-0 amount as the
// net amount and have neither exempt nor non-taxed amounts.
bool IsOutsideVat(int32_t tipo) { return tipo >= 11 && tipo <= 13; }

struct Amounts {
  double net = 0;
  double exempt = 0;
  double non_taxed = 0;
  double total = 0;
};

Amounts ReadAmounts(const VoucherKey& v, DbQuery& selection, DbQuery& work) {
  Amounts a;
  double other_taxes = FirstValue(work, kOtherTaxesSum, v);
  double rate_zero = FirstValue(work, kExempt, v);
  bool outside_vat = IsOutsideVat(v.tipo);
  a.exempt = outside_vat ? 0 : rate_zero;
  a.net = outside_vat ? rate_zero : selection.FieldByName("neto").AsFloat();
  double non_taxed = FirstValue(work, kNonTaxed, v);
  a.non_taxed = outside_vat ? 0 : non_taxed;

  // A positive total is the caller's own figure and goes as it stands.
  double given = selection.FieldByName("total").AsFloat();
  a.total = given > 0
                ? given
                : RoundAmount(selection.FieldByName("importe_iva").AsFloat() +
                              a.net + other_taxes + a.exempt + a.non_taxed);
  return a;
}

SentVoucher AddHeader(Wsfev1Proxy& wsfe, const VoucherKey& v, DbQuery& selection,
                      const Amounts& a, const HeaderValues& h) {
  SentVoucher sale;
  sale.doc_type = selection.FieldByName("tipodoc").AsInteger();
  sale.doc_number = selection.FieldByName("cuit").AsFloat();
  sale.date = FormatDateYYYYMMDD(selection.FieldByName("fecha").AsDateTime());
  sale.total = a.total;
  sale.net = RoundAmount(a.net);
  sale.exempt = RoundAmount(a.exempt);
  sale.non_taxed = RoundAmount(a.non_taxed);
  sale.concept = h.concept;
  sale.currency = h.currency;
  sale.rate = h.rate;
  if (h.service_from != 0) sale.service_from = std::to_string(h.service_from);
  if (h.service_to != 0) sale.service_to = std::to_string(h.service_to);
  sale.receptor_condition = h.receptor_condition;
  double number = v.nro;  // first and last number: one voucher per request
  wsfe.AddInvoice(sale.concept, sale.doc_type, sale.doc_number, number, number,
                  sale.date, sale.total, sale.non_taxed, sale.net, sale.exempt, h.service_from,
                  h.service_to, h.payment_due, sale.currency, sale.rate);
  // Only a condition the row gives: otherwise the component's setting, then
  // its derivation, apply as they always did.
  if (h.receptor_condition != 0) wsfe.ReceptorCondition(h.receptor_condition);
  if (!h.same_currency.empty()) wsfe.SameCurrencyPayment(h.same_currency);
  return sale;
}

void AddVatAmounts(Wsfev1Proxy& wsfe, const VoucherKey& v, DbQuery& work,
                   SentVoucher* sale) {
  OpenFor(work, kVatRows, v);
  for (work.First(); !work.Eof(); work.Next()) {
    double rate = work.FieldByName("alic").AsFloat();
    int32_t id = 0;
    if (!VatIdForRate(rate, &id))
      throw EAfipError(v.tipo, v.pos, v.nro,
                       "alicuota de iva no permitido: " +
                           IntToStr(RoundBankers(rate)));
    SaleRecord::Vat vat{id, RoundAmount(work.FieldByName("parcial").AsFloat()),
                        RoundAmount(work.FieldByName("importe_iva").AsFloat())};
    wsfe.AddVat(vat.id, vat.base, vat.amount);
    sale->vat.push_back(vat);
  }
}

void AddOtherTaxes(Wsfev1Proxy& wsfe, const VoucherKey& v, DbQuery& work,
                   SentVoucher* sale) {
  OpenFor(work, kTaxRows, v);
  for (work.First(); !work.Eof(); work.Next()) {
    // The rate goes as the caller wrote it; base and amount are rounded.
    SaleRecord::Tax tax{work.FieldByName("id").AsInteger(),
                        RoundAmount(work.FieldByName("importe").AsFloat())};
    wsfe.AddTax(tax.id, work.FieldByName("desc").AsString(),
                RoundAmount(work.FieldByName("base").AsFloat()),
                work.FieldByName("alic").AsFloat(), tax.amount);
    sale->taxes.push_back(tax);
  }
}

// The associated voucher's issuer and date, from the columns fact_ca has;
// the one it lacks goes as "not sent" (0, "").
void AddAssociatedDetails(Wsfev1Proxy& wsfe, const VoucherKey& v,
                          const std::vector<OptionalColumn>& present, DbQuery& work) {
  char sql[512];
  std::snprintf(sql, sizeof sql, kAssociatedDetailRows, SelectList(present).c_str(),
                v.tipo, v.pos, v.nro);
  work.SetSQL(sql);
  work.Open();
  for (work.First(); !work.Eof(); work.Next()) {
    double cuit = 0;
    std::string date;
    for (const OptionalColumn& c : present) {
      if (std::string(c.name) == "ca_fecha") date = DateText(work.FieldByName(c.name));
      if (std::string(c.name) == "ca_cuit") cuit = work.FieldByName(c.name).AsFloat();
    }
    wsfe.AddAssociatedVoucherDetail(work.FieldByName("ca_tipo").AsInteger(),
                                    work.FieldByName("ca_pos").AsInteger(),
                                    work.FieldByName("ca_nro").AsInteger(), cuit, date);
  }
}

void AddAssociatedVouchers(Wsfev1Proxy& wsfe, const VoucherKey& v,
                           RequestColumns& columns, DbQuery& work) {
  const std::vector<OptionalColumn>& present = columns.Associated();
  if (!present.empty()) return AddAssociatedDetails(wsfe, v, present, work);
  OpenFor(work, kAssociatedRows, v);
  for (work.First(); !work.Eof(); work.Next()) {
    wsfe.AddAssociatedVoucher(work.FieldByName("ca_tipo").AsInteger(),
                              work.FieldByName("ca_pos").AsInteger(),
                              work.FieldByName("ca_nro").AsInteger());
  }
}

// A credit invoice's optional fields, as CheckRequiredValues left them:
// only those its type carries are set.
void AddOptionals(Wsfev1Proxy& wsfe, const HeaderValues& h) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"2101", &h.cbu}, {"2102", &h.alias}, {"27", &h.transfer}, {"22", &h.annulment}};
  for (const auto& field : fields)
    if (!field.second->empty()) wsfe.AddOptional(field.first, *field.second);
}

}  // namespace

SentVoucher BuildRequest(Wsfev1Proxy& wsfe, RequestColumns& columns, AfipQuotes& quotes,
                         const VoucherKey& voucher, DbQuery& selection,
                         DbQuery& work) {
  Amounts amounts = ReadAmounts(voucher, selection, work);
  HeaderValues header = ReadHeaderValues(columns, work, voucher);
  CheckRequiredValues(voucher, columns.Header(), &header);
  if (header.currency != "PES" && !header.rate_given)
    header.rate = quotes.RateFor(wsfe, voucher, header.currency, columns.Header());
  wsfe.ResetInvoice();
  SentVoucher sale = AddHeader(wsfe, voucher, selection, amounts, header);
  AddVatAmounts(wsfe, voucher, work, &sale);
  AddOtherTaxes(wsfe, voucher, work, &sale);
  AddAssociatedVouchers(wsfe, voucher, columns, work);
  AddOptionals(wsfe, header);
  return sale;
}
