/*
 * Stores CAEA codes and the vouchers that carry them as text files under one folder, and does the
 * half-month date arithmetic the codes are keyed by. CaeaFiles owns the list of codes and, in a
 * subfolder, two small tables; CaeaVoucherStore keeps one key=value file per voucher there, with
 * the folder, environment and CUIT taken from CaeaFiles. Nothing is cached here: a query reads its
 * file again, so it sees what the last write left. A change rebuilds the whole text and hands it
 * to WriteWholeFile. The tables can hold several environments and issuers, so readers filter by
 * both.
 */
#include "run/caea_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/append_file.h"
#include "platform/code_page.h"
#include "platform/whole_file.h"
#include "run/cae_journal.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

constexpr const char kCodesName[] = "vandrel-caea.csv";
constexpr const char kFolderName[] = "vandrel-caea";
constexpr const char kLastName[] = "ultimos.csv";
constexpr const char kCodePage[] = "CP1252";
constexpr size_t kFileLimit = 16 << 20;

std::vector<std::string> Split(const std::string& line, char sep) {
  // One empty field is there from the start, so n separators give n + 1 fields: "a;;b" gives
  // three, and an empty text gives one empty field, not none.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The lines of a small file, CR LF or LF; none when it is missing.
std::vector<std::string> Lines(const std::string& path) {
  std::string bytes;
  std::vector<std::string> lines;
  if (!ReadWholeFile(path, kFileLimit, &bytes)) return lines;
  for (std::string& l : Split(bytes, '\n')) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

// No decimals and no exponent, so the text can be compared as a key; NoteLast also writes voucher
// numbers with it.
std::string CuitText(double cuit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", cuit);
  return text;
}

// Values of a voucher file stay on their line: CR, LF and '%' are %XX.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // '%' is escaped too, so that Unescape can tell a real one from a code: "5%" and a line feed
    // become "5%25%0A".
    if (c == '%' || c == '\r' || c == '\n') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& fields, char sep) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? std::string(1, sep) : "") + fields[i];
  return out;
}

// atol gives 0 for text that does not start with a number, so a blank field reads as 0 and raises
// nothing.
int32_t Number(const std::string& s) { return static_cast<int32_t>(std::atol(s.c_str())); }

}  // namespace

CaeaPeriod PeriodOfDate(const std::string& date) {
  if (date.size() != 8) return {};
  // Days up to 15 are order 1, the rest order 2: 20240315 gives {202403, 1} and 20240316 gives
  // {202403, 2}.
  return {Number(date.substr(0, 6)), Number(date.substr(6, 2)) <= 15 ? 1 : 2};
}

CaeaPeriod NextPeriod(const CaeaPeriod& p) {
  if (p.order == 1) return {p.period, 2};
  // After a second half comes the first half of the next month: {202412, 2} makes month 13, which
  // rolls over to {202501, 1}.
  int32_t year = p.period / 100, month = p.period % 100 + 1;
  if (month > 12) {
    month = 1;
    ++year;
  }
  return {year * 100 + month, 1};
}

std::string TodayDate() { return JournalTime().substr(0, 8); }

std::string DateText(const std::string& d) {
  if (d.size() != 8) return d;
  return d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4);
}

std::string AddDays(const std::string& d, int days) {
  if (d.size() != 8) return d;
  std::tm t{};
  t.tm_year = Number(d.substr(0, 4)) - 1900;
  t.tm_mon = Number(d.substr(4, 2)) - 1;
  // The day may run past the month's end, and mktime carries it over: 20241230 plus 5 is December
  // 35, which becomes 20250104.
  t.tm_mday = Number(d.substr(6, 2)) + days;
  t.tm_hour = 12;  // clear of any change of clocks
  std::mktime(&t);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &t);
  return text;
}

CaeaFiles::CaeaFiles(const std::string& folder, char environment, double cuit)
    : folder_(folder), environment_(environment), cuit_(CuitText(cuit)) {}

std::string CaeaFiles::CodesPath() const { return folder_ + kCodesName; }
std::string CaeaFiles::VoucherFolder() const { return folder_ + kFolderName; }

