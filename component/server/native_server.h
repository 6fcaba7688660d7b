// What the COM objects in front of the component's native objects share
// (component/*_server.h): each COM operation runs the native one, hands a
// native failure's text to the caller as COM error info, and lets no
// exception out.
#ifndef VANDREL_COMPONENT_SERVER_NATIVE_SERVER_H_
#define VANDREL_COMPONENT_SERVER_NATIVE_SERVER_H_

#include <memory>
#include <string>
#include <utility>

#include "platform/com_server.h"
#include "platform/com_text.h"

template <class Interface, class Native>
class NativeServer : public ComServerObject<Interface> {
 protected:
  NativeServer(REFIID iid, std::unique_ptr<Native> native)
      : ComServerObject<Interface>(iid), native_(std::move(native)) {}

  // `operation` calls native_ and returns its status.
  template <class Operation>
  HRESULT Call(Operation operation) {
    return this->Guarded([&] {
      HRESULT status = operation();
      if (SUCCEEDED(status)) return status;
      std::string text;
      native_->GetErrorInfo(&text);
      return this->Report(status, text);
    });
  }
  // `operation` calls native_ with a std::string* for the text it gives;
  // the text reaches the caller as a new BSTR in *out.
  template <class Operation>
  HRESULT Text(BSTR* out, Operation operation) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return Call([&] {
      std::string value;
      HRESULT status = operation(&value);
      if (SUCCEEDED(status)) *out = Utf8ToBstr(value);
      return status;
    });
  }

  std::unique_ptr<Native> native_;
};

#endif  // VANDREL_COMPONENT_SERVER_NATIVE_SERVER_H_
