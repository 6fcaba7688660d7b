// The COM object a server hands out for Cowsfev1 under real COM: it owns
// the component's native object (component/api/wsfev1_native.h) and runs
// it for every operation of component/api/wsfev1_operations.def (see
// component/server/native_server.h).
#ifndef VANDREL_COMPONENT_SERVER_WSFEV1_SERVER_H_
#define VANDREL_COMPONENT_SERVER_WSFEV1_SERVER_H_

#include <memory>
#include <utility>

#include "component/api/iwsfev1.h"
#include "component/server/native_server.h"
#include "component/server/layer.h"

namespace component {

// Each operation below implements it in Iwsfev1 and in Iwsfev1Dual.
class Wsfev1Server : public NativeServer<Iwsfev1, Iwsfev1Dual, Wsfev1Native> {
 public:
  explicit Wsfev1Server(std::unique_ptr<Wsfev1Native> native)
      : NativeServer(IID_Iwsfev1, IID_Iwsfev1Dual, std::move(native)) {}

#define OPERATION(name, params, args) \
  HRESULT STDMETHODCALLTYPE name params override { return Forward(&Wsfev1Native::name) args; }
#include "component/api/wsfev1_operations.def"
};

}  // namespace component

#endif  // VANDREL_COMPONENT_SERVER_WSFEV1_SERVER_H_
