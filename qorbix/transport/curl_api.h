// libcurl, loaded at the first HTTPS request rather than with the
// component. Linking it would make every process that creates the component
// load and relocate libcurl and the thirty-odd libraries it pulls in (LDAP,
// Kerberos, SSH, ...), which costs more than the rest of a start, even for
// commands that never go to the network.
//
// <curl/curl.h> is used for types and constants only; every call goes
// through the table below.
#ifndef QORBIX_TRANSPORT_CURL_API_H_
#define QORBIX_TRANSPORT_CURL_API_H_

#include <string>

#include <curl/curl.h>

namespace qorbix {

struct CurlApi {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The library loaded, its functions resolved and curl_global_init run, all
// once per process whichever thread asks first. Returns nullptr with
// `*error` naming the library when any of that failed; the answer does not
// change for the life of the process. The library is never unloaded: it
// keeps process-wide state.
//
// `library` names the file ("libcurl.so.4" unless configured otherwise);
// the first call's name holds for the process.
const CurlApi* LoadCurl(const std::string& library, std::string* error);

}  // namespace qorbix

#endif  // QORBIX_TRANSPORT_CURL_API_H_
