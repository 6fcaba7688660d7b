#include "sandbox/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <openssl/err.h>

#include "sandbox/legacy_dh.h"
#include "sandbox/log.h"
#include "sandbox/outage.h"
#include "sandbox/stats.h"

namespace sbx {
namespace {

// Enough for a test suite and a benchmark with parallel clients; more
// connections than this are closed at once rather than starving the host.
const size_t kMaxConnections = 64;

// How long a stop waits for the connections it woke: a shop's demo and a
// test both expect the sandbox gone within a second of SIGTERM.
const auto kStopGrace = std::chrono::milliseconds(500);

std::string openssl_error() {
  char buf[256];
  const unsigned long e = ERR_get_error();
  if (!e) return "unknown error";
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

std::string describe(const sockaddr_storage& ss) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
  inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
  port = ntohs(a->sin6_port);
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

TlsServer::TlsServer(Handler handler, Stats* stats, ConnectionLimits limits)
    : handler_(std::move(handler)), stats_(stats), limits_(limits) {}

TlsServer::~TlsServer() {
  // Only threads run() reported busy are left, and the process ends with
  // them; joining would wait on a handler.
  for (Connection& c : connections_)
    if (c.thread.joinable()) c.thread.detach();
  if (listen_fd_ >= 0) close(listen_fd_);
  SSL_CTX_free(ctx_);
}

bool TlsServer::start(const std::string& host, int port, const std::string& cert_file,
                      const std::string& key_file, bool legacy_dh, bool no_secure_renegotiation,
                      std::string* error) {
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1) {
    *error = "cannot set up TLS: " + openssl_error();
    return false;
  }
  if (SSL_CTX_use_certificate_chain_file(ctx_, cert_file.c_str()) != 1) {
    *error = "cannot load TLS certificate " + cert_file + ": " + openssl_error();
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(ctx_, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx_) != 1) {
    *error = "cannot load TLS key " + key_file + ": " + openssl_error();
    return false;
  }
  if (const char* failed = legacy_dh ? use_legacy_dh(ctx_) : nullptr) {
    *error = std::string(failed) + ": " + openssl_error();
    return false;
  }
  use_legacy_renegotiation_ = no_secure_renegotiation;
  if (no_secure_renegotiation && !legacy_renegotiation_.load(cert_file, key_file, error))
    return false;

  sockaddr_storage ss{};
  socklen_t len;
  const bool v6 = host.find(':') != std::string::npos;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a->sin_addr);
    len = sizeof *a;
  }
  listen_fd_ = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (listen_fd_ < 0 || setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 ||
      listen(listen_fd_, 128) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  url_ = "https://" + describe(ss);
  addr_ = ss;
  addr_len_ = len;
  listening_ = true;
  return true;
}

// A socket that stops listening (shutdown) but stays bound holds the port
// and answers connection attempts with a reset: "connection refused", as a
// host whose service is down. Linux unbinds a socket whose port it picked
// itself, so it is bound again to the port it had.
void TlsServer::set_listening(bool on) {
  if (on == listening_) return;
  if (on) {
    if (listen(listen_fd_, 128) != 0) {
      log_line("cannot listen again: %s", std::strerror(errno));
      return;
    }
    log_line("unreachable: all cleared, listening again");
  } else {
    shutdown(listen_fd_, SHUT_RD);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr_), addr_len_) != 0 && errno != EINVAL)
      log_line("cannot keep the port while unreachable: %s", std::strerror(errno));
    log_line("unreachable: all, refusing connections");
  }
  listening_ = on;
}

std::string TlsServer::url() const { return url_; }

void TlsServer::serve(Connection* c, std::string peer) {
  if (use_legacy_renegotiation_)
    legacy_renegotiation_.serve(c->fd, peer, limits_, handler_, stats_);
  else serve_connection(c->fd, peer, ctx_, limits_, handler_, stats_);
  std::lock_guard<std::mutex> lock(mu_);
  // Closed under the lock: a stop never shuts down the fd's next owner.
  close(c->fd);
  c->done = true;
  idle_.notify_all();
}

void TlsServer::reap_locked() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();  // the thread only has to return
    it = connections_.erase(it);
  }
}

size_t TlsServer::run(int stop_fd, const Outage& outage) {
  for (;;) {
    set_listening(!outage.all());
    // A socket that does not listen would poll as ready: leave it out then.
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {listening_ ? listen_fd_ : -1, POLLIN, 0}};
    // The outage switch is a file: looked at ten times a second.
    if (poll(fds, 2, 100) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (!(fds[1].revents & POLLIN)) continue;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    stats_->connection_accepted();
    std::lock_guard<std::mutex> lock(mu_);
    reap_locked();
    if (connections_.size() >= kMaxConnections) {
      log_line("%s: too many connections, closed", describe(ss).c_str());
      close(fd);
      continue;
    }
    Connection& c = connections_.emplace_back();
    c.fd = fd;
    c.thread = std::thread(&TlsServer::serve, this, &c, describe(ss));
  }
  close(listen_fd_);
  listen_fd_ = -1;
  return end_connections();
}

size_t TlsServer::end_connections() {
  std::unique_lock<std::mutex> lock(mu_);
  // Wakes each thread out of its read or write; each then closes its own fd.
  for (const Connection& c : connections_)
    if (!c.done) shutdown(c.fd, SHUT_RDWR);
  idle_.wait_for(lock, kStopGrace, [this] {
    for (const Connection& c : connections_)
      if (!c.done) return false;
    return true;
  });
  reap_locked();
  return connections_.size();
}

}  // namespace sbx
