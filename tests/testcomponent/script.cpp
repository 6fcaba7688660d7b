/*
 * Reads a text script into one queue of answers per operation and hands them out call by call.
 * Load checks and parses the lines; Next takes from the queues, then falls back to the last value
 * given and finally to the default table. Load has to run before the first Next, or the scripted
 * answers are missed. LogCall shares no state with the script.
 */
#include "tests/testcomponent/script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Every operation of Iwsfev1 with the answer it gives when the script has
// none: a login that works and a voucher that is approved at once.
const std::map<std::string, std::string>& Defaults() {
  // This is also the list of valid names: Load refuses an operation absent here, and at() in Next
  // throws for one, so a new operation needs an entry.
  static const std::map<std::string, std::string> defaults = {
      {"AddInvoice", "ok"},
      {"Login", "true"},
      {"Authorize", "true"},
      {"ErrorCode", "0"},
      {"ErrorDescription", ""},
      {"ResetInvoice", "ok"},
      {"ServiceUrl", "ok"},
      {"Cuit", "ok"},
      {"ObservationText", ""},
      {"AddTax", "ok"},
      {"AddVat", "ok"},
      {"AddAssociatedVoucher", "ok"},
      {"RequestXml", "<request/>"},
      {"ResponseXml", "<response/>"},
      {"LastAuthorized", "true"},
      {"LastAuthorizedNumber", "0"},
      {"ItemCae", "12345678901234"},
      {"ItemCaeDue", "20261225"},
      {"ItemResult", "A"},
      {"QueryVoucher", "true"},
      {"QueriedCae", "12345678901234"},
      {"QueriedCaeDue", "20261225"},
      {"ObservationCode", ""},
      {"QueriedField", ""},
      {"ReceptorCondition", "ok"},
      {"LoginWarning", ""},
      {"AddAssociatedVoucherDetail", "ok"},
      {"SameCurrencyPayment", "ok"},
      {"CurrencyQuote", "true"},
      {"QuotedRate", "1180.5"},
      {"QuotedDate", "20261214"},
      {"AddOptional", "ok"},
      {"AssociatedPeriod", "ok"},
      {"PersonLookup", "true"},
      {"FceObligation", "true"},
      {"LookupField", ""},
      {"ServiceStatus", "true"},
      {"PointsOfSale", "true"},
      {"PointOfSaleCount", "0"},
      {"PointOfSaleField", ""},
      {"ClockOffset", "0"},
      {"NextInvoice", "ok"},
      {"VoucherLimit", "true"},
      {"VoucherLimitNumber", "250"},
      {"CaeaRequest", "true"},
      {"CaeaQuery", "true"},
      {"CaeaField", ""},
      {"CaeaDetail", "<FECAEADetRequest/>"},
      {"CaeaAddDetail", "ok"},
      {"CaeaInform", "true"},
      {"CaeaItemCount", "0"},
      {"CaeaItemResult", "A"},
      {"CaeaItemNumber", "0"},
      {"CaeaItemObservations", ""},
      {"CaeaNoActivity", "true"},
  };
  return defaults;
}

// "\r", "\n" and "\\" in a scripted text stand for CR, LF and a backslash.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Consuming the next character keeps an escaped backslash from starting another escape: \\n
    // gives a backslash and an n. An unknown escape loses its backslash; a lone one at the end
    // stays.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

ScriptAnswer ParseAnswer(const std::string& rest) {
  ScriptAnswer a;
  // The blank matters: "failure" is a value, while "fail" alone is a failure with an empty text.
  if (rest == "fail" || rest.compare(0, 5, "fail ") == 0) {
    a.fail = true;
    a.text = Unescape(rest.size() > 5 ? rest.substr(5) : "");
  } else {
    a.text = Unescape(rest);
  }
  return a;
}

}  // namespace

std::string Script::Load() {
  const char* path = std::getenv("TESTCOMP_SCRIPT");
  if (path == nullptr || *path == '\0') return "";
  std::ifstream in(path);
  if (!in) return std::string("cannot read script ") + path;
  std::string line;
  // Skipped lines count too, so the number in an error matches the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first blank splits: "Authorize fail No answer" gives Authorize and "fail No
    // answer".
    size_t blank = line.find(' ');
    std::string op = line.substr(0, blank);
    if (op == "Record") {
      AddRecordField(blank == std::string::npos ? "" : line.substr(blank + 1));
      continue;
    }
    if (Defaults().count(op) == 0)
      return "script line " + std::to_string(number) + ": no operation " + op;
    pending_[op].push_back(ParseAnswer(blank == std::string::npos ? "" : line.substr(blank + 1)));
  }
  return "";
}

void Script::AddRecordField(const std::string& rest) {
  size_t blank = rest.find(' ');
  record_[rest.substr(0, blank)] =
      blank == std::string::npos ? std::string() : Unescape(rest.substr(blank + 1));
}

ScriptAnswer Script::Next(const std::string& operation) {
  // This leaves an empty queue behind for an operation without answers, so a queue's presence
  // alone does not mean it was scripted.
  auto& queue = pending_[operation];
  if (!queue.empty()) {
    ScriptAnswer a = queue.front();
    queue.pop_front();
    // With true and then a failure scripted, the calls get true, the failure, then true again.
    // With only a failure scripted, later calls get the default.
    if (!a.fail) last_[operation] = a;
    return a;
  }
  auto last = last_.find(operation);
  if (last != last_.end()) return last->second;
  ScriptAnswer a;
  a.text = Defaults().at(operation);
  return a;
}

void LogCall(const std::string& line) {
  const char* path = std::getenv("TESTCOMP_LOG");
  if (path == nullptr || *path == '\0') return;
  // Binary: one LF per call on both systems, as the tests read the log.
  if (FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}
