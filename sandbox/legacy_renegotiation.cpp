/*
 * Serves HTTPS on an accepted socket through GnuTLS, or, in a build without it, supplies stubs
 * whose load() fails with a reason. load() prepares the credentials and priorities that serve()
 * then only reads for each session, so it must succeed first. serve() does the handshake and wraps
 * the session in a GnutlsStream, through which serve_requests reads and writes. The socket is
 * non-blocking, and wait_ready is where GnuTLS calls wait, up to the deadline.
 */
#include "sandbox/legacy_renegotiation.h"

#ifdef SANDBOX_HAVE_GNUTLS

#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include "sandbox/log.h"
#include "sandbox/stats.h"
#include "sandbox/tls_connection.h"

namespace sbx {
namespace {

// TLS 1.2 only (1.3 has no renegotiation to be unsafe about), and no
// renegotiation_info in the ServerHello whatever the client offers.
const char kPriority[] = "NORMAL:-VERS-TLS1.3:%DISABLE_SAFE_RENEGOTIATION";

// After a GnuTLS call returned `ret`: waits until the socket is ready for
// what the session wants next. False on a real error or past the deadline.
bool wait_ready(gnutls_session_t s, int fd, int ret, Clock::time_point deadline) {
  // Only these two codes mean "call again"; whatever else reaches this point ends the operation.
  if (ret != GNUTLS_E_AGAIN && ret != GNUTLS_E_INTERRUPTED) return false;
  // The direction must be asked of the session: a handshake both reads and writes, so the call
  // that stopped does not tell which one it waits for.
  return wait_socket(fd, gnutls_record_get_direction(s) ? POLLOUT : POLLIN, deadline);
}

class GnutlsStream : public ByteStream {
 public:
  GnutlsStream(gnutls_session_t s, int fd) : s_(s), fd_(fd) {}

  ReadStatus fill(Clock::time_point deadline) override {
    // 16384 bytes is the most plaintext a TLS record carries, so one receive can take a whole
    // record.
    char chunk[16384];
    for (;;) {
      const ssize_t n = gnutls_record_recv(s_, chunk, sizeof chunk);
      if (n > 0) {
        buf.append(chunk, static_cast<size_t>(n));
        return ReadStatus::kOk;
      }
      // Zero is the peer's orderly end. wait_ready says false for an error and for a passed
      // deadline alike, so the clock decides which status to report.
      if (n == 0 || !wait_ready(s_, fd_, static_cast<int>(n), deadline))
        return Clock::now() >= deadline ? ReadStatus::kTimeout : ReadStatus::kClosed;
    }
  }

  bool write_all(const std::string& data, Clock::time_point deadline) override {
    size_t done = 0;
    while (done < data.size()) {
      // A send may take only part of the data. After "again", `done` is unchanged, so the call is
      // repeated with the same arguments, as GnuTLS requires.
      const ssize_t n = gnutls_record_send(s_, data.data() + done, data.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else if (!wait_ready(s_, fd_, static_cast<int>(n), deadline)) return false;
    }
    return true;
  }

 private:
  // Borrowed: serve() creates the session and frees it after the stream's last use.
  gnutls_session_t s_;
  int fd_;
};

bool handshake(gnutls_session_t s, int fd, Clock::time_point deadline) {
  for (;;) {
    // Each call resumes the handshake where the previous one stopped.
    const int r = gnutls_handshake(s);
    if (r == GNUTLS_E_SUCCESS) return true;
    if (!wait_ready(s, fd, r, deadline)) return false;
  }
}

}  // namespace

bool LegacyRenegotiationTls::available() { return true; }

// Each pointer is tested because load() may have stopped between the two.
LegacyRenegotiationTls::~LegacyRenegotiationTls() {
  if (priority_) gnutls_priority_deinit(static_cast<gnutls_priority_t>(priority_));
  if (credentials_)
    gnutls_certificate_free_credentials(
        static_cast<gnutls_certificate_credentials_t>(credentials_));
}

bool LegacyRenegotiationTls::load(const std::string& cert_file, const std::string& key_file,
                                  std::string* error) {
  gnutls_certificate_credentials_t cred;
  gnutls_priority_t prio;
  if (gnutls_certificate_allocate_credentials(&cred) != GNUTLS_E_SUCCESS) {
    *error = "cannot set up GnuTLS";
    return false;
  }
  // Stored before the files are read, so the destructor frees it even when loading them fails.
  credentials_ = cred;
  int r = gnutls_certificate_set_x509_key_file(cred, cert_file.c_str(), key_file.c_str(),
                                               GNUTLS_X509_FMT_PEM);
  if (r < 0) {
    *error = "GnuTLS cannot load " + cert_file + " and " + key_file + ": " + gnutls_strerror(r);
    return false;
  }
  r = gnutls_priority_init(&prio, kPriority, nullptr);
  if (r < 0) {
    *error = std::string("GnuTLS refuses its priorities: ") + gnutls_strerror(r);
    return false;
  }
  priority_ = prio;
  return true;
}

void LegacyRenegotiationTls::serve(int fd, const std::string& peer, const ConnectionLimits& limits,
                                   const Handler& handler, Stats* stats) const {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Without O_NONBLOCK a GnuTLS call could block inside the socket, where the deadline has no
  // effect.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  gnutls_session_t s = nullptr;
  // The chain stops at the first failure; if gnutls_init is the one that fails, `s` stays null,
  // hence the test before gnutls_deinit.
  const bool ready =
      gnutls_init(&s, GNUTLS_SERVER | GNUTLS_NONBLOCK) == GNUTLS_E_SUCCESS &&
      gnutls_priority_set(s, static_cast<gnutls_priority_t>(priority_)) == GNUTLS_E_SUCCESS &&
      gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, credentials_) == GNUTLS_E_SUCCESS;
  if (ready) gnutls_transport_set_int(s, fd);
  if (ready && handshake(s, fd, after(limits.read_timeout_s))) {
    stats->tls_handshake(true);
    GnutlsStream stream(s, fd);
    // True takes the path without gnutls_bye, since a close_notify would turn the abrupt end into
    // an orderly one.
    if (serve_requests(stream, peer, limits, handler)) reset_on_close(fd);
    else gnutls_bye(s, GNUTLS_SHUT_WR);  // close_notify, without waiting for the peer's
  } else {
    // Reached when the session setup fails as well, so the count and the log line cover both
    // cases.
    stats->tls_handshake(false);
    log_line("%s: TLS handshake failed or timed out", peer.c_str());
  }
  if (s) gnutls_deinit(s);
}

}  // namespace sbx

#else  // !SANDBOX_HAVE_GNUTLS

namespace sbx {

bool LegacyRenegotiationTls::available() { return false; }
// Nothing to free: the load() of this build never sets either pointer.
LegacyRenegotiationTls::~LegacyRenegotiationTls() = default;

bool LegacyRenegotiationTls::load(const std::string&, const std::string&, std::string* error) {
  *error =
      "--no-secure-renegotiation needs GnuTLS: this build has none "
      "(install libgnutls28-dev and build again)";
  return false;
}

void LegacyRenegotiationTls::serve(int, const std::string&, const ConnectionLimits&, const Handler&,
                                   Stats*) const {}

}  // namespace sbx

#endif
