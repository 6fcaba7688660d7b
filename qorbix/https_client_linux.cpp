#include "qorbix/https_client.h"

#include "qorbix/curl_api.h"
#include "qorbix/transport_failure.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include <strings.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace qorbix {
namespace {

size_t Collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// Keeps the Date header's value; curl hands every header line here.
size_t CollectDate(char* data, size_t size, size_t n, void* user) {
  const std::string line(data, size * n);
  if (line.size() > 5 && strncasecmp(line.c_str(), "date:", 5) == 0) {
    size_t from = line.find_first_not_of(" \t", 5);
    size_t to = line.find_last_not_of(" \t\r\n");
    if (from != std::string::npos && to >= from)
      *static_cast<std::string*>(user) = line.substr(from, to - from + 1);
  }
  return size * n;
}

// Adds the certificates of QORBIX_CA_FILE to the store curl already filled
// from the system's bundle, so both are trusted together.
CURLcode AddExtraCas(CURL*, void* ssl_ctx, void*) {
  const char* file = std::getenv("QORBIX_CA_FILE");
  if (file == nullptr || *file == '\0') return CURLE_OK;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  BIO* bio = BIO_new_file(file, "r");
  if (bio == nullptr) {
    ERR_clear_error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  ERR_clear_error();
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Hands the body to curl once. Without a seek callback curl cannot rewind
// it, so it cannot silently send the request a second time on a new
// connection after the first one died.
struct BodyReader {
  const std::string* body;
  size_t sent;
};

size_t ReadBody(char* buffer, size_t size, size_t n, void* user) {
  BodyReader* r = static_cast<BodyReader*>(user);
  size_t left = r->body->size() - r->sent;
  size_t count = std::min(left, size * n);
  std::memcpy(buffer, r->body->data() + r->sent, count);
  r->sent += count;
  return count;
}

// Scheme, host and port: the key of a kept connection.
std::string Origin(const std::string& url) {
  size_t scheme = url.find("://");
  size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return url.substr(0, path);
}

// Servers close idle kept-alive connections after a few seconds; one that
// has been idle this long is not trusted with a request that must not be
// repeated.
constexpr std::chrono::seconds kIdleTrusted(2);

}  // namespace

std::string TlsCiphers() {
  const char* v = std::getenv("QORBIX_TLS_CIPHERS");
  return (v == nullptr || *v == '\0') ? "DEFAULT@SECLEVEL=1" : v;
}

struct HttpsClient::Connection {
  CURL* curl = nullptr;
  const CurlApi* api = nullptr;
  std::map<std::string, std::chrono::steady_clock::time_point> last_used;

  ~Connection() {
    if (curl != nullptr) api->easy_cleanup(curl);
  }

  // Loads libcurl and makes the handle once; false with `*error` set.
  bool Start(std::string* error) {
    if (curl != nullptr) return true;
    api = LoadCurl(error);
    if (api == nullptr) return false;
    curl = api->easy_init();
    if (curl == nullptr) *error = "no se pudo iniciar libcurl";
    return curl != nullptr;
  }
};

HttpsClient::HttpsClient() : connection_(new Connection) {}

HttpsClient::~HttpsClient() = default;

HttpReply HttpsClient::Perform(const std::string& url,
                               const std::string& soap_action,
                               const std::string& body, bool repeatable, bool get) {
  HttpReply reply;
  Connection& c = *connection_;
  if (!c.Start(&reply.error)) return reply;
  const CurlApi& api = *c.api;
  CURL* curl = c.curl;
  char error[CURL_ERROR_SIZE] = "";
  std::string action = "SOAPAction: \"" + soap_action + "\"";
  curl_slist* headers = nullptr;
  if (!get) {
    headers = api.slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = api.slist_append(headers, action.c_str());
    // No "Expect: 100-continue" round trip before each body.
    headers = api.slist_append(headers, "Expect:");
  }

  long timeout = RequestTimeoutSeconds();
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(curl, get ? CURLOPT_HTTPGET : CURLOPT_POST, 1L);
  BodyReader reader{&body, 0};
  if (get) {
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    api.easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
  } else if (repeatable) {
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    api.easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
  } else {
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    api.easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
    api.easy_setopt(curl, CURLOPT_READDATA, &reader);
  }
  if (!get)
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
  const std::string origin = Origin(url);
  auto now = std::chrono::steady_clock::now();
  auto last = c.last_used.find(origin);
  bool idle = last == c.last_used.end() || now - last->second > kIdleTrusted;
  api.easy_setopt(curl, CURLOPT_FRESH_CONNECT, (!repeatable && idle) ? 1L : 0L);
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectDate);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, &reply.date);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  api.easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  // AFIP's front ends offer DH groups that OpenSSL's default level refuses;
  // the cipher string changes only what is negotiated, never the checks
  // of the server's certificate and name below.
  const std::string ciphers = TlsCiphers();
  api.easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, ciphers.c_str());
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddExtraCas);

  CURLcode rc = api.easy_perform(curl);
  c.last_used[origin] = std::chrono::steady_clock::now();
  api.slist_free_all(headers);
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
  if (rc != CURLE_OK) {
    const char* ca_file = std::getenv("QORBIX_CA_FILE");
    std::string detail = error[0] != '\0' ? error : api.easy_strerror(rc);
    if (rc == CURLE_SSL_CACERT_BADFILE && ca_file != nullptr && *ca_file)
      detail = std::string("QORBIX_CA_FILE \"") + ca_file +
               "\" no se puede leer o no tiene certificados PEM";
    else if (rc == CURLE_SSL_CIPHER)
      detail = "QORBIX_TLS_CIPHERS \"" + ciphers +
               "\" no es una lista de cifrados de OpenSSL valida";
    reply.error = DescribeTransportFailure(rc, url, detail, timeout);
    return reply;
  }
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.delivered = true;
  return reply;
}

}  // namespace qorbix
