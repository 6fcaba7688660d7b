#include "tls_connection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <openssl/err.h>

#include "log.h"
#include "stats.h"

namespace sbx {
namespace {

using Clock = std::chrono::steady_clock;

enum class ReadStatus {
  kOk,
  kClosed,
  kTimeout,
  kBad,            // 400
  kTooLarge,       // 413
  kHeadersTooLarge,  // 431
  kUnsupported,    // 501
};

// After an SSL call on the non-blocking socket returned `ret`: waits until
// the socket is ready for what TLS wants next. False on a real error or when
// the deadline passes first.
bool wait_ready(SSL* ssl, int fd, int ret, Clock::time_point deadline) {
  const int err = SSL_get_error(ssl, ret);
  short events;
  if (err == SSL_ERROR_WANT_READ)
    events = POLLIN;
  else if (err == SSL_ERROR_WANT_WRITE)
    events = POLLOUT;
  else
    return false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p = {fd, events, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

Clock::time_point after(int seconds) {
  return Clock::now() + std::chrono::seconds(seconds);
}

std::string lowercase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Buffered reading from a TLS connection, every read bounded by a deadline
// so that a client that sends slowly cannot hold a thread for long.
class TlsStream {
 public:
  TlsStream(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}

  std::string buf;  // received, not yet consumed

  // Appends at least one byte to `buf`. Every wait is bounded by the
  // deadline, so a client that trickles bytes cannot hold a thread for long.
  ReadStatus fill(Clock::time_point deadline) {
    char chunk[16384];
    for (;;) {
      ERR_clear_error();
      const int n = SSL_read(ssl_, chunk, sizeof chunk);
      if (n > 0) {
        buf.append(chunk, static_cast<size_t>(n));
        return ReadStatus::kOk;
      }
      if (!wait_ready(ssl_, fd_, n, deadline))
        return Clock::now() >= deadline ? ReadStatus::kTimeout : ReadStatus::kClosed;
    }
  }

  // Waits until `buf` holds `n` bytes.
  ReadStatus need(size_t n, Clock::time_point deadline) {
    while (buf.size() < n) {
      const ReadStatus st = fill(deadline);
      if (st != ReadStatus::kOk) return st;
    }
    return ReadStatus::kOk;
  }

  // Takes one CRLF-terminated line of at most `max` bytes.
  ReadStatus line(std::string* out, size_t max, Clock::time_point deadline) {
    size_t pos;
    while ((pos = buf.find("\r\n")) == std::string::npos) {
      if (buf.size() > max) return ReadStatus::kBad;
      const ReadStatus st = fill(deadline);
      if (st != ReadStatus::kOk) return st;
    }
    *out = buf.substr(0, pos);
    buf.erase(0, pos + 2);
    return ReadStatus::kOk;
  }

  bool write_all(const std::string& data, Clock::time_point deadline) {
    size_t done = 0;
    while (done < data.size()) {
      ERR_clear_error();
      const int n = SSL_write(ssl_, data.data() + done,
                              static_cast<int>(data.size() - done));
      if (n > 0)
        done += static_cast<size_t>(n);
      else if (!wait_ready(ssl_, fd_, n, deadline))
        return false;
    }
    return true;
  }

 private:
  SSL* ssl_;
  int fd_;
};

ReadStatus parse_head(const std::string& head, HttpRequest* req) {
  size_t eol = head.find("\r\n");
  const std::string first = head.substr(0, eol);
  const size_t s1 = first.find(' ');
  const size_t s2 = s1 == std::string::npos ? s1 : first.find(' ', s1 + 1);
  if (s2 == std::string::npos) return ReadStatus::kBad;
  req->method = first.substr(0, s1);
  req->target = first.substr(s1 + 1, s2 - s1 - 1);
  req->version = first.substr(s2 + 1);
  if (req->method.empty() || req->target.empty() ||
      req->version.compare(0, 7, "HTTP/1.") != 0 || req->version.size() != 8)
    return ReadStatus::kBad;
  while (eol != std::string::npos && eol + 2 < head.size()) {
    const size_t start = eol + 2;
    eol = head.find("\r\n", start);
    const std::string line = head.substr(start, eol - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || line[0] == ' ' ||
        line[0] == '\t')
      return ReadStatus::kBad;
    req->headers.emplace_back(lowercase(line.substr(0, colon)),
                              trim(line.substr(colon + 1)));
  }
  return ReadStatus::kOk;
}

// The one framing header that may appear, or kBad when it repeats.
ReadStatus single_header(const HttpRequest& req, const std::string& name,
                         const std::string** out) {
  *out = nullptr;
  for (const auto& h : req.headers) {
    if (h.first != name) continue;
    if (*out) return ReadStatus::kBad;
    *out = &h.second;
  }
  return ReadStatus::kOk;
}

ReadStatus read_chunked(TlsStream& s, size_t max, Clock::time_point deadline,
                        std::string* body) {
  for (;;) {
    std::string line;
    ReadStatus st = s.line(&line, 1024, deadline);
    if (st != ReadStatus::kOk) return st;
    const std::string size_text = trim(line.substr(0, line.find(';')));
    if (size_text.empty() || size_text.size() > 8) return ReadStatus::kBad;
    size_t size = 0;
    for (char c : size_text) {
      const int v = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
      if (v < 0) return ReadStatus::kBad;
      size = size * 16 + static_cast<size_t>(v);
    }
    if (size == 0) break;
    if (body->size() + size > max) return ReadStatus::kTooLarge;
    if ((st = s.need(size + 2, deadline)) != ReadStatus::kOk) return st;
    if (s.buf.compare(size, 2, "\r\n") != 0) return ReadStatus::kBad;
    body->append(s.buf, 0, size);
    s.buf.erase(0, size + 2);
  }
  for (;;) {  // trailers, ignored
    std::string line;
    const ReadStatus st = s.line(&line, 8192, deadline);
    if (st != ReadStatus::kOk) return st;
    if (line.empty()) return ReadStatus::kOk;
  }
}

ReadStatus read_request(TlsStream& s, const ConnectionLimits& limits,
                        HttpRequest* req) {
  const Clock::time_point deadline = after(limits.read_timeout_s);
  size_t end;
  for (;;) {
    while (s.buf.compare(0, 2, "\r\n") == 0) s.buf.erase(0, 2);
    if ((end = s.buf.find("\r\n\r\n")) != std::string::npos) break;
    if (s.buf.size() > limits.max_header_bytes)
      return ReadStatus::kHeadersTooLarge;
    const ReadStatus st = s.fill(deadline);
    if (st != ReadStatus::kOk) return st;
  }
  if (end > limits.max_header_bytes) return ReadStatus::kHeadersTooLarge;
  ReadStatus st = parse_head(s.buf.substr(0, end + 2), req);
  if (st != ReadStatus::kOk) return st;
  s.buf.erase(0, end + 4);

  const std::string *te, *cl;
  if (single_header(*req, "transfer-encoding", &te) != ReadStatus::kOk ||
      single_header(*req, "content-length", &cl) != ReadStatus::kOk ||
      (te && cl))
    return ReadStatus::kBad;
  if (te && lowercase(*te) != "chunked") return ReadStatus::kUnsupported;
  size_t length = 0;
  if (cl) {
    if (cl->empty() || cl->size() > 15) return cl->size() > 15 ? ReadStatus::kTooLarge : ReadStatus::kBad;
    for (char c : *cl) {
      if (c < '0' || c > '9') return ReadStatus::kBad;
      length = length * 10 + static_cast<size_t>(c - '0');
    }
    if (length > limits.max_body_bytes) return ReadStatus::kTooLarge;
  }
  const std::string* expect = req->header("expect");
  if (expect && lowercase(*expect) == "100-continue" && (te || length > 0) &&
      !s.write_all("HTTP/1.1 100 Continue\r\n\r\n", deadline))
    return ReadStatus::kClosed;
  if (te) return read_chunked(s, limits.max_body_bytes, deadline, &req->body);
  if ((st = s.need(length, deadline)) != ReadStatus::kOk) return st;
  req->body = s.buf.substr(0, length);
  s.buf.erase(0, length);
  return ReadStatus::kOk;
}

bool wants_keep_alive(const HttpRequest& req) {
  const std::string* c = req.header("connection");
  const std::string conn = c ? lowercase(*c) : "";
  if (req.version == "HTTP/1.0") return conn == "keep-alive";
  return conn.find("close") == std::string::npos;
}

bool write_reply(TlsStream& s, const Reply& r, bool keep_alive, int timeout_s) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " +
                    status_text(r.status) + "\r\n";
  out += "Content-Type: " + r.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  out += r.body;
  return s.write_all(out, after(timeout_s));
}

int status_for(ReadStatus st) {
  switch (st) {
    case ReadStatus::kTooLarge: return 413;
    case ReadStatus::kHeadersTooLarge: return 431;
    case ReadStatus::kUnsupported: return 501;
    default: return 400;
  }
}

void serve_requests(TlsStream& s, const std::string& peer,
                    const ConnectionLimits& limits, const Handler& handler) {
  for (;;) {
    HttpRequest req;
    req.peer = peer;
    const ReadStatus st = read_request(s, limits, &req);
    if (st == ReadStatus::kClosed) return;
    if (st == ReadStatus::kTimeout) {
      if (!s.buf.empty()) log_line("%s: read timeout, connection closed", peer.c_str());
      return;
    }
    if (st != ReadStatus::kOk) {
      Reply r;
      r.status = status_for(st);
      r.content_type = "text/plain; charset=utf-8";
      r.body = std::string(status_text(r.status)) + "\n";
      log_line("%s: refused request: HTTP %d", peer.c_str(), r.status);
      write_reply(s, r, false, limits.read_timeout_s);
      return;
    }
    const Reply reply = handler(req);
    if (reply.action == Reply::Action::kClose) return;
    const bool keep_alive = wants_keep_alive(req);
    if (!write_reply(s, reply, keep_alive, limits.read_timeout_s) || !keep_alive)
      return;
  }
}

bool accept_tls(SSL* ssl, int fd, Clock::time_point deadline) {
  for (;;) {
    ERR_clear_error();
    const int r = SSL_accept(ssl);
    if (r == 1) return true;
    if (!wait_ready(ssl, fd, r, deadline)) return false;
  }
}

}  // namespace

void serve_connection(int fd, const std::string& peer, SSL_CTX* ctx,
                      const ConnectionLimits& limits, const Handler& handler,
                      Stats* stats) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  SSL* ssl = SSL_new(ctx);
  if (ssl && SSL_set_fd(ssl, fd) == 1 &&
      accept_tls(ssl, fd, after(limits.read_timeout_s))) {
    stats->tls_handshake(true);
    TlsStream stream(ssl, fd);
    serve_requests(stream, peer, limits, handler);
    SSL_shutdown(ssl);  // close_notify: the peer sees an orderly end
  } else {
    stats->tls_handshake(false);
    log_line("%s: TLS handshake failed or timed out", peer.c_str());
  }
  SSL_free(ssl);
  close(fd);
}

}  // namespace sbx
