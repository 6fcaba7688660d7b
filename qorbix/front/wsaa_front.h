// Cowsaa as the registered library serves it: every operation goes to the
// engine's Cowsaa (qorbix/wsaa_object.h).
#ifndef QORBIX_FRONT_WSAA_FRONT_H_
#define QORBIX_FRONT_WSAA_FRONT_H_

#include <string>

#include "component/api/iwsaa.h"
#include "qorbix/front/front_object.h"

namespace qorbix {

class WsaaFront : public FrontObject<Iwsaa> {
 public:
  WsaaFront() : FrontObject<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa) {}

  HRESULT Login(const std::string& certificate_file,
                const std::string& key_file, const std::string& service,
                const std::string& auth_url, VARIANT_BOOL* ok) override {
    return Forward(&Iwsaa::Login, certificate_file, key_file, service,
                   auth_url, ok);
  }
  HRESULT Token(std::string* token) override {
    return Forward(&Iwsaa::Token, token);
  }
  HRESULT Sign(std::string* sign) override {
    return Forward(&Iwsaa::Sign, sign);
  }
  HRESULT ExpirationTime(std::string* when) override {
    return Forward(&Iwsaa::ExpirationTime, when);
  }
  HRESULT ErrorDescription(std::string* text) override {
    return Forward(&Iwsaa::ErrorDescription, text);
  }
};

}  // namespace qorbix

#endif  // QORBIX_FRONT_WSAA_FRONT_H_
