// Why a request got no answer, said so that a shop can act on it: which
// host, and whether the name, the connection, the secure (TLS) handshake
// or the time limit failed. libcurl's own text stays at the end.
#ifndef QORBIX_TRANSPORT_FAILURE_H_
#define QORBIX_TRANSPORT_FAILURE_H_

#include <string>

namespace qorbix {

// `curl_code` is the CURLcode of the failed transfer, `detail` libcurl's
// text for it.
std::string DescribeTransportFailure(int curl_code, const std::string& url,
                                     const std::string& detail,
                                     long timeout_seconds);

// "host:port" of an URL, as the user configured it.
std::string HostOf(const std::string& url);

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_FAILURE_H_
