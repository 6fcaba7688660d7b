// The authentication interface of the invoicing component (class Cowsaa):
// logs in to WSAA and hands out the access ticket.
#ifndef VANDREL_COMPONENT_IWSAA_H_
#define VANDREL_COMPONENT_IWSAA_H_

#include "platform/unknown.h"

constexpr const char* CLSID_Cowsaa = "Cowsaa";
constexpr const char* IID_Iwsaa = "Iwsaa";

class Iwsaa : public IUnknown {
 public:
  virtual HRESULT Login(const std::string& certificate_file,
                        const std::string& key_file,
                        const std::string& service,
                        const std::string& auth_url, VARIANT_BOOL* ok) = 0;
  virtual HRESULT Token(std::string* token) = 0;
  virtual HRESULT Sign(std::string* sign) = 0;
  virtual HRESULT ExpirationTime(std::string* when) = 0;
  virtual HRESULT ErrorDescription(std::string* text) = 0;
};

#endif  // VANDREL_COMPONENT_IWSAA_H_
