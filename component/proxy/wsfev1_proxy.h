// The caller's view of Iwsfev1: each operation of
// component/api/wsfev1_operations.def, called with its in-parameters, checks
// its status at once and raises the component's failure, and hands its
// out-parameter back as the call's value (Text as std::string, Flag as
// bool, LongOut as int32_t, DoubleOut as double; nothing when it has none).
// Texts stay UTF-8 std::string on this side whatever the interface takes
// (ComText and ComTextResult convert where it takes COM strings).
#ifndef VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "component/api/iwsfev1.h"
#include "com/com.h"
#include "com/com_text.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

namespace proxy_detail {

// An in-parameter as the interface takes it: texts through ComText,
// numbers as they are.
inline ComText ToCom(const std::string& text) { return ComText(text); }
template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value>>
T ToCom(T value) {
  return value;
}

// The out-parameter of each kind, and its value for the caller.
template <class Out>
struct Result;
template <>
struct Result<Iwsfev1::TextOut> {
  ComTextResult text;
  Iwsfev1::TextOut Out() { return text.Out(); }
  std::string Value() const { return text.Value(); }
};
template <>
struct Result<Iwsfev1::Flag> {
  VARIANT_BOOL flag = VARIANT_FALSE;
  Iwsfev1::Flag Out() { return &flag; }
  bool Value() const { return flag != 0; }
};
template <>
struct Result<Iwsfev1::LongOut> {
  LONG number = 0;
  Iwsfev1::LongOut Out() { return &number; }
  int32_t Value() const { return number; }
};
template <>
struct Result<Iwsfev1::DoubleOut> {
  double number = 0;
  Iwsfev1::DoubleOut Out() { return &number; }
  double Value() const { return number; }
};

}  // namespace proxy_detail

class Wsfev1Proxy {
 public:
  // Borrows `object`: the caller keeps its reference and keeps it alive
  // for as long as the proxy is used.
  explicit Wsfev1Proxy(Iwsfev1* object) : o_(object) {}

#define OPERATION(name, params, args)     \
  template <class... In>                  \
  auto name(const In&... in) {            \
    return Invoke(&Iwsfev1::name, in...); \
  }
#include "component/api/wsfev1_operations.def"

 private:
  void Check(HRESULT status) { OleCheck(status, o_); }

  // Calls `operation` with the caller's in-parameters; an operation with
  // one parameter more has an out-parameter last, whose value it returns.
  template <class... Params, class... In>
  auto Invoke(HRESULT (STDMETHODCALLTYPE Iwsfev1::*operation)(Params...), const In&... in) {
    using proxy_detail::ToCom;
    if constexpr (sizeof...(Params) == sizeof...(In)) {
      Check((o_->*operation)(ToCom(in)...));
    } else {
      static_assert(sizeof...(Params) == sizeof...(In) + 1,
                    "give every in-parameter of the operation");
      using Out = std::tuple_element_t<sizeof...(In), std::tuple<Params...>>;
      proxy_detail::Result<Out> result;
      Check((o_->*operation)(ToCom(in)..., result.Out()));
      return result.Value();
    }
  }

  Iwsfev1* o_;  // borrowed
};

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_
