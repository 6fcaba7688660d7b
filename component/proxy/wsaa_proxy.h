// The caller's view of Iwsaa, as Wsfev1Proxy is of Iwsfev1: each operation
// of component/api/wsaa_operations.def checked at once, its out-parameter
// handed back as the call's value.
#ifndef VANDREL_COMPONENT_PROXY_WSAA_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSAA_PROXY_H_

#include "component/api/iwsaa.h"
#include "component/proxy/com_call.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

class WsaaProxy {
 public:
  // Borrows `object`: the caller keeps its reference and keeps it alive
  // for as long as the proxy is used.
  explicit WsaaProxy(Iwsaa* object) : o_(object) {}

#define OPERATION(name, params, args)                   \
  template <class... In>                                \
  auto name(const In&... in) {                          \
    return proxy_detail::Call(o_, &Iwsaa::name, in...); \
  }
#include "component/api/wsaa_operations.def"

 private:
  Iwsaa* o_;  // borrowed
};

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_WSAA_PROXY_H_
