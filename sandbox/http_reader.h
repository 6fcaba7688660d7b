// Reading HTTP/1.1 requests from a byte stream: the head, the framing
// (Content-Length or chunked), the limits. Apart from TLS, so that any
// source of bytes can feed it: the connection, or a test.
#ifndef VANDREL_SANDBOX_HTTP_READER_H_
#define VANDREL_SANDBOX_HTTP_READER_H_

#include <chrono>
#include <string>

#include "sandbox/http.h"

namespace sbx {

using Clock = std::chrono::steady_clock;

// The deadline `seconds` from now.
Clock::time_point after(int seconds);

struct ConnectionLimits {
  int read_timeout_s = 10;  // for the handshake, for each request, and idle
  size_t max_body_bytes = 1 << 20;
  size_t max_header_bytes = 16 * 1024;
};

enum class ReadStatus {
  kOk,
  kClosed,
  kTimeout,
  kBad,              // 400
  kTooLarge,         // 413
  kHeadersTooLarge,  // 431
  kUnsupported,      // 501
};

// Buffered bytes from a peer; every wait is bounded by a deadline, so a
// client that trickles bytes cannot hold a thread for long.
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  std::string buf;  // received, not yet consumed
  long reads = 0;   // fills that brought bytes, counted by streams that count them

  // Appends at least one byte to `buf`.
  virtual ReadStatus fill(Clock::time_point deadline) = 0;
  virtual bool write_all(const std::string& data, Clock::time_point deadline) = 0;

  // Waits until `buf` holds `n` bytes.
  ReadStatus need(size_t n, Clock::time_point deadline);
  // Takes one CRLF-terminated line of at most `max` bytes.
  ReadStatus line(std::string* out, size_t max, Clock::time_point deadline);
};

// Reads the next request; writes "100 Continue" when the client waits for it.
ReadStatus read_request(ByteStream& s, const ConnectionLimits& limits, HttpRequest* req);

bool wants_keep_alive(const HttpRequest& req);

// The HTTP status that refuses a request read with `st`.
int status_for(ReadStatus st);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_HTTP_READER_H_
