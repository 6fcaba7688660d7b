// The listening socket and the connections it accepts, one thread each.
#pragma once

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "http.h"
#include "legacy_renegotiation.h"
#include "tls_connection.h"

namespace sbx {

class Outage;
class Stats;

class TlsServer {
 public:
  TlsServer(Handler handler, Stats* stats, ConnectionLimits limits);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  // Loads the certificate and key, binds and listens. `legacy_dh` serves
  // only what AFIP's front ends offer (legacy_dh.h); `no_secure_renegotiation`
  // serves TLS without RFC 5746 (legacy_renegotiation.h).
  bool start(const std::string& host, int port, const std::string& cert_file,
             const std::string& key_file, bool legacy_dh, bool no_secure_renegotiation,
             std::string* error);

  // "https://127.0.0.1:43123", valid after start().
  std::string url() const;

  // Accepts until `stop_fd` becomes readable, then ends every open
  // connection and waits a little for their threads. False when some are
  // still busy (a long delay fault): the caller must not tear down what
  // they use. While `outage` says all is down, nothing listens: connections
  // are refused, and the port stays held.
  bool run(int stop_fd, const Outage& outage);

 private:
  void serve(int fd, std::string peer);
  // Stops or resumes listening, keeping the port bound.
  void set_listening(bool on);

  Handler handler_;
  Stats* stats_;
  ConnectionLimits limits_;
  SSL_CTX* ctx_ = nullptr;
  LegacyRenegotiationTls legacy_renegotiation_;
  bool use_legacy_renegotiation_ = false;
  int listen_fd_ = -1;
  bool listening_ = false;
  sockaddr_storage addr_{};  // where listen_fd_ is bound
  socklen_t addr_len_ = 0;
  std::string url_;

  std::mutex mu_;
  std::condition_variable idle_;
  std::set<int> open_;  // fds of connections being served
};

}  // namespace sbx
