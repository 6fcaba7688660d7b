// The COM object a server hands out for Cowsaa under real COM (see
// component/server/wsfev1_server.h).
#ifndef VANDREL_COMPONENT_SERVER_WSAA_SERVER_H_
#define VANDREL_COMPONENT_SERVER_WSAA_SERVER_H_

#include <memory>
#include <string>
#include <utility>

#include "component/api/iwsaa.h"
#include "component/server/native_server.h"

class WsaaServer : public NativeServer<Iwsaa, WsaaNative> {
 public:
  explicit WsaaServer(std::unique_ptr<WsaaNative> native)
      : NativeServer(IID_Iwsaa, std::move(native)) {}

  HRESULT STDMETHODCALLTYPE Login(BSTR certificate_file, BSTR key_file,
                                  BSTR service, BSTR auth_url,
                                  VARIANT_BOOL* ok) override {
    return Call([&] {
      return native_->Login(BstrToUtf8(certificate_file), BstrToUtf8(key_file),
                            BstrToUtf8(service), BstrToUtf8(auth_url), ok);
    });
  }
  HRESULT STDMETHODCALLTYPE Token(BSTR* token) override {
    return Text(token, [&](std::string* v) { return native_->Token(v); });
  }
  HRESULT STDMETHODCALLTYPE Sign(BSTR* sign) override {
    return Text(sign, [&](std::string* v) { return native_->Sign(v); });
  }
  HRESULT STDMETHODCALLTYPE ExpirationTime(BSTR* when) override {
    return Text(when, [&](std::string* v) { return native_->ExpirationTime(v); });
  }
  HRESULT STDMETHODCALLTYPE ErrorDescription(BSTR* text) override {
    return Text(text, [&](std::string* v) { return native_->ErrorDescription(v); });
  }
};

#endif  // VANDREL_COMPONENT_SERVER_WSAA_SERVER_H_
