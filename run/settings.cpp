/*
 * Fills RunSettings from two sources, the environment and the parsed command line, and words the
 * console lines for locked tables and damaged records. ReadEnvironmentSettings takes its values
 * from a map built over kVariables, so a name must be listed there before it can be read.
 * ReadRunSettings depends on takes_selection and takes_informar being set beforehand, because they
 * decide which parameters it looks at. IsCaeaPoint and RangeCondition answer later from the fields
 * those two have filled.
 */
#include "run/settings.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/whole_file.h"
#include "run/parameter_parser.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

// A row marked true must also stand in the README's table: settings_test compares the two sets and
// fails on a difference either way.
const std::vector<EnvironmentVariable> kVariables = {
    {"VANDREL_WSFE_TEST_HOST", true},
    {"VANDREL_WSFE_PROD_HOST", true},
    {"VANDREL_WSAA_TEST_HOST", true},
    {"VANDREL_WSAA_PROD_HOST", true},
    {"VANDREL_PADRON_TEST_HOST", true},
    {"VANDREL_PADRON_PROD_HOST", true},
    {"VANDREL_FECRED_TEST_HOST", true},
    {"VANDREL_FECRED_PROD_HOST", true},
    {"VANDREL_CODEPAGE", true},
    {"VANDREL_DATE_SEPARATOR", true},
    {"VANDREL_REGISTRY", true},
    {"XDG_CONFIG_HOME", false},
    {"HOME", false},
    {"VANDREL_ESPERA", true},
    {"VANDREL_LOTE", true},
    {"VANDREL_PTOVTA_CAEA", true},
    {"VANDREL_PADRON", true},
};

// "3,4": the points of sale; what is not a number from 1 to 99998 is
// passed over.
std::vector<int32_t> PointList(const std::string& text) {
  std::vector<int32_t> points;
  size_t at = 0;
  // The test is <= so that the item after a last comma, even an empty one, ends the loop normally.
  // For "3,4" the items start at 0 and 2, then `at` becomes 4, past the size of 3.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(at, comma - at);
    char* end = nullptr;
    // strtol skips blanks before the number and the loop below skips spaces after it, so " 3
    // ,4x,0" yields just 3. A blank item passes the end test with n at 0 and is dropped by n >= 1.
    long n = std::strtol(item.c_str(), &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    if (!item.empty() && end != nullptr && *end == '\0' && n >= 1 && n <= 99998)
      points.push_back(static_cast<int32_t>(n));
    at = comma + 1;
  }
  return points;
}

}  // namespace

const std::vector<EnvironmentVariable>& EnvironmentVariables() { return kVariables; }

void ReadEnvironmentSettings(RunSettings* s) {
  std::map<std::string, std::string> env;
  for (const EnvironmentVariable& v : kVariables) env[v.name] = EnvironmentValue(v.name);
  // at(): a name missing from the list fails here, in every test run.
  s->hosts.wsfe_test = env.at("VANDREL_WSFE_TEST_HOST");
  s->hosts.wsfe_prod = env.at("VANDREL_WSFE_PROD_HOST");
  s->hosts.wsaa_test = env.at("VANDREL_WSAA_TEST_HOST");
  s->hosts.wsaa_prod = env.at("VANDREL_WSAA_PROD_HOST");
  s->hosts.padron_test = env.at("VANDREL_PADRON_TEST_HOST");
  s->hosts.padron_prod = env.at("VANDREL_PADRON_PROD_HOST");
  s->hosts.fcred_test = env.at("VANDREL_FECRED_TEST_HOST");
  s->hosts.fcred_prod = env.at("VANDREL_FECRED_PROD_HOST");
  // Only "1" turns it on: a buyer's condition AFIP states goes on record.
  s->buyer_from_register = env.at("VANDREL_PADRON") == "1";
  const std::string& codepage = env.at("VANDREL_CODEPAGE");
  s->ansi_code_page = codepage.empty() ? SystemAnsiCodePage() : codepage;
  if (!IsKnownCodePage(s->ansi_code_page)) {
    // The failure is stored, not thrown, so the remaining variables are still read.
    s->code_page_failure = "Unknown code page: " + codepage;
    s->ansi_code_page = SystemAnsiCodePage();
  }
  const std::string& separator = env.at("VANDREL_DATE_SEPARATOR");
  // Just the first byte counts: "-/" gives '-'.
  s->date_separator = separator.empty() ? '/' : separator[0];
  s->class_registry =
      MakeClassRegistryPaths(env.at("VANDREL_REGISTRY"), env.at("XDG_CONFIG_HOME"), env.at("HOME"));
  // Seconds to wait for another program's lock; anything but 0..86400 keeps
  // the default.
  const std::string& wait = env.at("VANDREL_ESPERA");
  char* end = nullptr;
  long seconds = std::strtol(wait.c_str(), &end, 10);
  // The whole text must be a number, so "60s" changes nothing. The empty test matters because
  // strtol gives 0 for empty text, and 0 is a valid wait.
  if (!wait.empty() && *end == '\0' && seconds >= 0 && seconds <= 86400)
    s->lock_wait_seconds = static_cast<int32_t>(seconds);
  // The most vouchers per request; anything but 1..10000 leaves it to AFIP.
  const std::string& batch = env.at("VANDREL_LOTE");
  long most = std::strtol(batch.c_str(), &end, 10);
  if (!batch.empty() && *end == '\0' && most >= 1 && most <= 10000)
    s->batch_limit = static_cast<int32_t>(most);
  s->caea_points = PointList(env.at("VANDREL_PTOVTA_CAEA"));
}

