/*
 * Looks up request headers and names status codes. Names are matched exactly, so callers pass them
 * in lowercase, and the first of several equal names wins. A status without a case yields
 * "Unknown".
 */
#include "sandbox/http.h"

namespace sbx {

const std::string* HttpRequest::header(const std::string& lowercase_name) const {
  // The pointer returned aims into `headers`, so it lasts only while that vector is unchanged.
  for (const auto& h : headers)
    if (h.first == lowercase_name) return &h.second;
  return nullptr;
}

const char* status_text(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace sbx
