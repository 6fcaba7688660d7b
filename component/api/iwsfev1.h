// The electronic-invoice interface of the invoicing component (class
// Cowsfev1), as callers create and call it. Its operations, with what each
// does, are listed in component/api/wsfev1_operations.def.
#ifndef VANDREL_COMPONENT_API_IWSFEV1_H_
#define VANDREL_COMPONENT_API_IWSFEV1_H_

#include "component/api/wsfev1_native.h"

#ifdef _WIN32
#include "component/api/iwsfev1_com.h"
#else
constexpr const char* CLSID_Cowsfev1 = "Cowsfev1";
constexpr const char* IID_Iwsfev1 = "Iwsfev1";
// The stand-in hands the component's objects out as they are.
using Iwsfev1 = Wsfev1Native;
#endif

#endif  // VANDREL_COMPONENT_API_IWSFEV1_H_
