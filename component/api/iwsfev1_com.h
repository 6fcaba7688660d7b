// Cowsfev1 and Iwsfev1 under real COM: the class and interface identifiers,
// the ProgID, and the interface as the COM boundary carries it (BSTR texts,
// LONG integers, VARIANT_BOOL flags, HRESULT statuses), in the order of
// component/api/wsfev1_operations.def. Included through component/api/iwsfev1.h.
#ifndef VANDREL_COMPONENT_API_IWSFEV1_COM_H_
#define VANDREL_COMPONENT_API_IWSFEV1_COM_H_

#include "component/api/operation_types.h"
#include "platform/unknown.h"

// {4CA09F61-1359-4CBE-8C7A-592D06B6C331}
inline constexpr CLSID CLSID_Cowsfev1 = {
    0x4ca09f61, 0x1359, 0x4cbe, {0x8c, 0x7a, 0x59, 0x2d, 0x06, 0xb6, 0xc3, 0x31}};
// {899BA8F0-2B2E-4475-BC06-03C3D61FD962}
inline constexpr IID IID_Iwsfev1 = {
    0x899ba8f0, 0x2b2e, 0x4475, {0xbc, 0x06, 0x03, 0xc3, 0xd6, 0x1f, 0xd9, 0x62}};
inline constexpr const wchar_t* kProgIdCowsfev1 = L"Qorbix.Cowsfev1";

// The operations of component/api/wsfev1_operations.def, in its order:
// that order is the vtable every caller is built against.
class Iwsfev1 : public IUnknown, public ComOperationTypes {
 public:
#define OPERATION(name, params, args) \
  virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsfev1_operations.def"
};
// The kinds add no data: an Iwsfev1 is its vtable pointer, as COM needs.
static_assert(sizeof(Iwsfev1) == sizeof(void*), "Iwsfev1 is a bare vtable");

#endif  // VANDREL_COMPONENT_API_IWSFEV1_COM_H_
