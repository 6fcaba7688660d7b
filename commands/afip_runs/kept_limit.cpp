/*
 * Keeps one number per key between runs in a small text file, the key being the day, environment
 * and issuer. Read and Keep both load the whole file afresh, and one that cannot be read counts as
 * empty. The settings are held by reference and must outlive the object.
 */
#include "commands/afip_runs/kept_limit.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/exception.h"
#include "platform/line_splitter.h"
#include "platform/whole_file.h"
#include "run/caea_files.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

constexpr size_t kMostBytes = 64 * 1024;

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  const std::function<void(const std::string&)> add = [&](const std::string& line) {
    lines.push_back(line);
  };
  LineSplitter splitter(add);
  splitter.Feed(bytes.data(), bytes.size());
  splitter.Finish();
  return lines;
}

// The limit after `key` on a line of it; 0 when the rest is not one.
int32_t LimitOf(const std::string& line, const std::string& key) {
  if (line.compare(0, key.size(), key) != 0) return 0;
  const std::string rest = line.substr(key.size());
  // Five digits at most keep the value within 99999, so atoi cannot overflow; "250" gives 250,
  // "250x" or nothing gives 0.
  if (rest.empty() || rest.size() > 5 || rest.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::atoi(rest.c_str());
}

std::string ReadKept(const std::string& path) {
  std::string bytes;
  try {
    if (!ReadWholeFile(path, kMostBytes, &bytes)) return "";
  } catch (const Exception&) {
    return "";
  }
  return bytes;
}

}  // namespace

KeptLimit::KeptLimit(const RunSettings& settings) : settings_(settings) {}

std::string KeptLimit::Path() const { return settings_.app_dir + "vandrel-lote.txt"; }

std::string KeptLimit::Key() const {
  char cuit[32];
  std::snprintf(cuit, sizeof cuit, "%.0f", settings_.cuit);
  // The closing ";" makes the prefix comparison match a whole CUIT, not the start of a longer
  // number.
  return TodayDate() + ";" + (settings_.modo == 0 ? "H" : "P") + ";" + cuit + ";";
}

int32_t KeptLimit::Read() const {
  const std::string key = Key();
  for (const std::string& line : Lines(ReadKept(Path())))
    if (int32_t limit = LimitOf(line, key)) return limit;
  return 0;
}

// Today's lines of other environments and issuers stay; older days go.
void KeptLimit::Keep(int32_t limit) const {
  const std::string key = Key();
  // Eight digits of the date and its ";".
  const std::string today = key.substr(0, 9);
  // The new line replaces the old one of the same key, which the loop below skips.
  std::string bytes = key + std::to_string(limit) + "\r\n";
  for (const std::string& line : Lines(ReadKept(Path())))
    if (line.compare(0, today.size(), today) == 0 && line.compare(0, key.size(), key) != 0)
      bytes += line + "\r\n";
  try {
    WriteWholeFile(Path(), bytes);
  } catch (const Exception&) {
    // The next run asks AFIP again.
  }
}

}  // namespace vandrel::afip_runs
