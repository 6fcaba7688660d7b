/*
 * Sets up one request on a libcurl handle that outlives it, and collects the answer through
 * callbacks. After construction, SetSoapCall or SetGet says what to send and SetTransport how;
 * both come before Perform, and Status and ErrorText read what it left. Options stay on the handle
 * from one request to the next, so the setters also write the values that switch off what an
 * earlier request of another kind had set.
 */
#include "qorbix/transport/curl_request.h"

#include <algorithm>
#include <cstring>

#include <strings.h>
#include <sys/stat.h>

#include "qorbix/transport/tls_context.h"

namespace qorbix {
namespace {

// Any count other than size * n would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

bool IsFolder(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the Date header's value; curl hands every header line here.
size_t CollectDate(char* data, size_t size, size_t n, void* user) {
  // curl's line has no terminator, so it is copied before the C string compare.
  const std::string line(data, size * n);
  if (line.size() > 5 && strncasecmp(line.c_str(), "date:", 5) == 0) {
    size_t from = line.find_first_not_of(" \t", 5);
    size_t to = line.find_last_not_of(" \t\r\n");
    // A bare "Date:" with its line end gives from 5 and to 4, so the caller's string keeps what it
    // had.
    if (from != std::string::npos && to >= from)
      *static_cast<std::string*>(user) = line.substr(from, to - from + 1);
  }
  return size * n;
}

}  // namespace

// Parsing the whole system bundle costs tens of milliseconds a run; the
// hashed folder holds the same certificates and OpenSSL reads from it
// only those a chain needs. A libcurl built without a folder keeps its
// bundle.
void CurlRequest::UseCaFolder() {
  char* folder = nullptr;
  // A libcurl that does not know this query returns an error, and then the bundle stays.
  if (api_.easy_getinfo(curl_, CURLINFO_CAPATH, &folder) != CURLE_OK || !IsFolder(folder)) return;
  api_.easy_setopt(curl_, CURLOPT_CAINFO, nullptr);
}

CurlRequest::CurlRequest(const CurlApi& api, CURL* curl, std::string* answer, std::string* date)
    : api_(api), curl_(curl) {
  api_.easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
  api_.easy_setopt(curl_, CURLOPT_WRITEDATA, answer);
  api_.easy_setopt(curl_, CURLOPT_HEADERFUNCTION, CollectDate);
  api_.easy_setopt(curl_, CURLOPT_HEADERDATA, date);
  api_.easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
}

CurlRequest::~CurlRequest() {
  api_.slist_free_all(headers_);
  api_.easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  api_.easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  api_.easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
  api_.easy_setopt(curl_, CURLOPT_HEADERDATA, nullptr);
}

size_t CurlRequest::ReadBody(char* buffer, size_t size, size_t n, void* user) {
  BodyReader* r = static_cast<BodyReader*>(user);
  // Hands out what is left, at most one buffer at a time: 100000 bytes with a 65536 buffer go as
  // 65536, then 34464. A further call returns 0, which means the end of the body.
  size_t count = std::min(r->body->size() - r->sent, size * n);
  std::memcpy(buffer, r->body->data() + r->sent, count);
  r->sent += count;
  return count;
}

void CurlRequest::SetSoapCall(const std::string& url, const std::string& soap_action,
                              const std::string& body, bool repeatable) {
  const std::string action = "SOAPAction: \"" + soap_action + "\"";
  headers_ = api_.slist_append(headers_, "Content-Type: text/xml; charset=utf-8");
  headers_ = api_.slist_append(headers_, action.c_str());
  // No "Expect: 100-continue" round trip before each body.
  headers_ = api_.slist_append(headers_, "Expect:");
  api_.easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
  api_.easy_setopt(curl_, CURLOPT_URL, url.c_str());
  api_.easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "https");
  api_.easy_setopt(curl_, CURLOPT_POST, 1L);
  reader_ = BodyReader{&body, 0};
  if (repeatable) {
    // curl keeps this pointer without copying, so body must live until Perform returns; from it
    // curl can start the body again if a connection dies.
    api_.easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    api_.easy_setopt(curl_, CURLOPT_READFUNCTION, nullptr);
  } else {
    // A pointer left by an earlier call would be sent in place of what ReadBody gives.
    api_.easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
    api_.easy_setopt(curl_, CURLOPT_READFUNCTION, ReadBody);
    api_.easy_setopt(curl_, CURLOPT_READDATA, &reader_);
  }
  // Without a size, curl would measure POSTFIELDS up to its terminator and would not know the
  // length of a body that comes from the callback.
  api_.easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
}

void CurlRequest::SetGet(const std::string& url) {
  api_.easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  api_.easy_setopt(curl_, CURLOPT_URL, url.c_str());
  api_.easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "https");
  api_.easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
  api_.easy_setopt(curl_, CURLOPT_READFUNCTION, nullptr);
  // Set last, because setting POSTFIELDS, even to null, turns the handle to POST.
  api_.easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
}

void CurlRequest::SetTransport(const Config& config, bool fresh) {
  // Written both ways, since a 1 from an earlier request would otherwise stay on the handle.
  api_.easy_setopt(curl_, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
  // Keeps curl from using signals, which belong to the whole host process.
  api_.easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  api_.easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
  api_.easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, config.timeout_seconds);
  // This limit covers the connect phase too, so a request gets timeout_seconds in all, not twice
  // that.
  api_.easy_setopt(curl_, CURLOPT_TIMEOUT, config.timeout_seconds);
  // AFIP's front ends offer DH groups that OpenSSL's default level refuses;
  // the cipher string changes only what is negotiated, never the checks
  // of the server's certificate and name below.
  api_.easy_setopt(curl_, CURLOPT_SSL_CIPHER_LIST, config.tls_ciphers.c_str());
  api_.easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 asks that the certificate match the host name.
  api_.easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  UseCaFolder();
  api_.easy_setopt(curl_, CURLOPT_SSL_CTX_FUNCTION, PrepareTlsContext);
  // Held as a pointer, so config must outlive Perform.
  api_.easy_setopt(curl_, CURLOPT_SSL_CTX_DATA, &config.ca_file);
}

CURLcode CurlRequest::Perform() { return api_.easy_perform(curl_); }

long CurlRequest::Status() const {
  // Stays 0 when no response came.
  long status = 0;
  api_.easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::string CurlRequest::ErrorText(CURLcode rc) const {
  // error_ starts empty and curl need not fill it for each failure, hence the general text for rc.
  return error_[0] != '\0' ? error_ : api_.easy_strerror(rc);
}

}  // namespace qorbix
