// The operations of Cowsaa as the component's own C++ code implements them
// (see component/api/wsfev1_native.h for how they meet the COM interface).
#ifndef VANDREL_COMPONENT_API_WSAA_NATIVE_H_
#define VANDREL_COMPONENT_API_WSAA_NATIVE_H_

#include <string>

#include "platform/unknown.h"

class WsaaNative : public NativeUnknown {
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

#endif  // VANDREL_COMPONENT_API_WSAA_NATIVE_H_