std::vector<CaeaCode> CaeaFiles::Codes() const {
  std::vector<CaeaCode> codes;
  for (const std::string& line : Lines(CodesPath())) {
    std::vector<std::string> f = Split(line, ';');
    // A line without eight fields and a one-character environment is passed over here, yet Keep
    // copies such lines unchanged.
    if (f.size() != 8 || f[0].size() != 1) continue;
    CaeaCode c{f[0][0], f[1], {Number(f[2]), Number(f[3])}, f[4], f[5], f[6], f[7]};
    if (c.environment == environment_ && c.cuit == cuit_) codes.push_back(c);
  }
  return codes;
}

std::optional<CaeaCode> CaeaFiles::CodeFor(const CaeaPeriod& period) const {
  for (const CaeaCode& c : Codes())
    if (c.period == period) return c;
  return std::nullopt;
}

// Puts the code in place of the line with the same environment, CUIT, period and order, or at the
// end when there is none. Later lines with that key are dropped; all others are copied.
void CaeaFiles::Keep(const CaeaCode& code) {
  std::string text;
  bool replaced = false;
  auto line_of = [](const CaeaCode& c) {
    return Join({std::string(1, c.environment), c.cuit, std::to_string(c.period.period),
                 std::to_string(c.period.order), c.caea, c.valid_from, c.valid_to, c.deadline},
                ';') +
           "\r\n";
  };
  for (const std::string& line : Lines(CodesPath())) {
    std::vector<std::string> f = Split(line, ';');
    bool same = f.size() == 8 && f[0] == std::string(1, code.environment) && f[1] == code.cuit &&
                Number(f[2]) == code.period.period && Number(f[3]) == code.period.order;
    if (same) {
      if (replaced) continue;
      text += line_of(code);
      replaced = true;
    } else {
      text += line + "\r\n";
    }
  }
  if (!replaced) text += line_of(code);
  WriteWholeFile(CodesPath(), text);
}

// Returns -1 when nothing is noted, so that a noted 0 stays distinct.
double CaeaFiles::NotedLast(int32_t pos, int32_t tipo) const {
  for (const std::string& line : Lines(VoucherFolder() + "/" + kLastName)) {
    std::vector<std::string> f = Split(line, ';');
    if (f.size() == 5 && f[0] == std::string(1, environment_) && f[1] == cuit_ &&
        Number(f[2]) == pos && Number(f[3]) == tipo)
      return std::atof(f[4].c_str());
  }
  return -1;
}

void CaeaFiles::NoteLast(int32_t pos, int32_t tipo, double number) {
  MakeFolder(VoucherFolder());
  const std::string path = VoucherFolder() + "/" + kLastName;
  const std::string head =
      Join({std::string(1, environment_), cuit_, std::to_string(pos), std::to_string(tipo)}, ';');
  std::string text;
  // The ';' after the key is compared too: without it, noting type 1 would also drop the line of
  // type 11. The new line then goes to the end.
  for (const std::string& line : Lines(path))
    if (line.compare(0, head.size() + 1, head + ";") != 0) text += line + "\r\n";
  text += head + ";" + CuitText(number) + "\r\n";
  WriteWholeFile(path, text);
}

bool CaeaFiles::NoActivityReported(const std::string& caea, int32_t pos) const {
  const std::string line =
      Join({std::string(1, environment_), cuit_, caea, std::to_string(pos)}, ';');
  for (const std::string& l : Lines(VoucherFolder() + "/sinmovimiento.csv"))
    if (l == line) return true;
  return false;
}

// Does not look for an equal line first; a second copy changes nothing for NoActivityReported,
// which compares whole lines and stops at the first match.
void CaeaFiles::NoteNoActivity(const std::string& caea, int32_t pos) {
  MakeFolder(VoucherFolder());
  const std::string path = VoucherFolder() + "/sinmovimiento.csv";
  std::string text;
  for (const std::string& l : Lines(path)) text += l + "\r\n";
  text += Join({std::string(1, environment_), cuit_, caea, std::to_string(pos)}, ';') + "\r\n";
  WriteWholeFile(path, text);
}

