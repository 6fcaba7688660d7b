/*
 * Carries one accepted connection from the TLS handshake to its end, with its waits bound by
 * deadlines. serve_connection makes the socket non-blocking, runs the handshake and wraps the SSL
 * object in a TlsStream; serve_requests then reads a request, passes it to the handler and writes
 * the reply, until one side is done. When an SSL call cannot proceed, control goes through
 * wait_ready to poll and back to the same call. The result of serve_requests picks the ending: a
 * TCP reset or a TLS close_notify.
 */
#include "sandbox/tls_connection.h"

#include "sandbox/clock.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <openssl/err.h>

#include "sandbox/log.h"
#include "sandbox/stats.h"

namespace sbx {
namespace {

// After an SSL call on the non-blocking socket returned `ret`: waits until
// the socket is ready for what TLS wants next. False on a real error or when
// the deadline passes first.
bool wait_ready(SSL* ssl, int fd, int ret, Clock::time_point deadline) {
  // SSL_get_error has to follow the failed call directly, on the same thread, because it also
  // looks at that thread's error queue. TLS may want the other direction than the call suggests: a
  // read can ask for POLLOUT.
  const int err = SSL_get_error(ssl, ret);
  short events;
  if (err == SSL_ERROR_WANT_READ) events = POLLIN;
  else if (err == SSL_ERROR_WANT_WRITE) events = POLLOUT;
  else return false;
  return wait_socket(fd, events, deadline);
}

// A TLS connection as the request reader's byte stream.
class TlsStream : public ByteStream {
 public:
  TlsStream(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}

  ReadStatus fill(Clock::time_point deadline) override {
    char chunk[16384];
    for (;;) {
      // A stale entry in the error queue would make SSL_get_error report a failure where the call
      // only wanted to wait.
      ERR_clear_error();
      const int n = SSL_read(ssl_, chunk, sizeof chunk);
      if (n > 0) {  // at most one TLS record's bytes
        buf.append(chunk, static_cast<size_t>(n));
        ++reads;
        return ReadStatus::kOk;
      }
      // A deadline and a real error both come back as false, so the clock tells them apart here.
      if (!wait_ready(ssl_, fd_, n, deadline))
        return Clock::now() >= deadline ? ReadStatus::kTimeout : ReadStatus::kClosed;
    }
  }

  bool write_all(const std::string& data, Clock::time_point deadline) override {
    size_t done = 0;
    while (done < data.size()) {
      ERR_clear_error();
      // A retry after a wait passes the same pointer and length, as OpenSSL demands, because done
      // moves only on success.
      const int n = SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done));
      if (n > 0) done += static_cast<size_t>(n);
      else if (!wait_ready(ssl_, fd_, n, deadline)) return false;
    }
    return true;
  }

 private:
  SSL* ssl_;
  int fd_;
};

bool write_reply(ByteStream& s, const Reply& r, bool keep_alive, int timeout_s) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + status_text(r.status) + "\r\n";
  // On the sandbox's clock, as every other time it tells.
  out += "Date: " + http_date(now_unix()) + "\r\n";
  out += "Content-Type: " + r.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  out += r.body;
  return s.write_all(out, after(timeout_s));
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

bool wait_socket(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each turn, so signals that interrupt poll cannot stretch the deadline.
    // Less than a millisecond rounds down to 0 and counts as passed.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p = {fd, events, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    // POLLERR and POLLHUP count as ready too; the next call on the socket then meets the error.
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool serve_requests(ByteStream& s, const std::string& peer, const ConnectionLimits& limits,
                    const Handler& handler) {
  for (;;) {
    HttpRequest req;
    req.peer = peer;
    // The stream's counter runs on over the whole connection, so the difference gives this
    // request's share.
    const long reads_before = s.reads;
    const ReadStatus st = read_request(s, limits, &req);
    req.reads = static_cast<int>(s.reads - reads_before);
    if (st == ReadStatus::kClosed) return false;
    if (st == ReadStatus::kTimeout) {
      if (!s.buf.empty()) log_line("%s: read timeout, connection closed", peer.c_str());
      return false;
    }
    if (st != ReadStatus::kOk) {
      Reply r;
      r.status = status_for(st);
      r.content_type = "text/plain; charset=utf-8";
      r.body = std::string(status_text(r.status)) + "\n";
      log_line("%s: refused request: HTTP %d", peer.c_str(), r.status);
      write_reply(s, r, false, limits.read_timeout_s);
      return false;
    }
    const Reply reply = handler(req);
    if (reply.action == Reply::Action::kReset) return true;
    if (reply.action == Reply::Action::kClose) return false;
    const bool keep_alive = wants_keep_alive(req);
    if (!write_reply(s, reply, keep_alive, limits.read_timeout_s) || !keep_alive) return false;
  }
}

void reset_on_close(int fd) {
  // Closing with a zero linger sends RST.
  const linger hard = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

void serve_connection(int fd, const std::string& peer, SSL_CTX* ctx, const ConnectionLimits& limits,
                      const Handler& handler, Stats* stats) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Without O_NONBLOCK an SSL call could block in the kernel, where no deadline is looked at.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  SSL* ssl = SSL_new(ctx);
  if (ssl && SSL_set_fd(ssl, fd) == 1 && accept_tls(ssl, fd, after(limits.read_timeout_s))) {
    stats->tls_handshake(true);
    TlsStream stream(ssl, fd);
    if (serve_requests(stream, peer, limits, handler)) {
      reset_on_close(fd);
    } else {
      SSL_shutdown(ssl);  // close_notify: the peer sees an orderly end
    }
  } else {
    stats->tls_handshake(false);
    log_line("%s: TLS handshake failed or timed out", peer.c_str());
  }
  // The descriptor stays open, since SSL_set_fd does not hand over its ownership. SSL_free accepts
  // null, so a failed SSL_new ends here too.
  SSL_free(ssl);
}

}  // namespace sbx
