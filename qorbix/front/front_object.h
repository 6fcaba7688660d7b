// What the registered library hands out: an object that costs nothing to
// create and makes the real one, in the engine, at its first operation.
// Interface queries and reference counts stay with the front, so a caller
// that only creates objects (the registration dialog, a vandrel command
// that never reaches the component) never loads the engine.
#ifndef QORBIX_FRONT_FRONT_OBJECT_H_
#define QORBIX_FRONT_FRONT_OBJECT_H_

#include <string>
#include <utility>

#include "com/com_object.h"
#include "qorbix/front/engine.h"

#include "qorbix/layer.h"

namespace qorbix {

template <class Interface>
class FrontObject : public ComObject<Interface> {
 public:
  FrontObject(const char* class_name, const char* iid)
      : ComObject<Interface>(iid), class_name_(class_name), iid_(iid) {}

  // Once the real object exists its text is the one that counts; before,
  // only a failed engine load can have left one here.
  HRESULT GetErrorInfo(std::string* text) override {
    if (real_ != nullptr) return real_->GetErrorInfo(text);
    return ComObject<Interface>::GetErrorInfo(text);
  }

 protected:
  ~FrontObject() override {
    if (real_ != nullptr) real_->Release();
  }

  // What an operation runs: Forward(&Interface::Op)(its arguments) calls
  // Op on the real object, made first when needed. When the engine cannot
  // give it, the operation fails with the reason as its text.
  template <class... Params>
  auto Forward(HRESULT (Interface::*operation)(Params...)) {
    return [this, operation](auto&&... args) -> HRESULT {
      if (real_ == nullptr) {
        std::string error;
        real_ = static_cast<Interface*>(CreateEngineObject(class_name_, iid_, &error));
        if (real_ == nullptr) return this->Fail(error);
      }
      return (real_->*operation)(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  const char* class_name_;
  const char* iid_;
  Interface* real_ = nullptr;
};

}  // namespace qorbix

#endif  // QORBIX_FRONT_FRONT_OBJECT_H_
