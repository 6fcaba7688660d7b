// The whole WSAA login, shared by Cowsfev1 and Cowsaa: find and check the
// certificate and key, reuse a kept ticket while it is good, else sign a
// fresh TRA, call LoginCms and keep the ticket it grants.
#ifndef QORBIX_WSAA_WSAA_LOGIN_H_
#define QORBIX_WSAA_WSAA_LOGIN_H_

#include <string>

#include "qorbix/credentials/credentials.h"
#include "qorbix/transport/https_client.h"
#include "qorbix/wsaa/ticket_cache.h"
#include "qorbix/wsaa/wsaa_messages.h"

namespace qorbix {

struct LoginOutcome {
  bool ok = false;
  std::string error;            // why not, for ErrorDescription
  std::string warning;          // worth telling although it worked
  CertificateInfo certificate;  // once the files could be read
  Ticket ticket;
  std::string cache_file;              // where the ticket is kept
  bool exchanged = false;              // LoginCms was called: the two documents hold it
  bool already_authenticated = false;  // WSAA: an earlier ticket is valid
  std::string request_xml;
  std::string response_xml;
};

LoginOutcome WsaaLogin(HttpsClient& http, const TicketCache& cache,
                       const std::string& certificate_file, const std::string& key_file,
                       const std::string& service, const std::string& url);

}  // namespace qorbix

#endif  // QORBIX_WSAA_WSAA_LOGIN_H_
