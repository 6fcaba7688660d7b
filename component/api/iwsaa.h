// The authentication interface of the invoicing component (class Cowsaa):
// logs in to WSAA and hands out the access ticket. Its operations are listed
// in component/api/wsaa_operations.def.
#ifndef VANDREL_COMPONENT_API_IWSAA_H_
#define VANDREL_COMPONENT_API_IWSAA_H_

#include "component/api/wsaa_native.h"

#ifdef _WIN32
#include "component/api/iwsaa_com.h"
#else
constexpr const char* CLSID_Cowsaa = "Cowsaa";
constexpr const char* IID_Iwsaa = "Iwsaa";
using Iwsaa = WsaaNative;
#endif

#endif  // VANDREL_COMPONENT_API_IWSAA_H_
