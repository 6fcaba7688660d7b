// Cowsfex and Iwsfex under real COM (see component/api/iwsfev1_com.h), in
// the order of component/api/wsfex_operations.def. Included through
// component/api/iwsfex.h.
#ifndef VANDREL_COMPONENT_API_IWSFEX_COM_H_
#define VANDREL_COMPONENT_API_IWSFEX_COM_H_

#include <type_traits>

#include "component/api/operation_types.h"
#include "com/unknown.h"

// {8D736B15-406A-48BE-9287-CA1AA9F3B5D1}
inline constexpr CLSID CLSID_Cowsfex = {
    0x8d736b15, 0x406a, 0x48be, {0x92, 0x87, 0xca, 0x1a, 0xa9, 0xf3, 0xb5, 0xd1}};
// {A10AE3E5-8FDD-459A-85E7-C9320E5A2D59}
inline constexpr IID IID_Iwsfex = {
    0xa10ae3e5, 0x8fdd, 0x459a, {0x85, 0xe7, 0xc9, 0x32, 0x0e, 0x5a, 0x2d, 0x59}};
inline constexpr const wchar_t* kProgIdCowsfex = L"Qorbix.Cowsfex";

// Each table entry becomes one pure virtual method, so the table's order fixes the vtable slots;
// inserting or reordering entries breaks callers already built against it.
class Iwsfex : public IUnknown, public ComOperationTypes {
 public:
// `params` names kinds such as Text and Long, which resolve through ComOperationTypes to BSTR and
// LONG; `args` goes unused because a declaration passes nothing on.
#define OPERATION(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsfex_operations.def"
};
// A data member, or a second base with virtual functions, would make the object larger than one
// pointer and stop the build here.
static_assert(sizeof(Iwsfex) == sizeof(void*), "Iwsfex is a bare vtable");
// Counting from 0, the first operation sits in slot 3, after IUnknown's three methods; deriving
// from IDispatch would push it to slot 7.
static_assert(!std::is_base_of_v<IDispatch, Iwsfex> && std::is_base_of_v<IUnknown, Iwsfex>,
              "Iwsfex derives from IUnknown alone (see Iwsfev1)");

// {4D844422-505E-482D-8248-45D9D95322E2}
inline constexpr IID IID_IwsfexDual = {
    0x4d844422, 0x505e, 0x482d, {0x82, 0x48, 0x45, 0xd9, 0xd9, 0x53, 0x22, 0xe2}};

// Iwsfex's operations as a dual interface for late binding (see Iwsfev1Dual).
class IwsfexDual : public IDispatch, public ComOperationTypes {
 public:
// The same table expands here after IDispatch's methods, so a pointer to one interface must not be
// cast to the other: the same operation sits four slots later.
#define OPERATION(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsfex_operations.def"
};
static_assert(sizeof(IwsfexDual) == sizeof(void*), "IwsfexDual is a bare vtable");

#endif  // VANDREL_COMPONENT_API_IWSFEX_COM_H_
