/*
 * Turns a sale into a list of text fields and back, and compares sales through that text.
 * SaleRecordFields writes by position and ParseSaleRecord reads by the same positions, so a change
 * of order or form in one needs the same change in the other. What is not given is written as an
 * empty field and read back as the mark its member uses: NaN for amounts, -1 for the document
 * type, 0 for the concept. Summing per id and sorting happen on writing only; the parser keeps
 * lists as they come.
 */
#include "sale/sale_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/rtl.h"
#include "sale/layer.h"

namespace vandrel::sale {

namespace {

// NaN becomes the empty text that ReadFixed and ReadDocNumber turn back into NaN. With two
// decimals, -0.004 prints as "-0.00" and leaves here as "0.00", so it compares equal to a plain
// zero.
std::string Fixed(double value, int decimals) {
  if (std::isnan(value)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // A figure that rounds to zero reads the same whatever its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string Amount(double value) { return Fixed(value, 2); }

std::string Given(int32_t value) { return value == 0 ? "" : std::to_string(value); }

// Escape and Unescape share this test, so they must change together. It covers the separators of
// fields, list items and item parts, the escape sign itself, and control characters such as line
// breaks, which would cut a journal line.
bool Escaped(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == '%' || c == ';' || c == ',' || c == ':';
}

std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (!Escaped(c)) {
      out += static_cast<char>(c);
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

// Refuses a bare separator, and also an escape for a character that needs none, such as "%41" for
// 'A'. When it returns false, `out` holds the part decoded so far.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      if (Escaped(c)) return false;
      *out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "ab%3" the sign is at 2 and 2 + 2 reaches the size,
    // 4.
    if (i + 2 >= text.size()) return false;
    char* end = nullptr;
    std::string hex = text.substr(i + 1, 2);
    long value = std::strtol(hex.c_str(), &end, 16);
    if (hex.size() != 2 || *end != '\0' || !Escaped(static_cast<unsigned char>(value)))
      return false;
    *out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

// An empty `out` can mean "no entry yet" only because the text of each entry kind here holds at
// least a ':'.
template <class Entry>
std::string List(const std::vector<Entry>& entries, std::string (*text)(const Entry& entry)) {
  std::string out;
  for (const Entry& e : entries) out += (out.empty() ? "" : ",") + text(e);
  return out;
}

std::string VatText(const SaleRecord::Vat& v) {
  return std::to_string(v.id) + ":" + Amount(v.base) + ":" + Amount(v.amount);
}
std::string TaxText(const SaleRecord::Tax& t) {
  return std::to_string(t.id) + ":" + Amount(t.amount);
}
std::string OptionalText(const SaleRecord::Optional& o) {
  return Escape(o.id) + ":" + Escape(o.value);
}

// One rate or tax may come in several lines (a row each); what counts is
// the sale's figure per id.
std::vector<SaleRecord::Vat> VatPerId(const std::vector<SaleRecord::Vat>& lines) {
  std::map<int32_t, SaleRecord::Vat> sums;
  for (const SaleRecord::Vat& l : lines) {
    SaleRecord::Vat& s = sums.emplace(l.id, SaleRecord::Vat{l.id, 0, 0}).first->second;
    s.base += l.base;
    s.amount += l.amount;
  }
  std::vector<SaleRecord::Vat> out;
  for (const auto& s : sums) out.push_back(s.second);
  return out;
}

std::vector<SaleRecord::Tax> TaxPerId(const std::vector<SaleRecord::Tax>& lines) {
  std::map<int32_t, double> sums;
  for (const SaleRecord::Tax& l : lines) sums[l.id] += l.amount;
  std::vector<SaleRecord::Tax> out;
  for (const auto& s : sums) out.push_back(SaleRecord::Tax{s.first, s.second});
  return out;
}

// ---- Reading ------------------------------------------------------------

bool AllDigits(const std::string& text, size_t from = 0) {
  // Wants at least one digit after `from`, so a lone "-" is no number.
  return text.size() > from && text.find_first_not_of("0123456789", from) == std::string::npos;
}

bool ReadInt(const std::string& text, bool may_be_empty, int32_t* out) {
  if (text.empty()) {
    *out = 0;
    return may_be_empty;
  }
  if (!AllDigits(text, text[0] == '-' ? 1 : 0) || text.size() > 10) return false;
  *out = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

// "" (not given) or [-]digits.dd with exactly `decimals` decimals.
bool ReadFixed(const std::string& text, int decimals, double* out) {
  if (text.empty()) {
    *out = std::nan("");
    return true;
  }
  size_t sign = text[0] == '-' ? 1 : 0;
  size_t dot = text.find('.');
  // For "-12.50" with two decimals, sign is 1, dot is 3 and 6 - 3 - 1 leaves 2. A dot right at the
  // start or after the sign is refused, as is "12.5".
  if (dot == std::string::npos || dot == sign || text.size() - dot - 1 != size_t(decimals) ||
      !AllDigits(text.substr(sign, dot - sign)) || !AllDigits(text.substr(dot + 1)))
    return false;
  *out = std::strtod(text.c_str(), nullptr);
  return true;
}

bool ReadDate(const std::string& text, std::string* out) {
  *out = text;
  // Checks the form only, not the calendar: "20251301" passes.
  return text.empty() || (text.size() == 8 && AllDigits(text));
}

template <class Entry>
bool ReadList(const std::string& text, size_t parts,
              bool (*read)(const std::vector<std::string>& parts, Entry* entry),
              std::vector<Entry>* out) {
  out->clear();
  // No text means no entries; this must come before the split, as an empty item would fail the
  // count of parts.
  if (text.empty()) return true;
  for (const std::string& item : SplitFields(text, ',')) {
    std::vector<std::string> p = SplitFields(item, ':');
    Entry entry;
    // The count is checked first because `read` indexes the parts without looking. Texts are
    // unescaped only in there, after splitting, so an escaped ',' or ':' in a value cannot split
    // it.
    if (p.size() != parts || !read(p, &entry)) return false;
    out->push_back(entry);
  }
  return true;
}

// ReadFixed takes an empty text as NaN, so the emptiness tests are what make a listed rate carry
// both figures.
bool ReadVat(const std::vector<std::string>& p, SaleRecord::Vat* v) {
  return ReadInt(p[0], false, &v->id) && !p[1].empty() && ReadFixed(p[1], 2, &v->base) &&
         !p[2].empty() && ReadFixed(p[2], 2, &v->amount);
}
bool ReadTax(const std::vector<std::string>& p, SaleRecord::Tax* t) {
  return ReadInt(p[0], false, &t->id) && !p[1].empty() && ReadFixed(p[1], 2, &t->amount);
}
bool ReadOptional(const std::vector<std::string>& p, SaleRecord::Optional* o) {
  return Unescape(p[0], &o->id) && Unescape(p[1], &o->value);
}

bool ReadDocNumber(const std::string& text, double* out) {
  if (text.empty()) {
    *out = std::nan("");
    return true;
  }
  // A double holds every whole number of 15 digits exactly; longer ones might be changed by the
  // conversion.
  if (!AllDigits(text) || text.size() > 15) return false;
  *out = std::strtod(text.c_str(), nullptr);
  return true;
}

}  // namespace

SaleRecord AsGranted(const SaleRecord& sale, const SaleRecord& granted) {
  SaleRecord told = sale;
  // A granted quote of NaN or 0 fails the comparison, and the sale then keeps the one it has.
  if (!sale.rate_given && granted.rate > 0) told.rate = granted.rate;
  return told;
}

SaleRecord SaleOfRecord(const AuthorizedSale& sale) {
  SaleRecord record;
  // Assigns the base part alone; the members SaleRecord adds keep their defaults. Those of the
  // amounts (0) and the concept (1) would read as real values, so they are set to "not given"
  // below.
  static_cast<AuthorizedSale&>(record) = sale;
  const double unknown = std::nan("");
  record.net = record.exempt = record.non_taxed = unknown;
  record.concept = 0;
  return record;
}

std::vector<std::string> SaleRecordFields(const SaleRecord& s) {
  std::vector<SaleRecord::Optional> optionals = s.optionals;
  // Works on a copy, as the caller's sale must not change. The stable sort keeps entries with the
  // same id in their given order.
  std::stable_sort(
      optionals.begin(), optionals.end(),
      [](const SaleRecord::Optional& a, const SaleRecord::Optional& b) { return a.id < b.id; });
  std::vector<std::string> fields = {s.date,
                                     s.doc_type < 0 ? "" : std::to_string(s.doc_type),
                                     Fixed(s.doc_number, 0),
                                     Amount(s.total),
                                     Amount(s.net),
                                     Amount(s.exempt),
                                     Amount(s.non_taxed),
                                     List(VatPerId(s.vat), VatText),
                                     List(TaxPerId(s.taxes), TaxText),
                                     Escape(s.currency),
                                     Fixed(s.rate, 6),
                                     Given(s.concept),
                                     s.service_from,
                                     s.service_to,
                                     Given(s.receptor_condition),
                                     Escape(s.same_currency_payment),
                                     List(optionals, OptionalText)};
  // One day is enough to write both fields, the other then being empty; this makes 19 fields
  // instead of 17.
  if (!s.period_from.empty() || !s.period_to.empty()) {
    fields.push_back(s.period_from);
    fields.push_back(s.period_to);
  }
  return fields;
}

bool ParseSaleRecord(const std::vector<std::string>& f, SaleRecord* s) {
  // Must come first: the reads below index up to f[16], or f[18] in the longer form. On a later
  // failure `s` is left partly filled. The text has no field for rate_given, so it stays true in a
  // parsed sale.
  if (f.size() != kSaleRecordFields && f.size() != kPeriodSaleRecordFields) return false;
  *s = SaleRecord();
  int32_t doc_type = 0;
  bool ok = ReadDate(f[0], &s->date) && ReadInt(f[1], true, &doc_type) &&
            ReadDocNumber(f[2], &s->doc_number) && ReadFixed(f[3], 2, &s->total) &&
            ReadFixed(f[4], 2, &s->net) && ReadFixed(f[5], 2, &s->exempt) &&
            ReadFixed(f[6], 2, &s->non_taxed) && ReadList(f[7], 3, ReadVat, &s->vat) &&
            ReadList(f[8], 2, ReadTax, &s->taxes) && Unescape(f[9], &s->currency) &&
            ReadFixed(f[10], 6, &s->rate) && ReadInt(f[11], true, &s->concept) &&
            ReadDate(f[12], &s->service_from) && ReadDate(f[13], &s->service_to) &&
            ReadInt(f[14], true, &s->receptor_condition) &&
            Unescape(f[15], &s->same_currency_payment) &&
            ReadList(f[16], 2, ReadOptional, &s->optionals);
  // A period is written only when given: two empty dates are no form.
  if (f.size() == kPeriodSaleRecordFields)
    ok = ok && !(f[17].empty() && f[18].empty()) && ReadDate(f[17], &s->period_from) &&
         ReadDate(f[18], &s->period_to);
  // ReadInt gives 0 for an empty text, but 0 is written as a type of its own, so "not given" has
  // to become -1.
  s->doc_type = f[1].empty() ? -1 : doc_type;
  return ok;
}

// Two missing figures are equal here, both being empty text. Rounding comes before comparing:
// 1.004 and 1.006 differ as "1.00" and "1.01", though SaleDifferences lets a gap of 0.002 pass.
bool SameSaleRecord(const SaleRecord& a, const SaleRecord& b) {
  return SaleRecordFields(a) == SaleRecordFields(b);
}

}  // namespace vandrel::sale
