// A one-class COM server built on the server kit for its tests
// (kit_probe.dll), with identifiers of its own so registering and removing
// it never touches the component's classes.
#ifndef VANDREL_COM_TESTS_WIN_KIT_PROBE_H_
#define VANDREL_COM_TESTS_WIN_KIT_PROBE_H_

#include "com/unknown.h"

// {5D9E253E-9FC7-4B02-B9C5-0CB72C3AF07C}
inline constexpr CLSID CLSID_KitProbe = {
    0x5d9e253e, 0x9fc7, 0x4b02, {0xb9, 0xc5, 0x0c, 0xb7, 0x2c, 0x3a, 0xf0, 0x7c}};
// {51EA14C1-DF1D-4AEC-9A8E-35CB82DF37A2}
inline constexpr IID IID_IKitProbe = {
    0x51ea14c1, 0xdf1d, 0x4aec, {0x9a, 0x8e, 0x35, 0xcb, 0x82, 0xdf, 0x37, 0xa2}};
inline constexpr const wchar_t* kProgIdKitProbe = L"VandrelTests.KitProbe";

class IKitProbe : public IUnknown {
 public:
  // Hands `text` back.
  virtual HRESULT STDMETHODCALLTYPE Echo(BSTR text, BSTR* echoed) = 0;
  // Fails with `status`, leaving `text` as error info (none when empty).
  virtual HRESULT STDMETHODCALLTYPE Fail(BSTR text, LONG status) = 0;
};

#endif  // VANDREL_COM_TESTS_WIN_KIT_PROBE_H_
