#include "qorbix/transport/https_client.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <map>

#include "qorbix/transport/connection_policy.h"
#include "qorbix/transport/server_trust_win.h"
#include "qorbix/transport/transport_failure.h"
#include "qorbix/text_win.h"

namespace qorbix {
namespace {

using Clock = std::chrono::steady_clock;

struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query
};

bool Crack(const std::string& url, Target* t, std::string* why) {
  const std::wstring wide = Wide(url);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    *why = "la direccion no es un URL valido";
    return false;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTPS) {
    *why = "solo se admiten direcciones https://";
    return false;
  }
  t->host.assign(parts.lpszHostName, parts.dwHostNameLength);
  t->port = parts.nPort;
  t->path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  t->path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (t->path.empty()) t->path = L"/";
  return true;
}

std::string Detail(DWORD error) {
  std::string text = SystemMessage(error, L"winhttp.dll");
  return "WinHTTP " + std::to_string(error) + (text.empty() ? "" : ": " + text);
}

// Closes a WinHTTP handle when it goes out of scope.
struct Handle {
  HINTERNET h = nullptr;
  ~Handle() { Reset(); }
  void Reset() {
    if (h != nullptr) WinHttpCloseHandle(h);
    h = nullptr;
  }
};

// QORBIX_TIMEOUT bounds the whole exchange: every blocking step gets what
// is left of it.
class Deadline {
 public:
  explicit Deadline(long seconds) : end_(Clock::now() + std::chrono::seconds(seconds)) {}
  // False when the time is up.
  bool Apply(HINTERNET request) const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0) return false;
    DWORD ms = left > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(left);
    // The wait for the answer's headers has a limit of its own.
    return WinHttpSetTimeouts(request, ms, ms, ms, ms) &&
           WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
  }

 private:
  Clock::time_point end_;
};

}  // namespace

// One session and one connect handle per server, so WinHTTP keeps one
// TLS connection to it for the object's life.
struct HttpsClient::Connection {
  struct Server {
    Handle session;
    Handle connect;
  };
  std::map<std::wstring, Server> servers;  // by "host:port"
  ConnectionPolicy policy;                 // by "host:port" in UTF-8

  // The server's handles; new ones (so a new connection) when `fresh`.
  Server* Open(const Target& t, bool fresh, DWORD* error) {
    Server& s = servers[t.host + L":" + std::to_wstring(t.port)];
    if (fresh) {
      s.connect.Reset();
      s.session.Reset();
    }
    if (s.connect.h != nullptr) return &s;
    s.session.h = WinHttpOpen(L"qorbix", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    if (s.session.h != nullptr)
      s.connect.h = WinHttpConnect(s.session.h, t.host.c_str(), t.port, 0);
    if (s.connect.h == nullptr) {
      *error = GetLastError();
      s.session.Reset();
      return nullptr;
    }
    return &s;
  }
};

HttpsClient::HttpsClient(const Config& config) : config_(config), connection_(new Connection) {}

HttpsClient::~HttpsClient() = default;

namespace {

// What one request needs besides the server's handles.
struct Exchange {
  const std::string& url;
  const Target& target;
  const ServerTrust* trust;  // null: the Windows store decides
  const std::string& soap_action;
  const std::string& body;
  bool get;  // a GET, without headers of its own and without a body
  long timeout;
  HttpReply* reply;

