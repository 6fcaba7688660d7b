// Late binding over testcomponent.dll, which carries the same type library
// as qorbix.dll: every operation of the tables is found by name, at its
// place in the table, and its vtable slot in the dual interface is the
// one the C++ interface gives it; the same object serves both interfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "platform/com.h"
#include "tests/support/win_test_support.h"

namespace {

template <class Interface>
ComPtr<IDispatch> Dispatch(REFCLSID class_id, REFIID iid) {
  ComPtr<Interface> early = CreateComInstance<Interface>(class_id, iid);
  IDispatch* late = nullptr;
  EXPECT_EQ(early->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&late)), S_OK);
  return ComPtr<IDispatch>(late);
}

// Checks each operation's DISPID (its place from 1) and the slot of its
// vtable function: IDispatch's seven first, then the table's order.
void ExpectTable(IDispatch* object, const std::vector<std::wstring>& names) {
  ITypeInfo* dispatch = nullptr;
  ASSERT_EQ(object->GetTypeInfo(0, 0, &dispatch), S_OK);
  HREFTYPE vtable_ref = 0;
  ITypeInfo* vtable = nullptr;
  ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable_ref), S_OK);
  ASSERT_EQ(dispatch->GetRefTypeInfo(vtable_ref, &vtable), S_OK);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(std::string(names[i].begin(), names[i].end()));
    LPOLESTR name = const_cast<LPOLESTR>(names[i].c_str());
    DISPID id = 0;
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, static_cast<DISPID>(i + 1));
    bool found = false;
    FUNCDESC* function = nullptr;
    for (UINT f = 0; !found && vtable->GetFuncDesc(f, &function) == S_OK; ++f) {
      found = function->memid == id;
      if (found) {
        EXPECT_EQ(function->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
      }
      vtable->ReleaseFuncDesc(function);
    }
    EXPECT_TRUE(found);
  }
  vtable->Release();
  dispatch->Release();
}

class DispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Regsvr32(L"/s \"" + ProgramFolder() + L"testcomponent.dll\""), 0u);
  }
};

TEST_F(DispatchTest, EveryOperationOfTheTablesAtItsPlace) {
  std::vector<std::wstring> wsfev1 = {
#define OPERATION(name, params, args) L## #name,
#include "component/api/wsfev1_operations.def"
  };
  std::vector<std::wstring> wsaa = {
#define OPERATION(name, params, args) L## #name,
#include "component/api/wsaa_operations.def"
  };
  ExpectTable(Dispatch<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1).Get(), wsfev1);
  ExpectTable(Dispatch<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa).Get(), wsaa);
}

// A call by name runs the operation with the out-parameter as its value;
// the early-bound interface is the same object's.
TEST_F(DispatchTest, CallsByNameReachTheSameObject) {
  std::ofstream("dispatch_test_script.txt")
      << "ItemCae 12345678901234\nItemCae fail Sin CAE: ñandú\n";
  _putenv_s("TESTCOMP_SCRIPT", "dispatch_test_script.txt");
  ComPtr<Iwsfev1> early = CreateComInstance<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  IDispatch* late = nullptr;
  ASSERT_EQ(early->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&late)), S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  early->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  late->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();

  LPOLESTR name = const_cast<LPOLESTR>(L"ItemCae");
  DISPID id = 0;
  ASSERT_EQ(late->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  VARIANT item;
  VariantInit(&item);
  V_VT(&item) = VT_I2;  // as VBScript passes a small number
  V_I2(&item) = 0;
  DISPPARAMS params = {&item, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(late->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                         &params, &result, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  EXPECT_EQ(std::wstring(V_BSTR(&result)), L"12345678901234");
  VariantClear(&result);

  // A failing operation: the caller's exception carries its text.
  EXCEPINFO exception = {};
  EXPECT_EQ(late->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                         &exception, nullptr),
            DISP_E_EXCEPTION);
  ASSERT_NE(exception.bstrDescription, nullptr);
  EXPECT_EQ(std::wstring(exception.bstrDescription), L"Sin CAE: ñandú");
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  late->Release();
}

}  // namespace
