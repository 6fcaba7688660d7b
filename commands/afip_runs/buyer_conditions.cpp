/*
 * Fills in a buyer's missing VAT condition before the voucher is sent, looking first in this run's
 * answers, then in the day's file and last in AFIP's register. Fill picks the vouchers that
 * qualify and ConditionOf walks those three sources, loading the file at the first look-up that
 * needs it. An answer from the register is written back at once, so a run that stops later still
 * leaves it for the next. Failures end as condition 0, which leaves the rows as they came.
 */
#include "commands/afip_runs/buyer_conditions.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/program.h"
#include "platform/whole_file.h"
#include "run/ansi_file.h"
#include "run/cae_journal.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

// A small file: what is larger is not this cache, and is asked anew.
const size_t kMostBytes = 1 << 20;

std::string Environment(const RunSettings& s) { return s.modo != 0 ? "P" : "H"; }

// Printed with no decimals or exponent, so the double 20123456786 gives exactly its 11 digits. A
// shorter number is not padded, and CuitRefusal then turns it down.
std::string CuitText(double cuit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", cuit);
  return text;
}

// Empty fields are kept: "a;;b" gives three parts, and a line with no semicolon gives one.
// LoadDay's test for exactly four fields relies on this.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = line.find(';', start)) != std::string::npos; start = at + 1)
    parts.push_back(line.substr(start, at - start));
  parts.push_back(line.substr(start));
  return parts;
}

std::string Path(const RunSettings& s) { return s.app_dir + kBuyerCacheName; }

}  // namespace

void BuyerConditions::LoadDay() {
  // Set before the read, so a missing or unreadable file is not tried again for each buyer.
  loaded_ = true;
  today_ = JournalTime().substr(0, 8);
  std::string bytes;
  if (!ReadWholeFile(Path(settings_), kMostBytes, &bytes)) return;
  for (const std::string& line : SplitLines(bytes)) {
    std::vector<std::string> f = Split(line);
    // The size test comes first because the others index into the fields.
    if (f.size() != 4 || f[0] != today_ || f[1] != Environment(settings_)) continue;
    const int32_t condition = std::atoi(f[3].c_str());
    // atoi gives 0 for text that is no number, and 0 has no name, so a damaged line is dropped and
    // its CUIT asked again.
    if (!ConditionName(condition).empty() && CuitRefusal(f[2]).empty()) day_[f[2]] = condition;
  }
}

// The whole day's list anew: another day's lines go, and a file that
// cannot be written only costs a question tomorrow's run asks again.
void BuyerConditions::SaveDay() const {
  std::vector<std::string> lines;
  for (const auto& told : day_)
    lines.push_back(today_ + ";" + Environment(settings_) + ";" + told.first + ";" +
                    std::to_string(told.second));
  try {
    WriteAnsiLines(Path(settings_), lines, "CP1252");
  } catch (const std::exception&) {
  }
}

int32_t BuyerConditions::ConditionOf(const std::string& cuit) {
  auto asked = asked_.find(cuit);
  if (asked != asked_.end()) return asked->second;
  if (!loaded_) LoadDay();
  auto kept = day_.find(cuit);
  if (kept != day_.end()) return asked_[cuit] = kept->second;
  int32_t condition = 0;
  try {
    RegisterFacts facts = register_.Person(std::strtod(cuit.c_str(), nullptr));
    condition = facts.condition;
    if (condition == 0)
      ConsoleWriteLine("El padron de AFIP no informa la condicion frente al IVA de " + cuit +
                           (facts.error.empty() ? "" : ": " + facts.error),
                       settings_.ansi_code_page);
  } catch (const std::exception& e) {
    ConsoleWriteLine("No se pudo consultar el padron de AFIP por " + cuit + ": " + e.what(),
                     settings_.ansi_code_page);
  }
  // An untold condition stays out of the day's file, so the next run asks again. It does go into
  // asked_ below, which keeps this run from repeating the question and its message.
  if (condition != 0) {
    day_[cuit] = condition;
    SaveDay();
  }
  return asked_[cuit] = condition;
}

void BuyerConditions::Fill(VoucherRows* rows) {
  if (!settings_.buyer_from_register) return;
  if (rows->sale.doc_type != 80 || rows->header.receptor_condition != 0) return;
  const std::string cuit = CuitText(rows->sale.doc_number);
  if (!CuitRefusal(cuit).empty()) return;  // AFIP's own refusal says more
  // Read before ConditionOf, which adds the CUIT to asked_; read after it, this would be false and
  // the console line never written.
  const bool first = asked_.find(cuit) == asked_.end();
  const int32_t condition = ConditionOf(cuit);
  if (condition == 0) return;
  if (first)
    ConsoleWriteLine("Condicion frente al IVA de " + cuit + " segun AFIP: " +
                         std::to_string(condition) + " (" + ConditionName(condition) + ")",
                     settings_.ansi_code_page);
  // Header and sale each hold the condition, so both are set to keep them in agreement.
  rows->header.receptor_condition = condition;
  rows->sale.receptor_condition = condition;
}

}  // namespace vandrel::afip_runs
