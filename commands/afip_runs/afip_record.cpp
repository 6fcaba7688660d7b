#include "commands/afip_runs/afip_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "run_context/afip_error.h"

namespace {

// A number as AFIP wrote it; NaN when it wrote none, which matches nothing.
double Number(const std::string& text) {
  if (text.empty()) return std::nan("");
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  return *end == '\0' ? value : std::nan("");
}

std::string RecordField(Wsfev1Proxy& wsfe, const char* name) {
  try {
    return wsfe.QueriedField(name);
  } catch (const Exception&) {
    return "";
  }
}

// AFIP's currency code against the one sent. A record without one (a
// component that cannot tell) does not decide: date, total and buyer do.
bool SameCurrency(const std::string& afip, const std::string& sent) {
  return afip.empty() || afip == sent;
}

std::string Checking(const std::string& what) {
  return what + " Verifique el comprobante antes de seguir facturando.";
}

}  // namespace

bool IsThisSale(Wsfev1Proxy& wsfe, const SentVoucher& sale) {
  // AFIP keeps amounts with two decimals; a total given with more was sent
  // as the caller wrote it and stored rounded.
  return wsfe.QueriedField("CbteFch") == sale.date &&
         std::fabs(Number(wsfe.QueriedField("ImpTotal")) - sale.total) < 0.005 &&
         Number(wsfe.QueriedField("DocTipo")) == sale.doc_type &&
         Number(wsfe.QueriedField("DocNro")) == sale.doc_number &&
         SameCurrency(wsfe.QueriedField("MonId"), sale.currency);
}

AuthorizedSale QueriedSale(Wsfev1Proxy& wsfe) {
  AuthorizedSale sale;
  sale.date = RecordField(wsfe, "CbteFch");
  sale.total = Number(RecordField(wsfe, "ImpTotal"));
  double doc_type = Number(RecordField(wsfe, "DocTipo"));
  sale.doc_number = Number(RecordField(wsfe, "DocNro"));
  sale.currency = RecordField(wsfe, "MonId");
  sale.rate = Number(RecordField(wsfe, "MonCotiz"));
  // -1, which no QR code takes, stands for a type AFIP did not give.
  bool whole = doc_type >= 0 && doc_type <= 99 && doc_type == std::trunc(doc_type);
  sale.doc_type = whole ? static_cast<int32_t>(doc_type) : -1;
  return sale;
}

std::string RecordedCae(DbQuery& work, const VoucherKey& v) {
  char sql[192];
  std::snprintf(sql, sizeof sql,
                "select cae from fact_e where tipo_comp=%d and pos=%d and "
                "nro = %d and cae <> '' ",
                v.tipo, v.pos, v.nro);
  work.SetSQL(sql);
  work.Open();
  return work.RecordCount() != 0 ? work.Fields(0).AsString() : std::string();
}

void ConfirmRecorded(Wsfev1Proxy& wsfe, const VoucherKey& v,
                     const SentVoucher& sale, const std::string& recorded_cae,
                     OutcomeReporter& reporter) {
  bool found = wsfe.QueryVoucher(v.tipo, v.pos, v.nro);
  reporter.DumpExchangeWhenDebugging();
  const std::string held = "El comprobante tiene el CAE " + recorded_cae + " en FACT_E";
  if (!found) {
    if (wsfe.ErrorCode() != kNotFoundCode)
      throw EAfipError(v.tipo, v.pos, v.nro, wsfe.ErrorDescription());
    throw EAfipError(v.tipo, v.pos, v.nro,
                     Checking(held + ", pero la AFIP no lo registra."));
  }
  if (!IsThisSale(wsfe, sale))
    throw EAfipError(v.tipo, v.pos, v.nro,
                     Checking(held + ", pero la AFIP registra otra venta con ese numero."));
  std::string cae = wsfe.QueriedCae();
  std::string due = wsfe.QueriedCaeDue();
  reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, sale);
}
