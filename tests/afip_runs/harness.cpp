/*
 * Runs the vandrel program in a test's own folder against a scripted component, and collects what
 * the run left behind. Tables gathers rows as JSON text, MakeTables turns them into table files,
 * Script sets the component's answers, and Vandrel starts the process and returns console lines,
 * logged calls, result file and vouchers as an Outcome. The free functions build the expected
 * side: call lists, invoice calls and messages that tests compare with that Outcome. Tables and
 * script must be written before Vandrel is called, since the process reads them from disk.
 */
#include "tests/afip_runs/harness.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace ts = testing_support;

namespace {

// Fifteen significant digits keep amounts as they were typed: 100 gives "100" and 0.1 gives "0.1",
// where 17 digits would show the binary rounding.
std::string Num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

std::string Key(int tipo, int pos, int nro) {
  return "\"tipo_comp\": " + std::to_string(tipo) + ", \"pos\": " + std::to_string(pos) +
         ", \"nro\": " + std::to_string(nro);
}

std::string JsonList(const std::vector<std::string>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) out += (i ? ", " : "") + rows[i];
  return out + "]";
}

// A final line break adds no empty line, and empty text gives no lines. A "\r" before the break
// stays in the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The four endpoints point at hosts of their own, so that a test sees
// which one a run chose. One voucher per request: the call sequences these
// tests check are the one-by-one run's, which VANDREL_LOTE=1 must keep.
const std::vector<std::pair<std::string, std::string>> kHosts = {
    {"VANDREL_LOTE", "1"},
    {"VANDREL_WSFE_TEST_HOST", "https://wsfe.test"},
    {"VANDREL_WSFE_PROD_HOST", "https://wsfe.prod"},
    {"VANDREL_WSAA_TEST_HOST", "https://wsaa.test"},
    {"VANDREL_WSAA_PROD_HOST", "https://wsaa.prod"},
};

// fact_e's own columns; a shop's optional ones follow them.
const size_t kFactEColumns = 12;

// The reader shows line breaks inside a value as "\r" and "\n".
std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The bound on i + 1 lets a backslash at the very end be copied as it is. When a pair matches,
    // the ++i below consumes its second character; a backslash before another letter stays
    // unchanged.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'r' || s[i + 1] == 'n')) {
      out += s[++i] == 'r' ? '\r' : '\n';
    } else {
      out += s[i];
    }
  }
  return out;
}

// fact_e as "nro|cae|vto|error".
std::vector<std::string> ReadVouchers(const std::string& dbf) {
  std::vector<std::string> vouchers;
  for (const std::string& line : ts::ReadTable(dbf)) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '|');) f.push_back(field);
    // getline yields nothing after a final separator, so "a|b|" splits into two fields. Without
    // this push, a row whose last column is blank, such as one with no error, would come out one
    // field short and be rejected below.
    if (!line.empty() && line.back() == '|') f.push_back("");
    // Guards the fixed indexes up to 11 used below. A short row fails the test but reading goes
    // on, so the remaining rows still show in the outcome; columns past the twelfth are ignored.
    if (f.size() < kFactEColumns) {
      ADD_FAILURE() << "unexpected fact_e row: " << line;
      continue;
    }
    vouchers.push_back(f[2] + "|" + f[9] + "|" + f[10] + "|" + Unescaped(f[11]));
  }
  return vouchers;
}

}  // namespace

// The document type, document number and date are fixed here, and Invoice() expects the same 80,
// 20222222223 and "20250102", so change them together.
Tables& Tables::E(int tipo, int pos, int nro, double parcial, double iva,
                  const std::string& extra) {
  std::string row = "{" + Key(tipo, pos, nro) +
                    ", \"cuit\": 20222222223, \"tipodoc\": 80, "
                    "\"fecha\": \"20250102\", \"parcial\": " +
                    Num(parcial) + ", \"iva\": " + Num(iva);
  // A total given in extra replaces the default; adding both would put the same key in the row
  // twice.
  if (extra.find("\"total\"") == std::string::npos) row += ", \"total\": 0";
  if (!extra.empty()) row += ", " + extra;
  e_.push_back(row + "}");
  return *this;
}

