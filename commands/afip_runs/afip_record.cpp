/*
 * Reads the voucher that the proxy's last query found into a SaleRecord, field by field, and
 * compares it with the sale in the rows. The answer lives in the proxy, so a successful
 * QueryVoucher must come first, with no other query before the reading is done. ConfirmRecorded
 * runs that whole path: query, compare, then report the CAE or throw an EAfipError. Fields that
 * cannot be read become missing values instead of stopping the reading.
 */
#include "commands/afip_runs/afip_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "sale/voucher_statement.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// A number as AFIP wrote it; NaN when it wrote none, which matches nothing.
double Number(const std::string& text) {
  // strtod would turn an empty text into 0 and leave `end` at the terminator, so a missing amount
  // would pass for a real zero.
  if (text.empty()) return std::nan("");
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // Text left over after the digits voids the whole value: "12x" is NaN, not 12.
  return *end == '\0' ? value : std::nan("");
}

// A component that cannot give a value gives none: the value then agrees
// with nothing.
std::string RecordField(Wsfev1Proxy& wsfe, const char* name) {
  try {
    return wsfe.QueriedField(name);
  } catch (const Exception&) {
    return "";
  }
}

std::string Checking(const std::string& what) {
  return what + " Verifique el comprobante antes de seguir facturando.";
}

// More items than any voucher carries; a component that answers every
// path stops here.
constexpr int kMostItems = 100;

int32_t Whole(const std::string& text, int32_t missing) {
  double value = Number(text);
  // NaN fails the first comparison, so unreadable text ends as `missing`. The upper bound keeps
  // the cast within int32_t: "80" gives 80, while "80.5", "-3" and "5000000000" give `missing`.
  bool whole = value >= 0 && value <= 1e9 && value == std::trunc(value);
  return whole ? static_cast<int32_t>(value) : missing;
}

int32_t WholeField(Wsfev1Proxy& wsfe, const char* name, int32_t missing) {
  return Whole(RecordField(wsfe, name), missing);
}

// The items of one of the record's groups, "Iva/AlicIva" say, read from
// the first until one has no `first_field`.
template <class Read>
void ForEachItem(Wsfev1Proxy& wsfe, const std::string& item, const char* first_field, Read read) {
  // Items count from 1, so the first path tried is "Iva/AlicIva[1]/Id". An item without its first
  // field ends the group, even if later ones exist.
  for (int n = 1; n <= kMostItems; ++n) {
    std::string path = item + "[" + std::to_string(n) + "]/";
    std::string first = RecordField(wsfe, (path + first_field).c_str());
    if (first.empty()) return;
    read(path, first);
  }
}

void ReadLines(Wsfev1Proxy& wsfe, SaleRecord* sale) {
  ForEachItem(wsfe, "Iva/AlicIva", "Id", [&](const std::string& path, const std::string& id) {
    SaleRecord::Vat line;
    // An item whose Id is no whole number is kept with -1, so it still counts as a line in the
    // comparison.
    line.id = Whole(id, -1);
    line.base = Number(RecordField(wsfe, (path + "BaseImp").c_str()));
    line.amount = Number(RecordField(wsfe, (path + "Importe").c_str()));
    sale->vat.push_back(line);
  });
  ForEachItem(wsfe, "Tributos/Tributo", "Id", [&](const std::string& path, const std::string& id) {
    SaleRecord::Tax line;
    line.id = Whole(id, -1);
    line.amount = Number(RecordField(wsfe, (path + "Importe").c_str()));
    sale->taxes.push_back(line);
  });
  ForEachItem(wsfe, "Opcionales/Opcional", "Id",
              [&](const std::string& path, const std::string& id) {
                sale->optionals.push_back(
                    SaleRecord::Optional{id, RecordField(wsfe, (path + "Valor").c_str())});
              });
}

}  // namespace

