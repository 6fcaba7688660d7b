// What the COM objects in front of the component's native objects share
// (component/server/*_server.h): each COM operation runs the native one of
// the same name, converts BSTR and LONG to the native types and back,
// hands a native failure's text to the caller as COM error info, and lets
// no exception out.
#ifndef VANDREL_COMPONENT_SERVER_NATIVE_SERVER_H_
#define VANDREL_COMPONENT_SERVER_NATIVE_SERVER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "com/com_dispatch.h"
#include "com/com_server.h"
#include "com/com_text.h"
#include "component/server/layer.h"

namespace component {

// One COM argument as the native operation takes it. Finish runs after the
// native operation, with its status, to hand an out-parameter back.
// Integers, numbers and flags pass as they are.
template <class T>
class NativeArg {
 public:
  explicit NativeArg(T value) : value_(value) {}
  T Get() { return value_; }
  void Finish(HRESULT) {}

 private:
  T value_;
};

template <>
class NativeArg<BSTR> {
 public:
  explicit NativeArg(BSTR text) : text_(BstrToUtf8(text)) {}
  const std::string& Get() { return text_; }
  void Finish(HRESULT) {}

 private:
  std::string text_;
};

// A text handed back: a new BSTR, only when the operation succeeded.
template <>
class NativeArg<BSTR*> {
 public:
  explicit NativeArg(BSTR* out) : out_(out) {}
  std::string* Get() { return &text_; }
  void Finish(HRESULT status) {
    if (SUCCEEDED(status)) *out_ = Utf8ToBstr(text_);
  }

 private:
  BSTR* out_;
  std::string text_;
};

// An integer handed back, whatever the status (0 when the native operation
// left it).
template <>
class NativeArg<LONG*> {
 public:
  explicit NativeArg(LONG* out) : out_(out) {}
  int32_t* Get() { return &value_; }
  void Finish(HRESULT) { *out_ = value_; }

 private:
  LONG* out_;
  int32_t value_ = 0;
};

// The out-parameters the server fills itself must be there; a text's is
// cleared first, so a failure never leaves the caller an old pointer.
template <class T>
bool MissingOut(T) {
  return false;
}
inline bool MissingOut(BSTR* out) { return out == nullptr; }
inline bool MissingOut(LONG* out) { return out == nullptr; }
template <class T>
void ClearOut(T) {}
inline void ClearOut(BSTR* out) { *out = nullptr; }

// The object serves Interface, early bound, and Dual (with IDispatch) to
// late-bound callers: the operations the derived server defines once
// implement both, as they share their names and parameters. Interface's
// layout stays what early-bound callers were built against.
template <class Interface, class Dual, class Native>
class NativeServer : public ComServerObject<Interface>, public DispatchOf<Dual> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return ComServerObject<Interface>::QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ComServerObject<Interface>::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ComServerObject<Interface>::Release(); }

 protected:
  NativeServer(REFIID iid, REFIID dual_iid, std::unique_ptr<Native> native)
      : ComServerObject<Interface>(iid),
        DispatchOf<Dual>(dual_iid),
        dual_iid_(dual_iid),
        native_(std::move(native)) {}

  void* OtherInterface(REFIID iid) override {
    if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, dual_iid_))
      return static_cast<Dual*>(this);
    return nullptr;
  }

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

  // What a COM operation runs: Forward(&Native::Op)(its arguments) calls
  // the native Op with them converted.
  template <class... Params>
  auto Forward(HRESULT (Native::*operation)(Params...)) {
    return [this, operation](auto... args) -> HRESULT {
      if ((MissingOut(args) || ...)) return E_POINTER;
      (ClearOut(args), ...);
      return Call([&] {
        std::tuple<NativeArg<decltype(args)>...> native_args(args...);
        HRESULT status = std::apply(
            [&](auto&... a) { return (native_.get()->*operation)(a.Get()...); }, native_args);
        std::apply([&](auto&... a) { (a.Finish(status), ...); }, native_args);
        return status;
      });
    };
  }

  IID dual_iid_;
  std::unique_ptr<Native> native_;
};

}  // namespace component

#endif  // VANDREL_COMPONENT_SERVER_NATIVE_SERVER_H_
