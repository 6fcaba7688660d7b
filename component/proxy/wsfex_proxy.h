// The caller's view of Iwsfex, as Wsfev1Proxy is Iwsfev1's (see
// component/proxy/wsfev1_proxy.h): each operation of
// component/api/wsfex_operations.def checks its status at once, raises the
// component's failure, and hands its out-parameter back as the call's value.
#ifndef VANDREL_COMPONENT_PROXY_WSFEX_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSFEX_PROXY_H_

#include "component/api/iwsfex.h"
#include "component/proxy/com_call.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

class WsfexProxy {
 public:
  // Borrows `object`: the caller keeps its reference and keeps it alive
  // for as long as the proxy is used.
  explicit WsfexProxy(Iwsfex* object) : o_(object) {}

#define OPERATION(name, params, args)                    \
  template <class... In>                                 \
  auto name(const In&... in) {                           \
    return proxy_detail::Call(o_, &Iwsfex::name, in...); \
  }
#include "component/api/wsfex_operations.def"

 private:
  Iwsfex* o_;  // borrowed
};

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_WSFEX_PROXY_H_
