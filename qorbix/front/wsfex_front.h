// Cowsfex as the registered library serves it: every operation of
// component/api/wsfex_operations.def goes to the engine's Cowsfex
// (qorbix/wsfe/wsfex_object.h).
#ifndef QORBIX_FRONT_WSFEX_FRONT_H_
#define QORBIX_FRONT_WSFEX_FRONT_H_

#include "component/api/iwsfex.h"
#include "qorbix/front/front_object.h"

namespace qorbix {

class WsfexFront : public FrontObject<Iwsfex> {
 public:
  WsfexFront() : FrontObject<Iwsfex>(CLSID_Cowsfex, IID_Iwsfex) {}

#define OPERATION(name, params, args) \
  HRESULT name params override { return Forward(&Iwsfex::name) args; }
#include "component/api/wsfex_operations.def"
};

}  // namespace qorbix

#endif  // QORBIX_FRONT_WSFEX_FRONT_H_
