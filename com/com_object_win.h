// ComObject under Windows: the component's native objects keep the text of
// their last failure and nothing else; reference counting, interface
// queries and COM error info belong to the COM object in front of each
// (component/*_server.h over com/com_server.h). Included through
// com/com_object.h.
#ifndef VANDREL_COM_COM_OBJECT_WIN_H_
#define VANDREL_COM_COM_OBJECT_WIN_H_

#include <string>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

template <class Native>
class ComObject : public Native {
 public:
  // The interface is the one of the COM object in front; it is taken so the
  // component's classes read the same in both builds.
  explicit ComObject(REFIID) {}

  HRESULT GetErrorInfo(std::string* text) override {
    if (text == nullptr) return E_POINTER;
    *text = error_info_;
    return S_OK;
  }

 protected:
  // Keeps the text for the caller and returns the failing status.
  HRESULT Fail(const std::string& text, HRESULT status = E_FAIL) {
    error_info_ = text;
    return status;
  }
  HRESULT Ok() {
    error_info_.clear();
    return S_OK;
  }

 private:
  std::string error_info_;
};

}  // namespace com

#endif  // VANDREL_COM_COM_OBJECT_WIN_H_
