// The real component, loaded as vandrel loads it, with a throwaway PKI and
// the sandbox to talk to: what the component's end-to-end tests share.
#ifndef VANDREL_TESTS_E2E_COMPONENT_FIXTURE_H_
#define VANDREL_TESTS_E2E_COMPONENT_FIXTURE_H_

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_process.h"

namespace e2e {

using testing_support::DistDir;
using testing_support::TempDir;

// Loads the component library and makes two throwaway PKIs once for the suite, while each test
// gets its own folder for the ticket cache and sandbox state. SetUp points the component's
// environment at them before a test starts a sandbox. A test then usually takes a logged-in object
// from LoggedIn, fills it with AddVoucher, and reads results through Text, Item and Code.
class ComponentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki_dir_ = new TempDir();
    MakeTestPki(pki_dir_->path());
    // A second, unrelated CA for the trust refusals; it lies inside pki_dir_ and goes with it.
    other_pki_ = pki_dir_->path() + "/other";
    std::filesystem::create_directory(other_pki_);
    MakeTestPki(other_pki_);
    // A failed load leaves null here, which SetUp's assertion turns into a failure of each test.
    library_ = dlopen((DistDir() + "/libqorbix.so").c_str(), RTLD_NOW);
  }
  static void TearDownTestSuite() {
    delete pki_dir_;
    pki_dir_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(library_, nullptr) << dlerror();
    setenv("QORBIX_CA_FILE", (pki() + "/ca.crt").c_str(), 1);
    setenv("QORBIX_TA_CACHE", (dir_ / "cache").c_str(), 1);
    // Tests set variables in this same process: a one-second timeout left by one would otherwise
    // cut short the next.
    unsetenv("QORBIX_TIMEOUT");
    unsetenv("QORBIX_CONDICION_IVA_RECEPTOR");
    unsetenv("QORBIX_TLS_CIPHERS");
  }

  static std::string pki() { return pki_dir_->path(); }

  std::unique_ptr<Sandbox> Start(std::vector<std::string> faults = {}) {
    SandboxOptions o;
    o.faults = std::move(faults);
    return StartWith(o);
  }
  // With the switches of `o`; the PKI and state folder are the test's.
  std::unique_ptr<Sandbox> StartWith(SandboxOptions o) {
    o.pki = pki();
    o.state = dir_ / "state";
    return std::make_unique<Sandbox>(o);
  }

  // The caller owns one reference and ends it with Release(). `iid` must name T's interface, as
  // the cast from void* checks nothing.
  template <class T>
  static T* Make(const char* cls, const char* iid) {
    auto create = reinterpret_cast<DllCreateObjectFn>(dlsym(library_, kDllCreateObject));
    IUnknown* unknown = nullptr;
    if (create(cls, &unknown) != S_OK) return nullptr;
    void* object = nullptr;
    unknown->QueryInterface(iid, &object);
    unknown->Release();
    return static_cast<T*>(object);
  }

  // A Cowsfev1 set up as the authorisation run sets it up.
  Iwsfev1* LoggedIn(const Sandbox& sandbox, std::string cert = "", std::string key = "") {
    Iwsfev1* fe = Make<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
    fe->Cuit(20111111112.0);
    fe->ServiceUrl(sandbox.WsfeUrl());
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(fe->Login(cert.empty() ? pki() + "/certificado.crt" : cert,
                        key.empty() ? pki() + "/clave.key" : key, sandbox.WsaaUrl(), &ok),
              S_OK);
    // A refused login still returns S_OK, with `ok` false; the failure is recorded, and the caller
    // gets the object all the same.
    if (!ok) ADD_FAILURE() << Text(fe, &Iwsfev1::ErrorDescription);
    return fe;
  }

  // One "B" voucher to a final consumer: 100 net at 21 %.
  static void AddVoucher(Iwsfev1* fe, double number, const std::string& date = TodayInArgentina()) {
    fe->ResetInvoice();
    // The total is net plus VAT: 100 + 21 = 121.
    ASSERT_EQ(fe->AddInvoice(1, 99, 0, number, number, date, 121, 0, 100, 0, 0, 0, 0, "PES", 1),
              S_OK);
    ASSERT_EQ(fe->AddVat(5, 100, 21), S_OK);
  }

  static std::string Text(Iwsfev1* fe, HRESULT (Iwsfev1::*op)(std::string*)) {
    std::string s;
    (fe->*op)(&s);
    return s;
  }
  // Reads index 0 only, enough for the single voucher AddVoucher makes.
  static std::string Item(Iwsfev1* fe, HRESULT (Iwsfev1::*op)(int32_t, std::string*)) {
    std::string s;
    (fe->*op)(0, &s);
    return s;
  }
  static int32_t Code(Iwsfev1* fe) {
    // Starts at -1 so that a code never written does not read as 0.
    int32_t c = -1;
    fe->ErrorCode(&c);
    return c;
  }

  static inline TempDir* pki_dir_ = nullptr;
  static inline std::string other_pki_;
  static inline void* library_ = nullptr;
  TempDir dir_;
};

}  // namespace e2e

#endif  // VANDREL_TESTS_E2E_COMPONENT_FIXTURE_H_
