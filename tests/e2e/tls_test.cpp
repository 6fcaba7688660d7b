// AFIP's front ends offer TLS 1.2 with a 1024-bit DH group only, which is
// what the sandbox serves with --legacy-dh. A client at OpenSSL's default
// level cannot connect to them; the component, at QORBIX_TLS_CIPHERS'
// default, gets its CAE, with every certificate check in place.
#include "tests/e2e/component_fixture.h"

namespace e2e {
namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;

std::string CallError(IUnknown* object) {
  std::string why;
  object->GetErrorInfo(&why);
  return why;
}

TEST_F(ComponentTest, GetsCaeFromFrontEndsThatOfferOnlyLegacyDh) {
  SandboxOptions o;
  o.legacy_dh = true;
  auto sandbox = StartWith(o);

  ProcessResult curl = RunProcess({"/usr/bin/curl", "-sS", "-o", "/dev/null", "--cacert",
                                   pki() + "/ca.crt", sandbox->WsfeUrl()});
  EXPECT_NE(curl.exit_code, 0);
  EXPECT_NE(curl.err.find("dh key too small"), std::string::npos) << curl.err;

  Iwsfev1* fe = LoggedIn(*sandbox);
  VARIANT_BOOL ok = VARIANT_FALSE;
  AddVoucher(fe, 1);
  ASSERT_EQ(fe->Authorize(1, 6, &ok), S_OK) << CallError(fe) << sandbox->Log();
  EXPECT_TRUE(ok);
  EXPECT_EQ(Item(fe, &Iwsfev1::ItemResult), "A");
  EXPECT_EQ(Item(fe, &Iwsfev1::ItemCae).size(), 14u);
  fe->Release();

  // The setting decides: at OpenSSL's default level, or with a string
  // OpenSSL does not know, the request fails saying where to look. (The
  // login itself comes from the kept ticket.)
  struct Case {
    const char* ciphers;
    const char* expected;
  } cases[] = {
      {"DEFAULT@SECLEVEL=2", "dh key too small"},
      {"NO-SUCH-CIPHER", "QORBIX_TLS_CIPHERS \"NO-SUCH-CIPHER\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ciphers);
    setenv("QORBIX_TLS_CIPHERS", c.ciphers, 1);
    fe = LoggedIn(*sandbox);
    EXPECT_TRUE(Failed(fe->LastAuthorized(1, 6, &ok)));
    std::string why = CallError(fe);
    EXPECT_NE(why.find("fallo la conexion segura (TLS) con 127.0.0.1:"), std::string::npos) << why;
    EXPECT_NE(why.find("QORBIX_TLS_CIPHERS"), std::string::npos) << why;
    EXPECT_NE(why.find(c.expected), std::string::npos) << why;
    fe->Release();
  }
  EXPECT_EQ(sandbox->Calls("LoginCms"), 1);
}

}  // namespace
}  // namespace e2e
