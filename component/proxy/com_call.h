// What every proxy of component/api's interfaces does with one operation:
// converts its in-parameters, checks its status at once and raises the
// component's failure, and hands its out-parameter back as the call's value
// (TextOut as std::string, Flag as bool, LongOut as int32_t, DoubleOut as
// double; nothing when it has none).
#ifndef VANDREL_COMPONENT_PROXY_COM_CALL_H_
#define VANDREL_COMPONENT_PROXY_COM_CALL_H_

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

#include "component/api/operation_types.h"
#include "com/com.h"
#include "com/com_text.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

namespace proxy_detail {

// The parameter kinds of the interfaces as a caller holds them: the COM
// boundary's on Windows, the component's own where the stand-in hands its
// objects out as they are.
#ifdef _WIN32
using CallerTypes = ComOperationTypes;
#else
using CallerTypes = NativeOperationTypes;
#endif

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
struct Result<CallerTypes::TextOut> {
  ComTextResult text;
  CallerTypes::TextOut Out() { return text.Out(); }
  std::string Value() const { return text.Value(); }
};
template <>
struct Result<CallerTypes::Flag> {
  VARIANT_BOOL flag = VARIANT_FALSE;
  CallerTypes::Flag Out() { return &flag; }
  bool Value() const { return flag != 0; }
};
template <>
struct Result<CallerTypes::LongOut> {
  LONG number = 0;
  CallerTypes::LongOut Out() { return &number; }
  int32_t Value() const { return number; }
};
template <>
struct Result<CallerTypes::DoubleOut> {
  double number = 0;
  CallerTypes::DoubleOut Out() { return &number; }
  double Value() const { return number; }
};

// Calls `operation` on `object` with the caller's in-parameters and raises
// the component's failure at once; an operation with one parameter more
// has an out-parameter last, whose value it returns.
template <class Interface, class... Params, class... In>
auto Call(Interface* object, HRESULT (STDMETHODCALLTYPE Interface::*operation)(Params...),
          const In&... in) {
  if constexpr (sizeof...(Params) == sizeof...(In)) {
    OleCheck((object->*operation)(ToCom(in)...), object);
  } else {
    static_assert(sizeof...(Params) == sizeof...(In) + 1,
                  "give every in-parameter of the operation");
    using Out = std::tuple_element_t<sizeof...(In), std::tuple<Params...>>;
    Result<Out> result;
    OleCheck((object->*operation)(ToCom(in)..., result.Out()), object);
    return result.Value();
  }
}

}  // namespace proxy_detail

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_COM_CALL_H_
