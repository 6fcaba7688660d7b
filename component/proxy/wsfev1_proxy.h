// The caller's view of Iwsfev1: each operation of
// component/api/wsfev1_operations.def, called with its in-parameters, checks
// its status at once and raises the component's failure, and hands its
// out-parameter back as the call's value (Text as std::string, Flag as
// bool, LongOut as int32_t, DoubleOut as double; nothing when it has none).
// Texts stay UTF-8 std::string on this side whatever the interface takes
// (ComText and ComTextResult convert where it takes COM strings).
#ifndef VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_

#include "component/api/iwsfev1.h"
#include "component/proxy/com_call.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

class Wsfev1Proxy {
 public:
  // Borrows `object`: the caller keeps its reference and keeps it alive
  // for as long as the proxy is used.
  explicit Wsfev1Proxy(Iwsfev1* object) : o_(object) {}

#define OPERATION(name, params, args)                     \
  template <class... In>                                  \
  auto name(const In&... in) {                            \
    return proxy_detail::Call(o_, &Iwsfev1::name, in...); \
  }
#include "component/api/wsfev1_operations.def"

 private:
  Iwsfev1* o_;  // borrowed
};

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_