// The description goes between quotes unescaped, so a quote or backslash in it must already be
// written as JSON needs it.
Tables& Tables::Tr(int tipo, int pos, int nro, int id, double base, double alic,
                   const std::string& desc) {
  tr_.push_back("{" + Key(tipo, pos, nro) + ", \"id\": " + std::to_string(id) + ", \"base\": " +
                Num(base) + ", \"alic\": " + Num(alic) + ", \"desc\": \"" + desc + "\"}");
  return *this;
}

Tables& Tables::Ca(int tipo, int pos, int nro, int ca_tipo, int ca_pos, int ca_nro,
                   const std::string& extra) {
  ca_.push_back("{" + Key(tipo, pos, nro) + ", \"ca_tipo\": " + std::to_string(ca_tipo) +
                ", \"ca_pos\": " + std::to_string(ca_pos) + ", \"ca_nro\": " +
                std::to_string(ca_nro) + (extra.empty() ? "" : ", " + extra) + "}");
  return *this;
}

// Call it once per table: a second call for the same table adds another key of that name instead
// of extending the first.
Tables& Tables::Columns(const std::string& table, const std::string& schema) {
  columns_.push_back("\"" + table + "\": \"" + schema + "\"");
  return *this;
}

std::string Tables::Json() const {
  std::string columns;
  for (const std::string& c : columns_) columns += (columns.empty() ? "" : ", ") + c;
  return "{\"fact_e\": " + JsonList(e_) + ", \"fact_tr\": " + JsonList(tr_) +
         ", \"fact_ca\": " + JsonList(ca_) + ", \"columns\": {" + columns + "}}";
}

void VandrelRun::SetUp() {
  Script("");  // every answer the default
  ts::CopyDist(dir_.path());
  ts::ProcessResult r = ts::RegisterTestComponent(dir_.path());
  // A fatal failure in SetUp keeps the test body from running, so a failed registration is
  // reported here and not as a puzzling mismatch later.
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
}

void VandrelRun::MakeTables(const Tables& tables) { ts::MakeTables(dir_.path(), tables.Json()); }

void VandrelRun::Script(const std::string& text) { ts::WriteFile(dir_ / "script.txt", text); }

Outcome VandrelRun::Vandrel(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {dir_ / "vandrel"};
  argv.insert(argv.end(), args.begin(), args.end());
  ts::ProcessOptions options;
  options.cwd = cwd.empty() ? dir_.path() : cwd;
  options.env = kHosts;
  // Registry, script and log are paths in this test's folder, so tests do not see each other's
  // state.
  options.env.push_back({"VANDREL_REGISTRY", dir_ / "registry"});
  options.env.push_back({"TESTCOMP_SCRIPT", dir_ / "script.txt"});
  options.env.push_back({"TESTCOMP_LOG", dir_ / "calls.log"});
  // A test may run the program several times in one folder. Without these removals, a run that
  // logs no call or writes no result file would be judged by what the previous one left.
  std::remove((dir_ / "calls.log").c_str());
  std::remove((options.cwd + "/r.txt").c_str());
  ts::ProcessResult r = ts::RunProcess(argv, options);
  // Holds for refused and failed runs too: tests read a failure from the console, the table or the
  // result file, not from the exit code or stderr.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  Outcome o;
  o.console = Lines(r.out);
  if (!o.console.empty()) o.console.erase(o.console.begin());  // the echo
  o.calls = Lines(ts::ReadFile(dir_ / "calls.log"));
  o.result_file = ts::ReadFile(options.cwd + "/r.txt");
  o.vouchers = ReadVouchers(dir_ / "fact_e.dbf");
  return o;
}

// LoginWarning() comes last, so tests pass LoginCalls().back() to After() to skip the whole login.
std::vector<std::string> LoginCalls(const std::string& mode) {
  std::vector<std::string> calls = LoginAttemptCalls(mode);
  calls.push_back("LoginWarning()");
  return calls;
}

