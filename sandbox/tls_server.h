// The listening socket and the connections it accepts, one thread each.
#ifndef VANDREL_SANDBOX_TLS_SERVER_H_
#define VANDREL_SANDBOX_TLS_SERVER_H_

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "sandbox/http.h"
#include "sandbox/legacy_renegotiation.h"
#include "sandbox/tls_connection.h"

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
  // connection: each is woken out of its read or write, and the thread that
  // serves it has half a second to finish. Returns how many are still busy
  // after that (a delay fault, a handler at work): the caller must then end
  // the process at once rather than tear down what they use. While `outage`
  // says all is down, nothing listens: connections are refused, and the
  // port stays held.
  size_t run(int stop_fd, const Outage& outage);

 private:
  struct Connection {
    int fd;
    bool done = false;  // its fd closed, its thread about to return
    std::thread thread;
  };

  void serve(Connection* c, std::string peer);
  // Joins the threads of connections that ended. Under mu_.
  void reap_locked();
  // Wakes every connection and waits a little for them; how many are left.
  size_t end_connections();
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
  // Kept by identity rather than by fd: a closed fd's number is soon
  // another connection's, and its thread must be the one waited for.
  std::list<Connection> connections_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_TLS_SERVER_H_
