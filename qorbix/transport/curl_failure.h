// What the caller is told when a libcurl request failed: the kind of
// failure, the host and what to check, with the configured setting named
// where it is the cause. Linux only.
#ifndef QORBIX_TRANSPORT_CURL_FAILURE_H_
#define QORBIX_TRANSPORT_CURL_FAILURE_H_

#include <string>

#include <curl/curl.h>

#include "qorbix/config.h"

namespace qorbix {

std::string CurlFailureText(CURLcode rc, const std::string& curl_text, const std::string& url,
                            const Config& config);

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_CURL_FAILURE_H_
