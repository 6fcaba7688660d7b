/*
 * Keeps running counters behind one mutex and renders them as JSON, on request and, when a file
 * name is set, to disk after every change. Public methods take the lock and then use the helpers
 * ending in _locked, which need it held and must not take it again, since the mutex is not
 * recursive.
 */
#include "sandbox/stats.h"

#include <cstdio>

namespace sbx {

// Writing at once gives readers a file of zeros before the first event.
Stats::Stats(std::string file) : file_(std::move(file)) {
  std::lock_guard<std::mutex> lock(mu_);
  persist_locked();
}

void Stats::connection_accepted() {
  std::lock_guard<std::mutex> lock(mu_);
  ++connections_;
  persist_locked();
}

void Stats::tls_handshake(bool ok) {
  std::lock_guard<std::mutex> lock(mu_);
  ++(ok ? handshakes_ : handshake_failures_);
  persist_locked();
}

void Stats::ticket_issued() {
  std::lock_guard<std::mutex> lock(mu_);
  ++tickets_;
  persist_locked();
}

long long Stats::count_call(const std::string& operation) {
  std::lock_guard<std::mutex> lock(mu_);
  const long long n = ++calls_[operation];
  persist_locked();
  return n;
}

void Stats::request_reads(int reads) {
  std::lock_guard<std::mutex> lock(mu_);
  ++reads_per_request_[reads];
  persist_locked();
}

std::string Stats::json() const {
  std::lock_guard<std::mutex> lock(mu_);
  return json_locked();
}

std::string Stats::json_locked() const {
  // Operation names are ours (never client text), so they need no escaping.
  std::string out = "{\"connections\": " + std::to_string(connections_) +
                    ", \"tls_handshakes\": " + std::to_string(handshakes_) +
                    ", \"tls_handshake_failures\": " + std::to_string(handshake_failures_) +
                    ", \"tickets_issued\": " + std::to_string(tickets_) + ", \"calls\": {";
  const char* sep = "";
  for (const auto& c : calls_) {
    out += sep;
    out += "\"" + c.first + "\": " + std::to_string(c.second);
    sep = ", ";
  }
  out += "}, \"reads_per_request\": {";
  sep = "";
  for (const auto& r : reads_per_request_) {
    out += sep;
    out += "\"" + std::to_string(r.first) + "\": " + std::to_string(r.second);
    sep = ", ";
  }
  return out + "}}\n";
}

// A failed open, write or close leaves the previous file in place; the next change tries again.
void Stats::persist_locked() const {
  if (file_.empty()) return;
  const std::string tmp = file_ + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  const std::string text = json_locked();
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may be written only at fclose, so its result counts too. It is tested first so
  // the file gets closed even after a short write.
  if (std::fclose(f) == 0 && ok) std::rename(tmp.c_str(), file_.c_str());
}

}  // namespace sbx
