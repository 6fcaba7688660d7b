/*
 * Checks the component's settings from two sides: the variables it declares against those the
 * READMEs list, and the values ReadConfig makes of the environment. The tests change the
 * environment of the whole process, so each variable set here is unset again before the test ends.
 */
#include "qorbix/config.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "qorbix/tests/test_env.h"
#include "tests/support/readme_settings.h"

namespace qorbix {
namespace {

// vandrel's README lists the shop's settings; the component's own README
// every QORBIX_ variable, the diagnostic ones included.
TEST(Config, ReadmesListExactlyWhatIsRead) {
  // `documented` is the part of `all` marked for the shop's README. Comparing whole sets catches a
  // variable missing from a README as well as one listed there but no longer declared.
  std::set<std::string> documented, all;
  for (const ConfigVariable& v : ConfigVariables()) {
    const std::string name = v.name;
    // True for names that do not start with the prefix; they are left out of both sets.
    if (name.rfind("QORBIX_", 0) != 0) continue;
    all.insert(name);
    if (v.documented) documented.insert(name);
  }
  const std::string source = VANDREL_SOURCE_DIR;
  using testing_support::DocumentedSettings;
  EXPECT_EQ(DocumentedSettings(source + "/README.md", "QORBIX_"), documented);
  EXPECT_EQ(DocumentedSettings(source + "/qorbix/README.md", "QORBIX_"), all);
}

TEST(Config, ValuesAndDefaults) {
  struct Case {
    const char* timeout;
    long seconds;
    const char* receptor;
    int condition;
    bool valid;
  };
  // An empty value counts as not set: 60 seconds, condition 0, still valid. A bad receptor such as
  // "100" or "consumidor" also gives 0, so only `receptor_valid` tells it from an absent one.
  const Case cases[] = {
      {"", 60, "", 0, true},       {"5", 5, "15", 15, true},
      {"0", 60, "0", 0, false},    {"5s", 60, "consumidor", 0, false},
      {"-1", 60, "100", 0, false},
  };
  for (const Case& c : cases) {
    SetEnv("QORBIX_TIMEOUT", c.timeout);
    SetEnv("QORBIX_CONDICION_IVA_RECEPTOR", c.receptor);
    // Read anew for each case, after both variables are set.
    const Config config = ReadConfig();
    EXPECT_EQ(config.timeout_seconds, c.seconds) << c.timeout;
    EXPECT_EQ(config.receptor_condition, c.condition) << c.receptor;
    EXPECT_EQ(config.receptor_valid, c.valid) << c.receptor;
  }
  UnsetEnv("QORBIX_TIMEOUT");
  UnsetEnv("QORBIX_CONDICION_IVA_RECEPTOR");
  EXPECT_EQ(ReadConfig().tls_ciphers, "DEFAULT@SECLEVEL=1");
  EXPECT_EQ(ReadConfig().curl_library, "libcurl.so.4");
  SetEnv("QORBIX_CA_FILE", "ca.crt");
  EXPECT_EQ(ReadConfig().ca_file, "ca.crt");
  UnsetEnv("QORBIX_CA_FILE");
}

}  // namespace
}  // namespace qorbix
