/*
 * Runs a WSAA login for a COM caller and keeps the resulting ticket and error text for the
 * getters. Before the first Login the getters give empty strings.
 */
#include "qorbix/wsaa/wsaa_object.h"

#include <exception>

#include "qorbix/wsaa/wsaa_login.h"

namespace qorbix {

HRESULT WsaaObject::Login(const std::string& certificate_file, const std::string& key_file,
                          const std::string& service, const std::string& auth_url,
                          VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    LoginOutcome out = WsaaLogin(http_, cache_, certificate_file, key_file, service, auth_url);
    // A failed login brings an empty ticket, so an earlier one does not linger beside the new
    // error.
    ticket_ = out.ticket;
    error_text_ = out.error;
    *ok = out.ok ? VARIANT_TRUE : VARIANT_FALSE;
    // A refused login also ends here: `ok` and ErrorDescription tell it, while Fail is for
    // exceptions.
    return Ok();
  } catch (const std::exception& e) {
    error_text_ = e.what();
    return Fail(error_text_);
  }
}

HRESULT WsaaObject::Give(const std::string& value, std::string* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return Ok();
}

HRESULT WsaaObject::Token(std::string* token) { return Give(ticket_.token, token); }

HRESULT WsaaObject::Sign(std::string* sign) { return Give(ticket_.sign, sign); }

HRESULT WsaaObject::ExpirationTime(std::string* when) { return Give(ticket_.expiration, when); }

HRESULT WsaaObject::ErrorDescription(std::string* text) { return Give(error_text_, text); }

}  // namespace qorbix
