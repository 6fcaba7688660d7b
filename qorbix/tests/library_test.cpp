// The built library as a caller sees it: only the exported factory, the
// classes it serves, and the status/flag conventions before any network.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"

namespace {

// Loads the built library at run time and finds its two exported functions by name, so each test
// calls it the way a client does. A failed assertion in SetUp keeps the test body from running,
// which is why the tests use create_ and can_unload_ without checking them.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the library's functions at load, so an undefined one fails here with
    // dlerror's text instead of at its first call.
    lib_ = dlopen(QORBIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    create_ = reinterpret_cast<DllCreateObjectFn>(dlsym(lib_, kDllCreateObject));
    can_unload_ = reinterpret_cast<DllCanUnloadNowFn>(dlsym(lib_, kDllCanUnloadNow));
    ASSERT_NE(create_, nullptr);
    ASSERT_NE(can_unload_, nullptr);
  }
  // Returns null when the factory or QueryInterface fails. The factory's own reference is dropped
  // once the interface has been asked for, so the caller holds one reference and must Release it.
  // T has to be the interface that iid names, because the cast from void* checks nothing.
  template <class T>
  T* Make(const char* cls, const char* iid) {
    IUnknown* unknown = nullptr;
    if (create_(cls, &unknown) != S_OK) return nullptr;
    void* object = nullptr;
    HRESULT hr = unknown->QueryInterface(iid, &object);
    unknown->Release();
    return hr == S_OK ? static_cast<T*>(object) : nullptr;
  }

  void* lib_ = nullptr;
  DllCreateObjectFn create_ = nullptr;
  DllCanUnloadNowFn can_unload_ = nullptr;
};

TEST_F(LibraryTest, ServesBothClassesAndNothingElse) {
  // The mangled name of qorbix::FormatCents(long), an internal function that must stay hidden.
  EXPECT_EQ(dlsym(lib_, "_ZN6qorbix11FormatCentsEl"), nullptr);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(create_("Cowsnothing", &unknown), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(unknown, nullptr);

  Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  Iwsaa* aa = Make<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa);
  ASSERT_NE(fe, nullptr);
  ASSERT_NE(aa, nullptr);
  void* wrong = nullptr;
  EXPECT_EQ(fe->QueryInterface(IID_Iwsaa, &wrong), E_NOINTERFACE);
  // Two live objects keep the library in use. It may be unloaded only after both are released, so
  // a reference left over in Make or taken by the refused QueryInterface would show below as
  // S_FALSE.
  EXPECT_EQ(can_unload_(), S_FALSE);
  fe->Release();
  aa->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

TEST_F(LibraryTest, LoginWithoutCertificateIsARefusalThatSaysWhy) {
  Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  ASSERT_NE(fe, nullptr);
  // Starts true so that the false below proves Login wrote the flag.
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(fe->Login("no-such-certificado.crt", "no-such-clave.key",
                      "https://127.0.0.1:1/ws/services/LoginCms", &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  std::string text;
  fe->ErrorDescription(&text);
  EXPECT_NE(text.find("no-such-certificado.crt"), std::string::npos) << text;

  Iwsaa* aa = Make<Iwsaa>(CLSID_Cowsaa, IID_Iwsaa);
  ok = VARIANT_TRUE;
  EXPECT_EQ(aa->Login("no-such-certificado.crt", "no-such-clave.key", "wsfe",
                      "https://127.0.0.1:1/ws/services/LoginCms", &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  aa->ErrorDescription(&text);
  EXPECT_NE(text.find("no-such-certificado.crt"), std::string::npos) << text;
  aa->Release();
  fe->Release();
}

TEST_F(LibraryTest, MisuseFailsTheCallWithItsText) {
  Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  ASSERT_NE(fe, nullptr);
  VARIANT_BOOL ok = VARIANT_FALSE;
  std::string text;

  // Sending before logging in fails the call, never a silent false.
  EXPECT_TRUE(Failed(fe->Authorize(1, 1, &ok)));
  fe->GetErrorInfo(&text);
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(Failed(fe->QueryVoucher(1, 1, 1, &ok)));
  EXPECT_TRUE(Failed(fe->AddVat(5, 100, 21)));  // no voucher started

  EXPECT_TRUE(Failed(fe->ObservationCode(1, &text)));
  EXPECT_EQ(fe->ObservationCode(0, &text), S_OK);

  // The configuration is read when an object is made: a setting that is
  // no code refuses every voucher of the objects made under it.
  setenv("QORBIX_CONDICION_IVA_RECEPTOR", "consumidor", 1);
  Iwsfev1* misconfigured = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  ASSERT_NE(misconfigured, nullptr);
  EXPECT_TRUE(Failed(
      misconfigured->AddInvoice(1, 99, 0, 1, 1, "20261215", 121, 0, 100, 0, 0, 0, 0, "PES", 1)));
  misconfigured->GetErrorInfo(&text);
  EXPECT_NE(text.find("QORBIX_CONDICION_IVA_RECEPTOR"), std::string::npos);
  misconfigured->Release();
  unsetenv("QORBIX_CONDICION_IVA_RECEPTOR");
  // fe was made before the bad setting, so it takes the same invoice that the other object
  // refused. AddVat, refused above, now has a voucher to join, and 100 plus 21 gives the total of
  // 121.
  EXPECT_EQ(fe->AddInvoice(1, 99, 0, 1, 1, "20261215", 121, 0, 100, 0, 0, 0, 0, "PES", 1), S_OK);
  EXPECT_EQ(fe->AddVat(5, 100, 21), S_OK);
  fe->Release();
}

}  // namespace
