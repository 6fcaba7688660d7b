// Cowsfev1 as the registered library serves it: every operation of
// component/api/wsfev1_operations.def goes to the engine's Cowsfev1
// (qorbix/wsfe/wsfev1_object.h).
#ifndef QORBIX_FRONT_WSFEV1_FRONT_H_
#define QORBIX_FRONT_WSFEV1_FRONT_H_

#include "component/api/iwsfev1.h"
#include "qorbix/front/front_object.h"

namespace qorbix {

class Wsfev1Front : public FrontObject<Iwsfev1> {
 public:
  Wsfev1Front() : FrontObject<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1) {}

#define OPERATION(name, params, args) \
  HRESULT name params override { return Forward(&Iwsfev1::name) args; }
#include "component/api/wsfev1_operations.def"
};

}  // namespace qorbix

#endif  // QORBIX_FRONT_WSFEV1_FRONT_H_
