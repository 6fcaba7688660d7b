/*
 * Sets two sale records side by side and writes each disagreement as Spanish text. SaleDifferences
 * runs through the fields in a fixed order and hands the pairs to one Differences object, which
 * adds a piece of text per mismatch. CompareLines does this for VAT and tax lines, after PerId has
 * summed them by id, so the way a side splits a rate into lines makes no difference. NaN marks a
 * missing figure and is itself a mismatch, even against another NaN.
 */
#include "sale/sale_match.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "sale/vat_rates.h"
#include "sale/layer.h"

namespace vandrel::sale {

namespace {

std::string Fixed(double value, int decimals) {
  if (std::isnan(value)) return "(no informado)";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Shown(const std::string& text) { return text.empty() ? "(no informado)" : text; }

// AFIP keeps amounts in cents: a figure given with more decimals was sent
// as written and is stored rounded. NaN (a value AFIP did not give) agrees
// with nothing.
bool SameAmount(double a, double b) { return std::fabs(a - b) < 0.005; }

class Differences {
 public:
  void Text(const std::string& what, const std::string& rows, const std::string& afip) {
    if (rows != afip) Add(what, Shown(rows), Shown(afip));
  }
  void Amount(const std::string& what, double rows, double afip) {
    if (!SameAmount(rows, afip)) Add(what, Fixed(rows, 2), Fixed(afip, 2));
  }
  void Number(const std::string& what, double rows, double afip, int decimals) {
    // The tolerance is half a unit of the last decimal shown: 0.5 for 0 decimals, 0.0000005 for 6.
    // The test is a negated "less than" because comparisons with NaN are false; turned into ">=",
    // it would let a missing figure pass as equal.
    if (!(std::fabs(rows - afip) < 0.5 * std::pow(10.0, -decimals)))
      Add(what, Fixed(rows, decimals), Fixed(afip, decimals));
  }
  std::string Joined() const { return text_; }

 private:
  void Add(const std::string& what, const std::string& rows, const std::string& afip) {
    text_ += (text_.empty() ? "" : "; ") + what + ": FACT_E " + rows + ", AFIP " + afip;
  }
  std::string text_;
};

struct Sum {
  double base = 0;
  double amount = 0;
};

// The overload is picked by the line's type, which lets PerId serve both lists; for taxes the base
// stays 0.
double BaseOf(const SaleRecord::Vat& vat) { return vat.base; }
double BaseOf(const SaleRecord::Tax&) { return 0; }  // not compared

// One rate or tax may come in several lines (a row each); what counts is
// the sale's figure per id.
template <class Line>
std::map<int32_t, Sum> PerId(const std::vector<Line>& lines) {
  std::map<int32_t, Sum> sums;
  for (const Line& l : lines) {
    sums[l.id].base += BaseOf(l);
    sums[l.id].amount += l.amount;
  }
  return sums;
}

template <class Line>
void CompareLines(std::string (*label)(int32_t id), bool with_base, const std::vector<Line>& rows,
                  const std::vector<Line>& afip, Differences* d) {
  std::map<int32_t, Sum> r = PerId(rows), a = PerId(afip);
  // Serves as a sorted set of the ids of both sides, so that an id only AFIP holds is visited too.
  std::map<int32_t, bool> ids;
  for (const auto& i : r) ids[i.first] = true;
  for (const auto& i : a) ids[i.first] = true;
  for (const auto& i : ids) {
    const std::string name = label(i.first);
    auto in_rows = r.find(i.first), in_afip = a.find(i.first);
    double nan = std::nan("");
    // An id absent on one side gets NaN, not 0, so a line of zero against no line is still told:
    // "IVA 21 % importe: FACT_E 0.00, AFIP (no informado)".
    Sum rs = in_rows != r.end() ? in_rows->second : Sum{nan, nan};
    Sum as = in_afip != a.end() ? in_afip->second : Sum{nan, nan};
    if (with_base) d->Amount(name + " base imponible", rs.base, as.base);
    d->Amount(name + " importe", rs.amount, as.amount);
  }
}

std::string OptionalsText(const std::vector<SaleRecord::Optional>& optionals) {
  std::map<std::string, std::string> sorted;
  // Sorting by id makes the order of the entries irrelevant; of two entries with one id the last
  // value stays.
  for (const SaleRecord::Optional& o : optionals) sorted[o.id] = o.value;
  std::string text;
  for (const auto& o : sorted) text += (text.empty() ? "" : " ") + o.first + "=" + o.second;
  return text;
}

std::string VatLabel(int32_t id) { return "IVA " + VatRateLabel(id); }
std::string TaxLabel(int32_t id) { return "tributo " + std::to_string(id); }

bool IsServices(int32_t concept) { return concept == 2 || concept == 3; }

}  // namespace

std::string SaleDifferences(const SaleRecord& rows, const SaleRecord& afip) {
  Differences d;
  d.Text("fecha", rows.date, afip.date);
  d.Number("tipo de documento", rows.doc_type, afip.doc_type, 0);
  d.Number("documento", rows.doc_number, afip.doc_number, 0);
  d.Amount("total", rows.total, afip.total);
  d.Amount("neto gravado", rows.net, afip.net);
  d.Amount("exento", rows.exempt, afip.exempt);
  d.Amount("no gravado", rows.non_taxed, afip.non_taxed);
  CompareLines(VatLabel, true, rows.vat, afip.vat, &d);
  CompareLines(TaxLabel, false, rows.taxes, afip.taxes, &d);
  d.Text("moneda", rows.currency, afip.currency);
  if (rows.rate_given) d.Number("cotizacion", rows.rate, afip.rate, 6);
  d.Number("concepto", rows.concept, afip.concept, 0);
  // The rows' concept alone decides. If AFIP's differs, the line above has already told it.
  if (IsServices(rows.concept)) {
    d.Text("servicio desde", rows.service_from, afip.service_from);
    d.Text("servicio hasta", rows.service_to, afip.service_to);
  }
  if (rows.receptor_condition != 0)
    d.Number("condicion frente al IVA del receptor", rows.receptor_condition,
             afip.receptor_condition, 0);
  if (!rows.same_currency_payment.empty() && !afip.same_currency_payment.empty())
    d.Text("pago en la misma moneda", rows.same_currency_payment, afip.same_currency_payment);
  if (!rows.optionals.empty() && !afip.optionals.empty())
    d.Text("opcionales", OptionalsText(rows.optionals), OptionalsText(afip.optionals));
  // A note adjusts its vouchers or a period: another period, or one where
  // AFIP holds none, is another note.
  d.Text("periodo asociado desde", rows.period_from, afip.period_from);
  d.Text("periodo asociado hasta", rows.period_to, afip.period_to);
  return d.Joined();
}

}  // namespace vandrel::sale
