// Late binding over testcomponent.dll, which carries the same type library
// as qorbix.dll: every operation of the tables is found by name, at its
// place in the table, and its vtable slot in the dual interface is the
// one the C++ interface gives it; the same object serves both interfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "com/com.h"
#include "com/com_registration.h"
#include "tests/support/win_test_support.h"

using namespace com;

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
  ASSERT_EQ(late->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result,
                         nullptr, nullptr),
            S_OK);
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  EXPECT_EQ(std::wstring(V_BSTR(&result)), L"12345678901234");
  VariantClear(&result);

  // A failing operation: the caller's exception carries its text.
  EXCEPINFO exception = {};
  EXPECT_EQ(late->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception, nullptr),
            DISP_E_EXCEPTION);
  ASSERT_NE(exception.bstrDescription, nullptr);
  EXPECT_EQ(std::wstring(exception.bstrDescription), L"Sin CAE: ñandú");
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  late->Release();
}

// The type library's keys, written with the classes and removed with
// them: found by its LIBID as a VB6 or VBA reference finds it, and its
// dual interfaces carried between apartments by the universal marshaler
// (which reads them from the library the keys name).
const wchar_t kLibId[] = L"{1B64A642-3752-4509-8CE0-BF775086797D}";
const wchar_t kUniversalMarshalerId[] = L"{00020424-0000-0000-C000-000000000046}";

std::wstring ClassesValue(HKEY root, const std::wstring& key, const wchar_t* name = nullptr) {
  return RegistryText(root, L"Software\\Classes\\" + key, name);
}

std::wstring LibraryServer(HKEY root) {
  return ClassesValue(root, std::wstring(L"TypeLib\\") + kLibId + L"\\1.0\\0\\" +
                                (sizeof(void*) == 8 ? L"win64" : L"win32"));
}

// Marshals the object's Iwsfev1Dual to a thread of the multi-threaded
// apartment and calls it by name from there; this thread serves the call.
HRESULT CallFromAnotherApartment(IUnknown* object) {
  IStream* stream = nullptr;
  HRESULT status = CoMarshalInterThreadInterfaceInStream(IID_Iwsfev1Dual, object, &stream);
  if (FAILED(status)) return status;
  HRESULT called = E_FAIL;
  std::atomic<bool> done{false};
  std::thread caller([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IDispatch* there = nullptr;
    called =
        CoGetInterfaceAndReleaseStream(stream, IID_Iwsfev1Dual, reinterpret_cast<void**>(&there));
    if (SUCCEEDED(called)) {
      LPOLESTR name = const_cast<LPOLESTR>(L"ItemCae");
      DISPID id = 0;
      called = there->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
      there->Release();
    }
    CoUninitialize();
    done = true;
  });
  // The object's apartment answers the other thread's calls through its
  // messages until the caller is done.
  while (!done) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  caller.join();
  return called;
}

TEST_F(DispatchTest, TheTypeLibraryIsRegisteredAndRemovedWithTheClasses) {
  const std::wstring dll = ProgramFolder() + L"testcomponent.dll";
  EXPECT_TRUE(SameFile(LibraryServer(HKEY_LOCAL_MACHINE), dll));
  EXPECT_EQ(ClassesValue(HKEY_LOCAL_MACHINE, std::wstring(L"TypeLib\\") + kLibId + L"\\1.0\\FLAGS"),
            L"0");
  for (const IID* iid : {&IID_Iwsfev1Dual, &IID_IwsaaDual}) {
    std::wstring key = L"Interface\\" + GuidText(*iid);
    EXPECT_EQ(ClassesValue(HKEY_LOCAL_MACHINE, key + L"\\ProxyStubClsid32"), kUniversalMarshalerId);
    EXPECT_EQ(ClassesValue(HKEY_LOCAL_MACHINE, key + L"\\TypeLib"), kLibId);
  }
  GUID libid = {};
  ASSERT_EQ(CLSIDFromString(kLibId, &libid), S_OK);
  BSTR found = nullptr;
  ASSERT_EQ(QueryPathOfRegTypeLib(libid, 1, 0, 0, &found), S_OK);
  EXPECT_TRUE(SameFile(std::wstring(found, SysStringLen(found)), dll));
  SysFreeString(found);
  {
    ComPtr<Iwsfev1> object = CreateComInstance<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
    EXPECT_EQ(CallFromAnotherApartment(object.Get()), S_OK);
  }

  // For the user: the same keys under HKCU, the machine's left alone.
  std::wstring copy_folder = ProgramFolder() + L"typelib_user";
  CreateDirectoryW(copy_folder.c_str(), nullptr);
  std::wstring copy = copy_folder + L"\\testcomponent.dll";
  ASSERT_TRUE(CopyFileW(dll.c_str(), copy.c_str(), FALSE));
  ASSERT_EQ(Regsvr32(L"/s /n /i:user \"" + copy + L"\""), 0u);
  EXPECT_EQ(LibraryServer(HKEY_CURRENT_USER), copy);
  EXPECT_EQ(ClassesValue(HKEY_CURRENT_USER,
                         L"Interface\\" + GuidText(IID_Iwsfev1Dual) + L"\\ProxyStubClsid32"),
            kUniversalMarshalerId);
  EXPECT_TRUE(SameFile(LibraryServer(HKEY_LOCAL_MACHINE), dll));
  ASSERT_EQ(Regsvr32(L"/s /u /n /i:user \"" + copy + L"\""), 0u);
  EXPECT_EQ(LibraryServer(HKEY_CURRENT_USER), L"");
  EXPECT_EQ(ClassesValue(HKEY_CURRENT_USER, L"Interface\\" + GuidText(IID_Iwsfev1Dual)), L"");

  // Another copy's /u leaves the machine's as it is; this copy's removes it.
  EXPECT_NE(Regsvr32(L"/s /u \"" + copy + L"\""), 0u);
  EXPECT_TRUE(SameFile(LibraryServer(HKEY_LOCAL_MACHINE), dll));
  ASSERT_EQ(Regsvr32(L"/s /u \"" + dll + L"\""), 0u);
  EXPECT_EQ(LibraryServer(HKEY_LOCAL_MACHINE), L"");
  EXPECT_EQ(ClassesValue(HKEY_LOCAL_MACHINE, L"Interface\\" + GuidText(IID_Iwsfev1Dual)), L"");
  EXPECT_NE(QueryPathOfRegTypeLib(libid, 1, 0, 0, &found), S_OK);
}

}  // namespace
