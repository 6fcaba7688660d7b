// The caller's view of Iwsaa, as Wsfev1Proxy is of Iwsfev1: each operation
// of component/api/wsaa_operations.def checked at once, its out-parameter
// handed back as the call's value.
#ifndef VANDREL_COMPONENT_PROXY_WSAA_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSAA_PROXY_H_

#include <tuple>

#include "component/api/iwsaa.h"
#include "component/proxy/wsfev1_proxy.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

class WsaaProxy {
 public:
  // Borrows `object`: the caller keeps its reference and keeps it alive
  // for as long as the proxy is used.
  explicit WsaaProxy(Iwsaa* object) : o_(object) {}

#define OPERATION(name, params, args)   \
  template <class... In>                \
  auto name(const In&... in) {          \
    return Invoke(&Iwsaa::name, in...); \
  }
#include "component/api/wsaa_operations.def"

 private:
  void Check(HRESULT status) { OleCheck(status, o_); }

  template <class... Params, class... In>
  auto Invoke(HRESULT (STDMETHODCALLTYPE Iwsaa::*operation)(Params...), const In&... in) {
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

  Iwsaa* o_;  // borrowed
};

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_WSAA_PROXY_H_