SaleRecord RecordedSale(Wsfev1Proxy& wsfe) {
  SaleRecord sale;
  sale.date = RecordField(wsfe, "CbteFch");
  // -1, which no QR code takes, stands for a type AFIP did not give.
  sale.doc_type = WholeField(wsfe, "DocTipo", -1);
  sale.doc_number = Number(RecordField(wsfe, "DocNro"));
  sale.total = Number(RecordField(wsfe, "ImpTotal"));
  sale.net = Number(RecordField(wsfe, "ImpNeto"));
  sale.exempt = Number(RecordField(wsfe, "ImpOpEx"));
  sale.non_taxed = Number(RecordField(wsfe, "ImpTotConc"));
  sale.currency = RecordField(wsfe, "MonId");
  sale.rate = Number(RecordField(wsfe, "MonCotiz"));
  sale.concept = WholeField(wsfe, "Concepto", -1);
  sale.service_from = RecordField(wsfe, "FchServDesde");
  sale.service_to = RecordField(wsfe, "FchServHasta");
  // Missing reads as 0 here, unlike the -1 of the document type and concept.
  sale.receptor_condition = WholeField(wsfe, "CondicionIVAReceptorId", 0);
  sale.same_currency_payment = RecordField(wsfe, "CanMisMonExt");
  sale.period_from = RecordField(wsfe, "PeriodoAsoc/FchDesde");
  sale.period_to = RecordField(wsfe, "PeriodoAsoc/FchHasta");
  ReadLines(wsfe, &sale);
  return sale;
}

std::string RecordDifferences(Wsfev1Proxy& wsfe, const SaleRecord& sale, SaleRecord* recorded) {
  SaleRecord afip = RecordedSale(wsfe);
  // Copied before the comparison, so the caller has AFIP's record even when the sales differ.
  if (recorded != nullptr) *recorded = afip;
  return SaleDifferences(sale, afip);
}

void RaiseRefusal(Wsfev1Proxy& wsfe, const VoucherKey& v, const std::string& prefix) {
  std::string why = wsfe.ErrorDescription();
  int32_t code = 0;
  // Only the code is guarded: if it cannot be read, the refusal still leaves with its description
  // and code 0.
  try {
    code = wsfe.ErrorCode();
  } catch (const Exception&) {
    // The refusal is told all the same; its code is only the file's.
  }
  throw EAfipError(v.tipo, v.pos, v.nro, prefix + why, code);
}

std::string RecordedCae(DbQuery& work, const VoucherKey& v) {
  // The condition on cae leaves out rows with a blank one, so any row returned holds a CAE and the
  // first is enough.
  work.SetSQL("select cae from fact_e where " VANDREL_VOUCHER_CONDITION " and cae <> '' ");
  BindVoucher(work, v);
  work.Open();
  return work.RecordCount() != 0 ? work.Fields(0).AsString() : std::string();
}

void ConfirmRecorded(Wsfev1Proxy& wsfe, const VoucherKey& v, const SaleRecord& sale,
                     const std::string& recorded_cae, OutcomeReporter& reporter) {
  bool found = wsfe.QueryVoucher(v.tipo, v.pos, v.nro);
  reporter.DumpExchangeWhenDebugging();
  const std::string held = "El comprobante tiene el CAE " + recorded_cae + " en FACT_E";
  if (!found) {
    // A query that finds nothing has two meanings: with kNoneFound AFIP answered that it holds no
    // such number, while any other code is a failed query, told as AFIP's refusal and not as a
    // missing voucher.
    if (wsfe.ErrorCode() != afip::kNoneFound) RaiseRefusal(wsfe, v);
    throw EAfipError(v.tipo, v.pos, v.nro, Checking(held + ", pero la AFIP no lo registra."));
  }
  SaleRecord afip;
  std::string differences = RecordDifferences(wsfe, sale, &afip);
  if (!differences.empty())
    throw EAfipError(v.tipo, v.pos, v.nro,
                     Checking(held + ", pero la AFIP registra otra venta con ese numero (" +
                              differences + ")."));
  // The CAE and due date reported are read from AFIP's record; `recorded_cae` serves only the
  // messages above. This point is reached only when the comparison found no difference, so another
  // sale's CAE is never reported for this voucher.
  std::string cae = wsfe.QueriedCae();
  std::string due = wsfe.QueriedCaeDue();
  reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, AsGranted(sale, afip));
}

}  // namespace vandrel::afip_runs
