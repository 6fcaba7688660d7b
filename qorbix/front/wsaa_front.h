// Cowsaa as the registered library serves it: every operation of
// component/api/wsaa_operations.def goes to the engine's Cowsaa
// (qorbix/wsaa/wsaa_object.h).
#ifndef QORBIX_FRONT_WSAA_FRONT_H_
#define QORBIX_FRONT_WSAA_FRONT_H_

#include "component/api/iwsaa.h"
#include "qorbix/front/front_object.h"

namespace qorbix {

class WsaaFront : public FrontObject<Iwsaa> {
 public:
  WsaaFront() : FrontObject<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa) {}

#define OPERATION(name, params, args) \
  HRESULT name params override { return Forward(&Iwsaa::name) args; }
#include "component/api/wsaa_operations.def"
};

}  // namespace qorbix

#endif  // QORBIX_FRONT_WSAA_FRONT_H_
