// The COM base under Windows: the real IUnknown, HRESULT, BSTR and
// VARIANT_BOOL come from Windows' headers. Included through
// com/unknown.h.
//
// The component's own C++ objects (component/*_native.h) are no COM
// objects here: a COM object in front of each one (component/*_server.h)
// converts the COM types and turns the native object's failure text into
// COM error info. NativeUnknown is what those native objects share.
#ifndef VANDREL_COM_UNKNOWN_WIN_H_
#define VANDREL_COM_UNKNOWN_WIN_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <oleauto.h>

#include <string>

inline bool Succeeded(HRESULT hr) { return SUCCEEDED(hr); }
inline bool Failed(HRESULT hr) { return FAILED(hr); }

class NativeUnknown {
 public:
  virtual ~NativeUnknown() = default;
  // The text of the last failing operation of this object, empty when the
  // object has none to tell.
  virtual HRESULT GetErrorInfo(std::string* text) = 0;
};

#endif  // VANDREL_COM_UNKNOWN_WIN_H_
