// The base every component interface derives from: reference counting,
// interface queries and the text of the last failure (what COM keeps as
// error info). Shared by the component libraries and their callers, so it
// stays free of any implementation.
#ifndef VANDREL_COM_UNKNOWN_H_
#define VANDREL_COM_UNKNOWN_H_

#ifdef _WIN32
// The real COM: IUnknown, HRESULT, BSTR and VARIANT_BOOL from Windows.
#include "com/unknown_win.h"
#else

#include <cstdint>
#include <string>

// Status of every operation: 0 is success, negative values are failures.
typedef int32_t HRESULT;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
// A class of the library could not be (un)registered: another copy holds it.
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);

// The calling convention of interface operations: __stdcall in 32-bit
// Windows COM, a pointer to one of them has it in its type too.
#define STDMETHODCALLTYPE

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// 32-bit integer of an interface's operations.
typedef int32_t LONG;

// 16-bit boolean flag passed back through out-parameters: non-zero is true.
typedef int16_t VARIANT_BOOL;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Interface identifiers are their names.
constexpr const char* IID_IUnknown = "IUnknown";

// Texts cross the interface as UTF-8 in std::string: every library of the
// project is built by the same compiler and standard library.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const char* iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // The text of the last failing operation of this object, empty when the
  // object has none to tell.
  virtual HRESULT GetErrorInfo(std::string* text) = 0;

 protected:
  virtual ~IUnknown() = default;
};

// What a component library exports (looked up with dlsym).
extern "C" {
// Creates an object of the named class and returns its IUnknown, AddRef'ed.
typedef HRESULT (*DllCreateObjectFn)(const char* class_name, IUnknown** object);
// Records (or removes) the library's classes, with its own full path, in the
// class registry; returns a failing status with a message on failure.
typedef HRESULT (*DllRegisterServerFn)();
typedef HRESULT (*DllUnregisterServerFn)();
// S_OK when no object of the library is alive and it may be unloaded.
typedef HRESULT (*DllCanUnloadNowFn)();
}
constexpr const char* kDllCreateObject = "DllCreateObject";
constexpr const char* kDllRegisterServer = "DllRegisterServer";
constexpr const char* kDllUnregisterServer = "DllUnregisterServer";
constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";
constexpr HRESULT S_FALSE = 1;

// The component's objects are themselves what callers get.
using NativeUnknown = IUnknown;

#endif  // _WIN32

#endif  // VANDREL_COM_UNKNOWN_H_