std::string CaeaVoucherStore::PathOf(const VoucherKey& v) const {
  return files_.VoucherFolder() + "/" + std::string(1, files_.Environment()) + "-" + files_.Cuit() +
         "-" + std::to_string(v.tipo) + "-" + std::to_string(v.pos) + "-" + std::to_string(v.nro) +
         ".txt";
}

namespace {

std::optional<CaeaVoucher> ReadVoucher(const std::string& path) {
  std::map<std::string, std::string> values;
  for (const std::string& line : Lines(path)) {
    // Only the first '=' splits the line, so a value may hold more of them.
    size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
  }
  CaeaVoucher v;
  // When the file is missing the map is empty; the key then splits into one empty field and the
  // voucher is refused here, so Find needs no check of its own.
  std::vector<std::string> key = Split(values["comprobante"], ';');
  if (key.size() != 3) return std::nullopt;
  v.voucher = {Number(key[0]), Number(key[1]), Number(key[2])};
  v.state = values["estado"];
  v.caea = values["caea"];
  v.valid_to = values["hasta"];
  v.deadline = values["tope"];
  v.reason = values["motivo"];
  v.detail = values["detalle"];
  if (!ParseSaleRecord(Split(values["venta"], ';'), &v.sale)) return std::nullopt;
  if (v.caea.empty() || v.detail.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<CaeaVoucher> CaeaVoucherStore::Find(const VoucherKey& voucher) const {
  return ReadVoucher(PathOf(voucher));
}

std::vector<CaeaVoucher> CaeaVoucherStore::All() const {
  std::vector<CaeaVoucher> all;
  const std::string prefix = std::string(1, files_.Environment()) + "-" + files_.Cuit() + "-";
  for (const std::string& name : FileNames(files_.VoucherFolder())) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    if (std::optional<CaeaVoucher> v = ReadVoucher(files_.VoucherFolder() + "/" + name))
      all.push_back(*v);
  }
  std::sort(all.begin(), all.end(),
            [](const CaeaVoucher& a, const CaeaVoucher& b) { return a.voucher < b.voucher; });
  return all;
}

void CaeaVoucherStore::Save(const CaeaVoucher& v) const {
  MakeFolder(files_.VoucherFolder());
  // ReadVoucher expects this order: type, point of sale, number. The same key gives the same path,
  // so saving again replaces the voucher's earlier state.
  std::string text = "comprobante=" + std::to_string(v.voucher.tipo) + ";" +
                     std::to_string(v.voucher.pos) + ";" + std::to_string(v.voucher.nro) + "\r\n";
  text += "estado=" + Escape(v.state) + "\r\n";
  text += "caea=" + Escape(v.caea) + "\r\n";
  text += "hasta=" + Escape(v.valid_to) + "\r\n";
  text += "tope=" + Escape(v.deadline) + "\r\n";
  text += "motivo=" + Escape(v.reason) + "\r\n";
  text += "venta=" + Escape(Join(SaleRecordFields(v.sale), ';')) + "\r\n";
  text += "detalle=" + Escape(v.detail) + "\r\n";
  WriteWholeFile(PathOf(v.voucher), text);
}

// Returns 0 when the store holds no voucher for the pair.
int32_t CaeaVoucherStore::Highest(int32_t pos, int32_t tipo) const {
  int32_t highest = 0;
  for (const CaeaVoucher& v : All())
    if (v.voucher.pos == pos && v.voucher.tipo == tipo) highest = std::max(highest, v.voucher.nro);
  return highest;
}

int32_t JournalHighest(const std::string& folder, char environment, double cuit, int32_t pos,
                       int32_t tipo) {
  int32_t highest = 0;
  ForEachLine(folder + kJournalName, [&](const std::string& bytes) {
    JournalEntry e;
    // The bytes must be decoded with the journal's own code page, since ParseJournalLine encodes
    // the line again to compare its check. CAE and CAEA entries count alike.
    if (!ParseJournalLine(ToUtf8(bytes, kCodePage), &e)) return;
    if (e.environment == environment && e.issuer_cuit == cuit && e.voucher.pos == pos &&
        e.voucher.tipo == tipo)
      highest = std::max(highest, e.voucher.nro);
  });
  return highest;
}

}  // namespace vandrel::run
