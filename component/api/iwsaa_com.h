// Cowsaa and Iwsaa under real COM (see component/api/iwsfev1_com.h), in the
// order of component/api/wsaa_operations.def. Included through
// component/api/iwsaa.h.
#ifndef VANDREL_COMPONENT_API_IWSAA_COM_H_
#define VANDREL_COMPONENT_API_IWSAA_COM_H_

#include <type_traits>

#include "component/api/operation_types.h"
#include "com/unknown.h"

// {687598D0-D442-4C8F-A89D-B817EFB62C7E}
inline constexpr CLSID CLSID_Cowsaa = {
    0x687598d0, 0xd442, 0x4c8f, {0xa8, 0x9d, 0xb8, 0x17, 0xef, 0xb6, 0x2c, 0x7e}};
// {2F60C2D4-492A-4917-9215-84BA0E5C74E6}
inline constexpr IID IID_Iwsaa = {
    0x2f60c2d4, 0x492a, 0x4917, {0x92, 0x15, 0x84, 0xba, 0x0e, 0x5c, 0x74, 0xe6}};
inline constexpr const wchar_t* kProgIdCowsaa = L"Qorbix.Cowsaa";

class Iwsaa : public IUnknown, public ComOperationTypes {
 public:
#define OPERATION(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsaa_operations.def"
};
static_assert(sizeof(Iwsaa) == sizeof(void*), "Iwsaa is a bare vtable");
static_assert(!std::is_base_of_v<IDispatch, Iwsaa> && std::is_base_of_v<IUnknown, Iwsaa>,
              "Iwsaa derives from IUnknown alone (see Iwsfev1)");

// {03AF661C-D9B3-4462-9CA4-A1899E12CE59}
inline constexpr IID IID_IwsaaDual = {
    0x03af661c, 0xd9b3, 0x4462, {0x9c, 0xa4, 0xa1, 0x89, 0x9e, 0x12, 0xce, 0x59}};

// Iwsaa's operations as a dual interface for late binding (see Iwsfev1Dual).
class IwsaaDual : public IDispatch, public ComOperationTypes {
 public:
#define OPERATION(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#include "component/api/wsaa_operations.def"
};
static_assert(sizeof(IwsaaDual) == sizeof(void*), "IwsaaDual is a bare vtable");

#endif  // VANDREL_COMPONENT_API_IWSAA_COM_H_
