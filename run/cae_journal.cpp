#include "run/cae_journal.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <ctime>

#include "platform/append_file.h"
#include "platform/code_page.h"
#include "platform/crc32.h"
#include "platform/rtl.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

// The journal is CP1252 whatever the system's code page: a file kept for
// years and read on other machines needs one fixed encoding.
const char kJournalCodePage[] = "CP1252";

const size_t kHeadFields = 9;  // time to due date
// A sale with a note's period has two more fields; one without reads as
// it always did.
const size_t kFields = kHeadFields + kSaleRecordFields + 1;  // and the check
const size_t kPeriodFields = kHeadFields + kPeriodSaleRecordFields + 1;

std::string Check(const std::string& line_so_far) {
  return Crc32Hex(FromUtf8(line_so_far, kJournalCodePage));
}

std::string Cuit(double cuit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", cuit);
  return text;
}

bool AllDigits(const std::string& text, size_t size) {
  return text.size() == size && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ReadNumber(const std::string& text, int32_t* out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *out = std::atoi(text.c_str());
  return true;
}

bool ReadHead(const std::vector<std::string>& f, JournalEntry* e) {
  if (!AllDigits(f[0], 14) || (f[1] != "H" && f[1] != "P") || f[2].empty() || f[2].size() > 11 ||
      f[2].find_first_not_of("0123456789") != std::string::npos ||
      (f[6] != "CAE" && f[6] != "CAEA") || f[7].empty() ||
      f[7].find_first_not_of("0123456789") != std::string::npos || !AllDigits(f[8], 8))
    return false;
  e->time = f[0];
  e->environment = f[1][0];
  e->issuer_cuit = std::strtod(f[2].c_str(), nullptr);
  e->kind = f[6];
  e->code = f[7];
  e->due = f[8];
  return ReadNumber(f[3], &e->voucher.tipo) && ReadNumber(f[4], &e->voucher.pos) &&
         ReadNumber(f[5], &e->voucher.nro);
}

}  // namespace

std::string JournalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

std::string JournalLineText(const JournalEntry& e) {
  std::string line = e.time + ";" + e.environment + ";" + Cuit(e.issuer_cuit) + ";" +
                     std::to_string(e.voucher.tipo) + ";" + std::to_string(e.voucher.pos) + ";" +
                     std::to_string(e.voucher.nro) + ";" + e.kind + ";" + e.code + ";" + e.due +
                     ";";
  for (const std::string& field : SaleRecordFields(e.sale)) line += field + ";";
  return line + Check(line) + "\r\n";
}

bool ParseJournalLine(const std::string& line, JournalEntry* e) {
  size_t last = line.rfind(';');
  if (last == std::string::npos || line.substr(last + 1) != Check(line.substr(0, last + 1)))
    return false;
  std::vector<std::string> f = SplitFields(line, ';');
  if ((f.size() != kFields && f.size() != kPeriodFields) || !ReadHead(f, e)) return false;
  std::vector<std::string> sale(f.begin() + kHeadFields, f.end() - 1);
  return ParseSaleRecord(sale, &e->sale);
}

void CaeJournal::Append(const JournalEntry& entry) { Append(std::vector<JournalEntry>{entry}); }

void CaeJournal::Append(const std::vector<JournalEntry>& entries) {
  std::string lines;
  for (const JournalEntry& entry : entries) lines += JournalLineText(entry);
  AppendLineDurably(Path(), FromUtf8(lines, kJournalCodePage));
  for (const JournalEntry& entry : entries)
    if (loaded_for_ && *loaded_for_ == Owner(entry.environment, Cuit(entry.issuer_cuit)))
      entries_.emplace(entry.voucher, entry);
}

// A journal that cannot be read raises once; the run then goes on with the
// lines read before the fault.
void CaeJournal::Load(const Owner& owner) {
  entries_.clear();
  loaded_for_ = owner;
  ForEachLine(Path(), [&](const std::string& bytes) {
    JournalEntry entry;
    if (!ParseJournalLine(ToUtf8(bytes, kJournalCodePage), &entry)) return;
    if (Owner(entry.environment, Cuit(entry.issuer_cuit)) == owner)
      entries_.emplace(entry.voucher, entry);
  });
}

std::optional<JournalEntry> CaeJournal::Find(char environment, double issuer_cuit,
                                             const VoucherKey& voucher, const SaleRecord& sale) {
  const Owner owner(environment, Cuit(issuer_cuit));
  if (loaded_for_ != owner) Load(owner);
  std::optional<JournalEntry> found;
  auto range = entries_.equal_range(voucher);
  for (auto it = range.first; it != range.second; ++it)
    // All of it, but for a quote the rows do not give: that one is AFIP's
    // of the day it was granted, which today's need not be.
    if (SameSaleRecord(it->second.sale, AsGranted(sale, it->second.sale))) found = it->second;
  return found;
}

std::optional<JournalEntry> CaeJournal::FindLast(char environment, double issuer_cuit,
                                                 const VoucherKey& voucher) {
  const Owner owner(environment, Cuit(issuer_cuit));
  if (loaded_for_ != owner) Load(owner);
  auto range = entries_.equal_range(voucher);
  if (range.first == range.second) return std::nullopt;
  return std::prev(range.second)->second;
}

}  // namespace vandrel::run
