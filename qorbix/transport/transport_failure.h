// Why a request got no answer, said so that a shop can act on it: which
// host, and whether the name, the connection, the secure (TLS) handshake
// or the time limit failed. The transport's own text stays at the end.
#ifndef QORBIX_TRANSPORT_TRANSPORT_FAILURE_H_
#define QORBIX_TRANSPORT_TRANSPORT_FAILURE_H_

#include <string>

namespace qorbix {

enum class TransportFailure { kNameResolution, kConnection, kTimeout, kTls, kCut };

// The text for a failure of this kind; `tls_advice` says what to check
// after a TLS failure, `detail` is the transport's own text.
std::string DescribeFailure(TransportFailure kind, const std::string& tls_advice,
                            const std::string& url, const std::string& detail,
                            long timeout_seconds);

// `code` is the failed request's error in the transport's terms: a
// CURLcode on Linux, a WinHTTP error on Windows; `detail` its text.
std::string DescribeTransportFailure(int code, const std::string& url, const std::string& detail,
                                     long timeout_seconds);

// "host:port" of an URL, as the user configured it.
std::string HostOf(const std::string& url);

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_TRANSPORT_FAILURE_H_
