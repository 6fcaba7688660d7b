// Counters that tests and benchmarks read to see how a client behaved: how
// many connections and TLS handshakes it needed, how often it logged in.
// Readable as JSON at GET /stats and in DIR/stats.json (rewritten whole on
// every change, by rename, so a reader never sees half a file). They count
// since the process started.
#ifndef VANDREL_SANDBOX_STATS_H_
#define VANDREL_SANDBOX_STATS_H_

#include <map>
#include <mutex>
#include <string>

namespace sbx {

// Safe to call from every connection thread at once (one mutex).
class Stats {
 public:
  // `file` may be empty: then nothing is written to disk.
  explicit Stats(std::string file);

  void connection_accepted();
  void tls_handshake(bool ok);
  void ticket_issued();
  // Counts one call of `operation` and returns its 1-based number.
  long long count_call(const std::string& operation);
  // Counts a request that took `reads` TLS records to arrive.
  void request_reads(int reads);

  std::string json() const;

 private:
  std::string json_locked() const;
  void persist_locked() const;

  const std::string file_;
  mutable std::mutex mu_;
  long long connections_ = 0;
  long long handshakes_ = 0;
  long long handshake_failures_ = 0;
  long long tickets_ = 0;
  std::map<std::string, long long> calls_;
  std::map<int, long long> reads_per_request_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_STATS_H_