  // Fails the reply with WinHTTP's error; always false.
  bool Fail(DWORD error) const {
    reply->error = DescribeTransportFailure(static_cast<int>(error), url, Detail(error), timeout);
    return false;
  }
};

bool SetOption(HINTERNET h, DWORD option, DWORD value) {
  return WinHttpSetOption(h, option, &value, sizeof value) != FALSE;
}

// Headers first, the body's length announced; the body only once the
// server is known to be the right one, so a rogue server gets none of it.
// Handing WinHTTP the body apart from the request also means it cannot
// send it again on a new connection by itself.
bool Send(const Exchange& x, HINTERNET request, const Deadline& deadline) {
  std::wstring headers =
      L"Content-Type: text/xml; charset=utf-8\r\nSOAPAction: \"" + Wide(x.soap_action) + L"\"\r\n";
  if (!deadline.Apply(request)) return x.Fail(ERROR_WINHTTP_TIMEOUT);
  if (!WinHttpSendRequest(request, x.get ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          x.get ? 0 : static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0,
                          static_cast<DWORD>(x.body.size()), 0))
    return x.Fail(GetLastError());
  if (x.trust != nullptr) {
    PCCERT_CONTEXT server = nullptr;
    DWORD size = sizeof server;
    std::string why = "el servidor no presento certificado";
    bool trusted =
        WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) &&
        x.trust->Verify(server, x.target.host, &why);
    if (server != nullptr) CertFreeCertificateContext(server);
    if (!trusted) {
      x.reply->error =
          DescribeTransportFailure(ERROR_WINHTTP_SECURE_INVALID_CA, x.url, why, x.timeout);
      return false;
    }
  }
  size_t sent = 0;
  while (sent < x.body.size()) {
    DWORD n = 0;
    if (!deadline.Apply(request)) return x.Fail(ERROR_WINHTTP_TIMEOUT);
    if (!WinHttpWriteData(request, x.body.data() + sent, static_cast<DWORD>(x.body.size() - sent),
                          &n))
      return x.Fail(GetLastError());
    sent += n;
  }
  return true;
}

bool Receive(const Exchange& x, HINTERNET request, const Deadline& deadline) {
  if (!deadline.Apply(request)) return x.Fail(ERROR_WINHTTP_TIMEOUT);
  // ERROR_WINHTTP_RESEND_REQUEST lands here too: sending again is the
  // caller's decision, never the transport's.
  if (!WinHttpReceiveResponse(request, nullptr)) return x.Fail(GetLastError());
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  x.reply->status = static_cast<long>(status);
  wchar_t date[64];
  DWORD date_size = sizeof date;
  if (WinHttpQueryHeaders(request, WINHTTP_QUERY_DATE, WINHTTP_HEADER_NAME_BY_INDEX, date,
                          &date_size, WINHTTP_NO_HEADER_INDEX))
    x.reply->date = Utf8(std::wstring(date, date_size / sizeof(wchar_t)));
  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!deadline.Apply(request)) return x.Fail(ERROR_WINHTTP_TIMEOUT);
    if (!WinHttpReadData(request, buffer, sizeof buffer, &n)) return x.Fail(GetLastError());
    if (n == 0) return true;
    x.reply->body.append(buffer, n);
  }
}

}  // namespace

namespace {

// The configuration's CA file, when it names one; false with the reply's
// error naming the file when it cannot be used.
bool LoadTrust(const Config& config, const std::string& url, ServerTrust* trust, HttpReply* reply) {
  if (config.ca_file.empty() || trust->Load(config.ca_file)) return true;
  reply->error = DescribeFailure(
      TransportFailure::kTls,
      "no se pudieron leer los certificados de confianza; revise "
      "QORBIX_CA_FILE.",
      url, "QORBIX_CA_FILE \"" + config.ca_file + "\" no se puede leer o no tiene certificados PEM",
      config.timeout_seconds);
  return false;
}

// A POST (or a GET) on the server's connection: no redirects followed, no cookies
// kept, as on Linux. With a CA file of our own, only an unknown CA is let
// through, and only to be checked against that file before the body goes
// out (Send); name and dates stay checked.
HINTERNET OpenRequest(HINTERNET connect, const Target& target, bool own_ca, bool get) {
  HINTERNET request =
      WinHttpOpenRequest(connect, get ? L"GET" : L"POST", target.path.c_str(), nullptr,
                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (request == nullptr) return nullptr;
  SetOption(request, WINHTTP_OPTION_DISABLE_FEATURE,
            WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES);
  if (own_ca) SetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, SECURITY_FLAG_IGNORE_UNKNOWN_CA);
  return request;
}

}  // namespace

HttpReply HttpsClient::Perform(const std::string& url, const std::string& soap_action,
                               const std::string& body, bool repeatable, bool get) {
  HttpReply reply;
  const long timeout = config_.timeout_seconds;
  Target target;
  std::string why;
  if (!Crack(url, &target, &why)) {
    reply.error = DescribeFailure(TransportFailure::kCut, "", url, why, timeout);
    return reply;
  }
  ServerTrust trust;
  if (!LoadTrust(config_, url, &trust, &reply)) return reply;
  const bool own_ca = !config_.ca_file.empty();
  const Deadline deadline(timeout);
  const std::string server_key = Utf8(target.host + L":" + std::to_wstring(target.port));
  const Exchange x{url, target, own_ca ? &trust : nullptr, soap_action, body, get, timeout, &reply};
  DWORD error = 0;
  Connection::Server* server = connection_->Open(
      target, connection_->policy.NeedsFreshConnection(server_key, repeatable), &error);
  if (server == nullptr) {
    x.Fail(error);
    return reply;
  }
  Handle request;
  request.h = OpenRequest(server->connect.h, target, own_ca, get);
  if (request.h == nullptr) {
    x.Fail(GetLastError());
    return reply;
  }
  reply.delivered = Send(x, request.h, deadline) && Receive(x, request.h, deadline);
  connection_->policy.Used(server_key);
  return reply;
}

}  // namespace qorbix