bool RunSettings::IsCaeaPoint(int32_t point) const {
  for (int32_t p : caea_points)
    if (p == point) return true;
  return false;
}

std::string LockWaitMessage(const std::string& table, uint32_t record, std::time_t since) {
  // Stays empty when localtime returns null; otherwise it holds the 8 characters of the time and
  // their terminator.
  char clock[16] = "";
  if (const std::tm* local = std::localtime(&since))
    std::strftime(clock, sizeof clock, "%H:%M:%S", local);
  const std::string what =
      record == 0 ? table : "el registro " + std::to_string(record) + " de " + table;
  return "Esperando que otro programa libere " + what + " (desde " + clock + ")\u2026";
}

std::string DamagedRecordMessage(const std::string& table, uint32_t record) {
  return table + ".DBF: el registro " + std::to_string(record) + " esta danado y se omite.";
}

void ReadRunSettings(const ParameterParser& parser, RunSettings* s) {
  if (parser.Exists("salida")) {
    s->output_file = parser.AsString("salida");
    // The file of an earlier run must never be read as this run's outcome:
    // a run that ends with nothing to tell leaves no file at all.
    RemoveFile(s->output_file);
  }
  // Other commands stop here: they need no cuit, and selection_read stays false.
  if (!s->takes_selection) return;
  // Raises when cuit is missing, before any conversion is tried.
  parser.CheckParam("cuit");
  s->cuit = parser.AsFloat("cuit");
  // Giving pos makes tipo, desde and hasta mandatory, since AsInteger raises on an absent
  // parameter. Without pos those three are ignored, and -1 makes EveryVoucher true.
  if (parser.Exists("pos")) {
    s->tipo = parser.AsInteger("tipo");
    s->pos = parser.AsInteger("pos");
    s->desde = parser.AsInteger("desde");
    s->hasta = parser.AsInteger("hasta");
  } else {
    s->pos = -1;
  }
  if (parser.Exists("modo")) s->modo = parser.AsInteger("modo");
  if (parser.Exists("debug")) s->debug = parser.AsInteger("debug");
  if (parser.Exists("stop")) s->stop = parser.AsInteger("stop");
  if (s->takes_informar && parser.Exists("informar")) s->informar = parser.AsInteger("informar");
  // Set last, so a conversion that raises leaves it false.
  s->selection_read = true;
}

std::string RunSettings::RangeCondition() const {
  if (EveryVoucher()) return "";
  char range[160];
  // Both ends belong to the range: tipo 1, pos 3, desde 10, hasta 20 gives "tipo_comp=1 and pos=3
  // and nro between 10 and 20". The buffer has room for four numbers of 11 characters each.
  std::snprintf(range, sizeof range, "tipo_comp=%d and pos=%d and nro between %d and %d", tipo, pos,
                desde, hasta);
  return range;
}

}  // namespace vandrel::run
