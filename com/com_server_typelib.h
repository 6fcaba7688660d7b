// The registry keys of a server's type library, for the callers that look
// it up by its LIBID (VB6's and VBA's references, object browsers) and for
// COM's universal marshaler, which carries a dual interface between
// apartments from its description there.
#ifndef VANDREL_COM_COM_SERVER_TYPELIB_H_
#define VANDREL_COM_COM_SERVER_TYPELIB_H_

#include <string>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

// The universal marshaler's class (oleaut32's PSOAInterface).
extern const wchar_t kUniversalMarshaler[];

// Writes, under `root`\Software\Classes, the type library embedded in the
// DLL `server` (its resource TYPELIB 1):
//   TypeLib\{LIBID}\<major.minor>            its description
//   TypeLib\{LIBID}\<major.minor>\0\win64    the DLL (win32 in a 32-bit build)
//   TypeLib\{LIBID}\<major.minor>\FLAGS, HELPDIR
//   Interface\{IID}                          each dual or automation interface,
//     with ProxyStubClsid32 = the universal marshaler and TypeLib = {LIBID}.
// A DLL without a type library writes nothing. An ERROR_ code.
LONG WriteTypeLibKeys(HKEY root, const std::wstring& server);

// Removes those keys when the TypeLib key names `server`; another copy's
// registration, which the interfaces' keys serve as well, stays.
LONG RemoveTypeLibKeys(HKEY root, const std::wstring& server);

}  // namespace com

#endif  // VANDREL_COM_COM_SERVER_TYPELIB_H_
