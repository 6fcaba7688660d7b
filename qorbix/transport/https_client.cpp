/*
 * Both public requests funnel into the platform's own Perform; a GET passes an empty SOAP action
 * and body and counts as repeatable.
 */
#include "qorbix/transport/https_client.h"

namespace qorbix {

HttpReply HttpsClient::PostSoap(const std::string& url, const std::string& soap_action,
                                const std::string& body, bool repeatable) {
  return Perform(url, soap_action, body, repeatable, false);
}

HttpReply HttpsClient::Get(const std::string& url) { return Perform(url, "", "", true, true); }

}  // namespace qorbix
