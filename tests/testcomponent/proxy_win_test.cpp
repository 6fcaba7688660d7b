// vandrel's view of the component under real COM: the proxy over
// testcomponent.dll, registered with the system's regsvr32, carries texts
// both ways as UTF-8 and raises the component's failure text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "component/proxy/wsfev1_proxy.h"
#include "tests/support/win_test_support.h"

using namespace vandrel::proxy;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProxyTest : public testing::Test {
 protected:
  void SetUp() override {
    // A failed registration is fatal here, so the test body never runs without the component
    // registered.
    ASSERT_EQ(Regsvr32(L"/s \"" + ProgramFolder() + L"testcomponent.dll\""), 0u);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the component reads it.
    std::ofstream(script_) << "Authorize fail Sin respuesta de AFIP: ñandú\n";
    // The component appends to its log, so lines left by an earlier run could satisfy the searches
    // below.
    std::remove(log_.c_str());
    // Both variables are set before the component is created, because it loads its script during
    // creation.
    _putenv_s("TESTCOMP_SCRIPT", script_.c_str());
    _putenv_s("TESTCOMP_LOG", log_.c_str());
  }
  std::string script_ = "proxy_test_script.txt";
  std::string log_ = "proxy_test_log.txt";
};

TEST_F(ProxyTest, TextsCrossAsUtf8AndFailuresRaiseTheComponentsText) {
  ComPtr<Iwsfev1> component = CreateComInstance<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1);
  Wsfev1Proxy wsfe(component.Get());
  EXPECT_TRUE(wsfe.Login("certificado.crt", "clave.key", "https://wsaa/ñ"));
  wsfe.AddInvoice(1, 80, 20111111112, 7, 7, "20261215", 121, 0, 100, 0, 0, 0, 0, "PES", 1);
  // QueriedField is not scripted, so it answers with the date AddInvoice was just given.
  EXPECT_EQ(wsfe.QueriedField("CbteFch"), "20261215");
  EXPECT_EQ(wsfe.ItemCae(0), "12345678901234");
  EXPECT_EQ(wsfe.ErrorCode(), 0);
  try {
    wsfe.Authorize(7, 1);
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message(), "Sin respuesta de AFIP: ñandú");
  }
  // The log can be read while the component still lives, since it closes the file after each call.
  std::string log = ReadAll(log_);
  EXPECT_NE(log.find("Login(\"certificado.crt\", \"clave.key\", \"https://wsaa/ñ\")"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Authorize(7, 1)"), std::string::npos) << log;
}

}  // namespace