std::vector<std::string> LoginAttemptCalls(const std::string& mode) {
  return {
      std::string("Cuit(") + kIssuer + ")",
      "ServiceUrl(\"https://wsfe." + mode + "/wsfev1/service.asmx\")",
      "Login(\"certificado.crt\", \"clave.key\", \"https://wsaa." + mode +
          "/ws/services/LoginCms\")",
  };
}

// Each field becomes one script line, such as "Record DocTipo 80". The rest is appended untouched,
// so it must bring its own line breaks.
std::string AfipRecord(const std::string& date, const std::string& total,
                       const std::string& doc_type, const std::string& doc_number,
                       const std::string& currency, const std::string& rate,
                       const std::string& rest) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"CbteFch", &date},      {"ImpTotal", &total}, {"DocTipo", &doc_type},
      {"DocNro", &doc_number}, {"MonId", &currency}, {"MonCotiz", &rate}};
  std::string script;
  for (const auto& f : fields) script += std::string("Record ") + f.first + " " + *f.second + "\n";
  return script + rest;
}

// The order is part of the expectation, because tests compare call lists element by element.
std::vector<std::string> RecordCalls(int vat, int taxes) {
  std::vector<std::string> fields = {"CbteFch",
                                     "DocTipo",
                                     "DocNro",
                                     "ImpTotal",
                                     "ImpNeto",
                                     "ImpOpEx",
                                     "ImpTotConc",
                                     "MonId",
                                     "MonCotiz",
                                     "Concepto",
                                     "FchServDesde",
                                     "FchServHasta",
                                     "CondicionIVAReceptorId",
                                     "CanMisMonExt",
                                     "PeriodoAsoc/FchDesde",
                                     "PeriodoAsoc/FchHasta"};
  auto items = [&](const std::string& item, int count,
                   std::initializer_list<const char*> after_id) {
    // Runs one past the count: the list's end is found by asking for the Id of an item that is not
    // there. With vat 1 and taxes 0 that makes 4 VAT calls, 1 for taxes and 1 for optionals, 22
    // with the 16 plain fields.
    for (int n = 1; n <= count + 1; ++n) {
      std::string path = item + "[" + std::to_string(n) + "]/";
      fields.push_back(path + "Id");
      if (n <= count)
        for (const char* f : after_id) fields.push_back(path + f);
    }
  };
  items("Iva/AlicIva", vat, {"BaseImp", "Importe"});
  items("Tributos/Tributo", taxes, {"Importe"});
  items("Opcionales/Opcional", 0, {});
  std::vector<std::string> calls;
  for (const std::string& f : fields) calls.push_back("QueriedField(\"" + f + "\")");
  return calls;
}

std::vector<std::string> Calls(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The amounts are passed as ready argument text, for example "121, 0, 100, 0" for a row of 100
// plus 21.
std::string Invoice(int nro, const std::string& amounts) {
  std::string n = std::to_string(nro);
  return "AddInvoice(1, 80, 20222222223, " + n + ", " + n + ", \"20250102\", " + amounts +
         ", 0, 0, 0, \"PES\", 1)";
}

std::vector<std::string> After(const std::vector<std::string>& calls, const std::string& call) {
  auto it = std::find(calls.begin(), calls.end(), call);
  // When the call never happened the full list is returned, so the failed comparison shows what
  // the run did instead.
  if (it == calls.end()) return calls;
  return std::vector<std::string>(it + 1, calls.end());
}

std::string EndedAt(int pos, int nro, const std::string& message) {
  std::string text = "La ejecucion termino con un error en el comprobante tipo 1, punto de venta " +
                     std::to_string(pos) + ", nro " + std::to_string(nro) + ": " + message;
  text = text.substr(0, 254);  // fact_e.error is C(254), read without its padding
  // The cut at 254 can fall just after a space, which would be lost among the column's padding, so
  // it is trimmed here as well.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Breaks go between lines with none at the end, so a one-line message can be compared as it
// stands.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (size_t i = 0; i < lines.size(); ++i) all += (i ? "\n" : "") + lines[i];
  return all;
}
