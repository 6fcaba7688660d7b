// QORBIX_CA_FILE on Windows: the server's certificate must chain up to
// exactly the CAs of that file (the sandbox's CA in tests and the demo),
// with the host name and the dates checked as usual. WinHTTP cannot be
// given a trust store, so it is told to let an unknown CA through and the
// chain is checked here, before any byte of the request body is sent.
#ifndef QORBIX_TRANSPORT_SERVER_TRUST_WIN_H_
#define QORBIX_TRANSPORT_SERVER_TRUST_WIN_H_

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace qorbix {

class ServerTrust {
 public:
  ServerTrust() = default;
  ~ServerTrust();
  ServerTrust(const ServerTrust&) = delete;
  ServerTrust& operator=(const ServerTrust&) = delete;

  // Reads the PEM certificates of `ca_file`; false when it cannot be read
  // or holds none.
  bool Load(const std::string& ca_file);

  // True when `server`, presented for `host`, chains to one of the loaded
  // CAs and passes the SSL policy; otherwise false with `*why` set.
  bool Verify(PCCERT_CONTEXT server, const std::wstring& host, std::string* why) const;

 private:
  HCERTSTORE roots_ = nullptr;
  HCERTCHAINENGINE engine_ = nullptr;
};

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_SERVER_TRUST_WIN_H_
