// The COM object a server hands out for Cowsfex under real COM (see
// component/server/wsfev1_server.h).
#ifndef VANDREL_COMPONENT_SERVER_WSFEX_SERVER_H_
#define VANDREL_COMPONENT_SERVER_WSFEX_SERVER_H_

#include <memory>
#include <utility>

#include "component/api/iwsfex.h"
#include "component/server/native_server.h"
#include "component/server/layer.h"

namespace component {

class WsfexServer : public NativeServer<Iwsfex, IwsfexDual, WsfexNative> {
 public:
  explicit WsfexServer(std::unique_ptr<WsfexNative> native)
      : NativeServer(IID_Iwsfex, IID_IwsfexDual, std::move(native)) {}

#define OPERATION(name, params, args) \
  HRESULT STDMETHODCALLTYPE name params override { return Forward(&WsfexNative::name) args; }
#include "component/api/wsfex_operations.def"
};

}  // namespace component

#endif  // VANDREL_COMPONENT_SERVER_WSFEX_SERVER_H_
