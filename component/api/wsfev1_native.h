// The operations of Cowsfev1 as the component's own C++ code implements
// them: texts are UTF-8 std::string, every operation returns a status and
// passes its results through out-parameters, in the order and with the
// contracts of component/api/wsfev1_operations.def. Where objects are
// handed out as they are (com/unknown.h's stand-in), this is Iwsfev1
// itself; under real COM, Iwsfev1 is the COM interface and
// component/server/wsfev1_server.h puts it in front of these.
#ifndef VANDREL_COMPONENT_API_WSFEV1_NATIVE_H_
#define VANDREL_COMPONENT_API_WSFEV1_NATIVE_H_

#include "component/api/operation_types.h"
#include "com/unknown.h"

class Wsfev1Native : public NativeUnknown, public NativeOperationTypes {
 public:
#define OPERATION(name, params, args) virtual HRESULT name params = 0;
#include "component/api/wsfev1_operations.def"
};

#endif  // VANDREL_COMPONENT_API_WSFEV1_NATIVE_H_
