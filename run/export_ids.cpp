/*
 * Keeps export request Ids in an append-only log with a map of it in memory. The first Find,
 * Highest or Keep loads the file, and later calls answer from the map. Line and Load are the two
 * halves of one format, so a change to the fields must be made in both.
 */
#include "run/export_ids.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/append_file.h"
#include "platform/crc32.h"
#include "platform/rtl.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

const size_t kFields = 9;

// "%.0f" prints all the digits with no exponent or decimals, so a CUIT compares equal as text.
std::string Whole(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// The callers' limits keep conversions exact: 9 digits fit an int32_t, and 15 fit a double without
// rounding.
bool Digits(const std::string& text, size_t most) {
  return !text.empty() && text.size() <= most &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string RequestFingerprint(const std::string& request_text) { return Crc32Hex(request_text); }

ExportIds::ExportIds(const std::string& folder, char environment, double issuer_cuit)
    : path_(folder + kExportIdsName), environment_(environment), cuit_(Whole(issuer_cuit)) {}

std::string ExportIds::Line(const VoucherKey& v, const KeptExportId& kept) const {
  std::string line = std::string(1, environment_) + ";" + cuit_ + ";" + std::to_string(v.tipo) +
                     ";" + std::to_string(v.pos) + ";" + std::to_string(v.nro) + ";" +
                     Whole(kept.id) + ";" + (kept.spent ? "R" : "E") + ";" + kept.fingerprint + ";";
  // The checksum covers the line up to and including its last ';', the same span Load checks.
  return line + Crc32Hex(line);
}

void ExportIds::Load() {
  loaded_ = true;
  ForEachLine(path_, [&](const std::string& line) {
    size_t last = line.rfind(';');
    if (last == std::string::npos || line.substr(last + 1) != Crc32Hex(line.substr(0, last + 1)))
      return;
    std::vector<std::string> f = SplitFields(line, ';');
    if (f.size() != kFields || f[0] != std::string(1, environment_) || f[1] != cuit_) return;
    if (!Digits(f[2], 9) || !Digits(f[3], 9) || !Digits(f[4], 9) || !Digits(f[5], 15) ||
        (f[6] != "E" && f[6] != "R"))
      return;
    VoucherKey v{std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), std::atoi(f[4].c_str())};
    // A later line replaces an earlier one for the same voucher, so file order decides; `highest_`
    // still counts the replaced Ids.
    last_[v] = KeptExportId{std::strtod(f[5].c_str(), nullptr), f[6] == "R", f[7]};
    if (last_[v].id > highest_) highest_ = last_[v].id;
  });
}

std::optional<KeptExportId> ExportIds::Find(const VoucherKey& voucher) {
  if (!loaded_) Load();
  auto it = last_.find(voucher);
  if (it == last_.end()) return std::nullopt;
  return it->second;
}

double ExportIds::Highest() {
  if (!loaded_) Load();
  return highest_;
}

void ExportIds::Keep(const VoucherKey& voucher, const KeptExportId& kept) {
  if (!loaded_) Load();
  // The disk comes first: if the append raises, the map and `highest_` do not claim an Id the file
  // lacks.
  AppendLineDurably(path_, Line(voucher, kept) + "\r\n");
  last_[voucher] = kept;
  if (kept.id > highest_) highest_ = kept.id;
}

}  // namespace vandrel::run
