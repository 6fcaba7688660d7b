// The operations of Cowsfex as the component's own C++ code implements
// them, from component/api/wsfex_operations.def (see
// component/api/wsfev1_native.h for how they meet the COM interface).
#ifndef VANDREL_COMPONENT_API_WSFEX_NATIVE_H_
#define VANDREL_COMPONENT_API_WSFEX_NATIVE_H_

#include "component/api/operation_types.h"
#include "com/unknown.h"

class WsfexNative : public NativeUnknown, public NativeOperationTypes {
 public:
#define OPERATION(name, params, args) virtual HRESULT name params = 0;
#include "component/api/wsfex_operations.def"
};

#endif  // VANDREL_COMPONENT_API_WSFEX_NATIVE_H_
