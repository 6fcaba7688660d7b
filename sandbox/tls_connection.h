// One accepted TCP connection: the TLS handshake, then HTTP/1.1 requests
// read under a deadline and a size limit, each answered by the handler.
#ifndef VANDREL_SANDBOX_TLS_CONNECTION_H_
#define VANDREL_SANDBOX_TLS_CONNECTION_H_

#include <openssl/ssl.h>

#include <string>

#include "sandbox/http.h"
#include "sandbox/http_reader.h"

namespace sbx {

class Stats;

// Serves requests from `s` until the connection ends; true when it must
// end with a reset rather than an orderly close.
bool serve_requests(ByteStream& s, const std::string& peer, const ConnectionLimits& limits,
                    const Handler& handler);

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT). False on an
// error or once `deadline` has passed.
bool wait_socket(int fd, short events, Clock::time_point deadline);

// Makes the coming close() of `fd` send a TCP reset.
void reset_on_close(int fd);

// Serves `fd` until the peer leaves, a limit is hit or the handler asks to
// close. The caller closes `fd`.
void serve_connection(int fd, const std::string& peer, SSL_CTX* ctx, const ConnectionLimits& limits,
                      const Handler& handler, Stats* stats);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_TLS_CONNECTION_H_
