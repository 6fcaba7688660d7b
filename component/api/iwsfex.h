// The export-invoice interface of the invoicing component (class Cowsfex,
// AFIP's WSFEXv1). Its operations are listed in
// component/api/wsfex_operations.def.
#ifndef VANDREL_COMPONENT_API_IWSFEX_H_
#define VANDREL_COMPONENT_API_IWSFEX_H_

#include "component/api/wsfex_native.h"

#ifdef _WIN32
#include "component/api/iwsfex_com.h"
#else
constexpr const char* CLSID_Cowsfex = "Cowsfex";
constexpr const char* IID_Iwsfex = "Iwsfex";
using Iwsfex = WsfexNative;
#endif

#endif  // VANDREL_COMPONENT_API_IWSFEX_H_
