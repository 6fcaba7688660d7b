// The caller's view of Iwsfex, as Wsfev1Proxy is Iwsfev1's (see
// component/proxy/wsfev1_proxy.h): each operation of
// component/api/wsfex_operations.def checks its status at once, raises the
// component's failure, and hands its out-parameter back as the call's value.
#ifndef VANDREL_COMPONENT_PROXY_WSFEX_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSFEX_PROXY_H_

#include <tuple>

#include "component/api/iwsfex.h"
#include "component/proxy/wsfev1_proxy.h"
#include "component/proxy/layer.h"

namespace vandrel::proxy {

class WsfexProxy {
 public:
  // Borrows `object`: the caller keeps its reference and keeps it alive
  // for as long as the proxy is used.
  explicit WsfexProxy(Iwsfex* object) : o_(object) {}

#define OPERATION(name, params, args)    \
  template <class... In>                 \
  auto name(const In&... in) {           \
    return Invoke(&Iwsfex::name, in...); \
  }
#include "component/api/wsfex_operations.def"

 private:
  void Check(HRESULT status) { OleCheck(status, o_); }

  template <class... Params, class... In>
  auto Invoke(HRESULT (STDMETHODCALLTYPE Iwsfex::*operation)(Params...), const In&... in) {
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

  Iwsfex* o_;  // borrowed
};

}  // namespace vandrel::proxy

#endif  // VANDREL_COMPONENT_PROXY_WSFEX_PROXY_H_
