#include "commands/afip_runs/voucher_columns.h"

#include <cstdio>

#include "platform/rtl.h"
#include "run_context/afip_error.h"

namespace {

// What the request carries for a column, and what a blank or 0 sends.
struct HeaderField {
  const char* column;
  const char* when_blank;
  void (*assign)(const std::string& value, HeaderValues* h);
};

const HeaderField kHeaderFields[] = {
    {"concepto", "1", [](const std::string& v, HeaderValues* h) { h->concept = StrToInt(v); }},
    {"serv_desde", "0",
     [](const std::string& v, HeaderValues* h) { h->service_from = StrToInt(v); }},
    {"serv_hasta", "0",
     [](const std::string& v, HeaderValues* h) { h->service_to = StrToInt(v); }},
    {"vto_pago", "0",
     [](const std::string& v, HeaderValues* h) { h->payment_due = StrToInt(v); }},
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

std::string HeaderStatement(const std::vector<OptionalColumn>& columns,
                            const VoucherKey& v) {
  char key[128];
  std::snprintf(key, sizeof key, " from fact_e where tipo_comp=%d and pos=%d and nro = %d ",
                v.tipo, v.pos, v.nro);
  return "select " + SelectList(columns) + key;
}

std::string DisagreementMessage(const OptionalColumn& c, const VoucherKey& v) {
  char voucher[96];
  std::snprintf(voucher, sizeof voucher, "tipo %d, punto de venta %d, nro %d", v.tipo,
                v.pos, v.nro);
  return "Las filas del comprobante " + std::string(voucher) +
         " no coinciden en " + ColumnLabel("fact_e", c.name) +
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

HeaderValues ReadHeaderValues(RequestColumns& columns, DbQuery& work,
                              const VoucherKey& v) {
  HeaderValues values;
  const std::vector<OptionalColumn>& present = columns.Header();
  if (present.empty()) return values;  // the original table: no statement
  work.SetSQL(HeaderStatement(present, v));
  work.Open();
  if (work.RecordCount() == 0) return values;
  std::vector<std::string> first;
  for (const OptionalColumn& c : present) first.push_back(SentText(c, work.FieldByName(c.name)));
  for (work.Next(); !work.Eof(); work.Next()) {
    for (size_t i = 0; i < present.size(); ++i)
      if (SentText(present[i], work.FieldByName(present[i].name)) != first[i])
        throw EAfipError(v.tipo, v.pos, v.nro, DisagreementMessage(present[i], v));
  }
  for (size_t i = 0; i < present.size(); ++i) FieldFor(present[i]).assign(first[i], &values);
  return values;
}
