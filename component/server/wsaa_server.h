// The COM object a server hands out for Cowsaa under real COM (see
// component/server/wsfev1_server.h).
#ifndef VANDREL_COMPONENT_SERVER_WSAA_SERVER_H_
#define VANDREL_COMPONENT_SERVER_WSAA_SERVER_H_

#include <memory>
#include <utility>

#include "component/api/iwsaa.h"
#include "component/server/native_server.h"
#include "component/server/layer.h"

namespace component {

class WsaaServer : public NativeServer<Iwsaa, IwsaaDual, WsaaNative> {
 public:
  explicit WsaaServer(std::unique_ptr<WsaaNative> native)
      : NativeServer(IID_Iwsaa, IID_IwsaaDual, std::move(native)) {}

#define OPERATION(name, params, args) \
  HRESULT STDMETHODCALLTYPE name params override { return Forward(&WsaaNative::name) args; }
#include "component/api/wsaa_operations.def"
};

}  // namespace component

#endif  // VANDREL_COMPONENT_SERVER_WSAA_SERVER_H_
