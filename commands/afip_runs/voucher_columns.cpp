#include "commands/afip_runs/voucher_columns.h"

#include <cstdio>

#include "platform/rtl.h"
#include "run/afip_error.h"
#include "sale/voucher_statement.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// What the request carries for a column, and what a blank or 0 sends.
struct HeaderField {
  const char* column;
  const char* when_blank;
  void (*assign)(const std::string& value, HeaderValues* h);
};

// fact_e's own header columns are only compared: the request takes them
// from the selection, whose row every row of the voucher then agrees with.
const HeaderField kHeaderFields[] = {
    {"cuit", "0", nullptr},
    {"tipodoc", "0", nullptr},
    {"fecha", "", nullptr},
    {"concepto", "1", [](const std::string& v, HeaderValues* h) { h->concept = StrToInt(v); }},
    {"serv_desde", "0",
     [](const std::string& v, HeaderValues* h) { h->service_from = StrToInt(v); }},
    {"serv_hasta", "0", [](const std::string& v, HeaderValues* h) { h->service_to = StrToInt(v); }},
    {"vto_pago", "0", [](const std::string& v, HeaderValues* h) { h->payment_due = StrToInt(v); }},
    {"moneda", "PES", [](const std::string& v, HeaderValues* h) { h->currency = v; }},
    {"cotiz", "1",
     [](const std::string& v, HeaderValues* h) {
       h->rate = StrToFloat(v);
       h->rate_given = v != "1";
     }},
    {"cond_iva", "0",
     [](const std::string& v, HeaderValues* h) { h->receptor_condition = StrToInt(v); }},
    {"mismon", "", [](const std::string& v, HeaderValues* h) { h->same_currency = v; }},
    {"cbu", "", [](const std::string& v, HeaderValues* h) { h->cbu = v; }},
    {"alias", "", [](const std::string& v, HeaderValues* h) { h->alias = v; }},
    {"transfer", "", [](const std::string& v, HeaderValues* h) { h->transfer = v; }},
    {"anulacion", "", [](const std::string& v, HeaderValues* h) { h->annulment = v; }},
    {"per_desde", "0", [](const std::string& v, HeaderValues* h) { h->period_from = StrToInt(v); }},
    {"per_hasta", "0", [](const std::string& v, HeaderValues* h) { h->period_to = StrToInt(v); }},
};

const HeaderField& FieldFor(const OptionalColumn& c) {
  for (const HeaderField& f : kHeaderFields)
    if (std::string(f.column) == c.name) return f;
  throw Exception(std::string("columna opcional desconocida: ") + c.name);
}

// The value as the request carries it, as text, so that rows compare
// exactly as they would be sent: a blank, 0 and the default agree.
std::string SentText(const OptionalColumn& c, const DbField& value) {
  std::string text;
  switch (c.kind) {
    case ColumnKind::Integer:
      if (value.AsInteger() != 0) text = IntToStr(value.AsInteger());
      break;
    case ColumnKind::Real:
      if (value.AsFloat() != 0) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", value.AsFloat());
        text = number;
      }
      break;
    case ColumnKind::Date: text = DateText(value); break;
    case ColumnKind::Text: text = Trim(value.AsString()); break;
  }
  return text.empty() ? FieldFor(c).when_blank : text;
}

// The buyer and the date, which every row of a voucher repeats.
const std::vector<OptionalColumn>& OwnHeaderColumns() {
  static const std::vector<OptionalColumn> own = {
      {"cuit", ColumnKind::Real}, {"tipodoc", ColumnKind::Integer}, {"fecha", ColumnKind::Date}};
  return own;
}

std::string HeaderStatement(const std::vector<OptionalColumn>& columns) {
  return "select total, " + SelectList(columns) + " from fact_e where " VANDREL_VOUCHER_CONDITION;
}

// A row's total counts only where it is set (positive): 0 or a negative
// one asks for the total to be computed.
double SetTotal(DbQuery& work) {
  double total = work.FieldByName("total").AsFloat();
  return total > 0 ? total : 0;
}

std::string DisagreementMessage(const OptionalColumn& c, const VoucherKey& v) {
  return "Las filas del comprobante " + VoucherText(v) + " no coinciden en " +
         ColumnLabel("fact_e", c.name) +
         ": todas deben llevar el mismo valor. Corrijalas antes de autorizarlo.";
}

}  // namespace

const std::vector<OptionalColumn>& RequestColumns::Header() {
  if (!header_) header_ = ColumnsPresent(tables_, "fact_e", InvoiceHeaderColumns());
  return *header_;
}

const std::vector<OptionalColumn>& RequestColumns::Associated() {
  static const std::vector<OptionalColumn> detail = {{"ca_cuit", ColumnKind::Real},
                                                     {"ca_fecha", ColumnKind::Date}};
  if (!associated_) associated_ = ColumnsPresent(tables_, "fact_ca", detail);
  return *associated_;
}

std::string SelectList(const std::vector<OptionalColumn>& columns) {
  std::string list;
  for (const OptionalColumn& c : columns) list += (list.empty() ? "" : ", ") + std::string(c.name);
  return list;
}

std::string DateText(const DbField& field) {
  if (Trim(field.AsString()).empty()) return "";
  return FormatDateYYYYMMDD(field.AsDateTime());
}

HeaderValues ReadHeaderValues(RequestColumns& columns, DbQuery& work, const VoucherKey& v) {
  HeaderValues values;
  std::vector<OptionalColumn> present = OwnHeaderColumns();
  for (const OptionalColumn& c : columns.Header()) present.push_back(c);
  work.SetSQL(HeaderStatement(present));
  BindVoucher(work, v);
  work.Open();
  if (work.RecordCount() == 0) return values;
  std::vector<std::string> first;
  for (const OptionalColumn& c : present) first.push_back(SentText(c, work.FieldByName(c.name)));
  for (; !work.Eof(); work.Next()) {
    for (size_t i = 0; i < present.size(); ++i)
      if (SentText(present[i], work.FieldByName(present[i].name)) != first[i])
        throw EAfipError(v.tipo, v.pos, v.nro, DisagreementMessage(present[i], v));
    double total = SetTotal(work);
    if (total != 0 && values.total != 0 && total != values.total)
      throw EAfipError(v.tipo, v.pos, v.nro, DisagreementMessage({"total", ColumnKind::Real}, v));
    if (total != 0) values.total = total;
  }
  for (size_t i = 0; i < present.size(); ++i)
    if (FieldFor(present[i]).assign) FieldFor(present[i]).assign(first[i], &values);
  // The column holds -9 to 99; AFIP's codes are positive, and 0 is "not
  // given". Said here, naming the column and the voucher, rather than by
  // the component.
  if (values.receptor_condition < 0)
    throw EAfipError(v.tipo, v.pos, v.nro,
                     ColumnLabel("fact_e", "cond_iva") + " del comprobante " + VoucherText(v) +
                         " tiene " + IntToStr(values.receptor_condition) +
                         ", que no es un codigo de condicion frente al IVA: indique el del "
                         "comprador (1 responsable inscripto, 5 consumidor final, ...) o "
                         "dejela en blanco.");
  return values;
}

std::string VoucherText(const VoucherKey& v) {
  char voucher[96];
  std::snprintf(voucher, sizeof voucher, "tipo %d, punto de venta %d, nro %d", v.tipo, v.pos,
                v.nro);
  return voucher;
}

}  // namespace vandrel::afip_runs
