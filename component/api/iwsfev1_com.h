// Cowsfev1 and Iwsfev1 under real COM: the class and interface identifiers,
// the ProgID, and the interface as the COM boundary carries it (BSTR texts,
// LONG integers, VARIANT_BOOL flags, HRESULT statuses), in the order of
// component/api/wsfev1_operations.def. Included through component/api/iwsfev1.h.
#ifndef VANDREL_COMPONENT_API_IWSFEV1_COM_H_
#define VANDREL_COMPONENT_API_IWSFEV1_COM_H_

#include <type_traits>

#include "component/api/operation_types.h"
#include "com/unknown.h"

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
#define OPERATION(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsfev1_operations.def"
};
// The kinds add no data: an Iwsfev1 is its vtable pointer, as COM needs.
static_assert(sizeof(Iwsfev1) == sizeof(void*), "Iwsfev1 is a bare vtable");
// Its operations start right after IUnknown's three methods, where every
// early-bound caller (vandrel.exe) calls them: IDispatch's four would move
// them, so late binding has an interface of its own, Iwsfev1Dual.
static_assert(!std::is_base_of_v<IDispatch, Iwsfev1> && std::is_base_of_v<IUnknown, Iwsfev1>,
              "Iwsfev1 derives from IUnknown alone");

// {199ACF10-98B3-4C14-8389-9D218537CA68}
inline constexpr IID IID_Iwsfev1Dual = {
    0x199acf10, 0x98b3, 0x4c14, {0x83, 0x89, 0x9d, 0x21, 0x85, 0x37, 0xca, 0x68}};

// The same operations, in the same order, as a dual interface for callers
// that bind late (CreateObject("Qorbix.Cowsfev1") in VBScript, VB6, Visual
// FoxPro, VBA): IDispatch's methods, then the table's. The type library
// (component/server/typelib/) describes it from the same table, with each
// out-parameter as the call's value; the same object serves both
// interfaces.
class Iwsfev1Dual : public IDispatch, public ComOperationTypes {
 public:
#define OPERATION(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsfev1_operations.def"
};
static_assert(sizeof(Iwsfev1Dual) == sizeof(void*), "Iwsfev1Dual is a bare vtable");

#endif  // VANDREL_COMPONENT_API_IWSFEV1_COM_H_
