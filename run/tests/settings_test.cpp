/*
 * Checks the environment half of the settings: which variables are declared as documented, and
 * where their values and defaults end up. The tests change the environment of their own process,
 * so the reading test clears what it set before it looks at the defaults.
 */
#include "run/settings.h"

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "tests/support/readme_settings.h"

using namespace vandrel::run;

namespace {

// Both systems' run-time libraries: POSIX setenv, Windows _putenv_s (where
// an empty value removes the variable, which reads the same).
void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}
// With setenv the variable remains, holding an empty value, so the tests count on empty meaning
// not set.
void UnsetEnv(const char* name) { SetEnv(name, ""); }

TEST(EnvironmentSettings, ReadmeTableListsExactlyWhatIsRead) {
  std::set<std::string> read;
  for (const EnvironmentVariable& v : EnvironmentVariables())
    if (v.documented) read.insert(v.name);
  // Set equality catches both a variable the README leaves out and a README entry that is not in
  // the list.
  EXPECT_EQ(testing_support::DocumentedSettings(std::string(VANDREL_SOURCE_DIR) + "/README.md",
                                                "VANDREL_"),
            read);
}

TEST(EnvironmentSettings, ReadOnceIntoTheRunSettings) {
  SetEnv("VANDREL_CODEPAGE", "IBM850");
  SetEnv("VANDREL_DATE_SEPARATOR", "-");
  SetEnv("VANDREL_WSFE_TEST_HOST", "https://127.0.0.1:8443/");
  SetEnv("VANDREL_REGISTRY", "/tmp/classes");
  RunSettings s;
  ReadEnvironmentSettings(&s);
  EXPECT_EQ(s.ansi_code_page, "IBM850");
  EXPECT_EQ(s.date_separator, '-');
  EXPECT_EQ(s.hosts.wsfe_test, "https://127.0.0.1:8443/");
  // The host was given with a trailing slash, yet the address must have a single one before the
  // path.
  EXPECT_EQ(WsfeEndpoint(s.hosts, 0), "https://127.0.0.1:8443/wsfev1/service.asmx");
  EXPECT_EQ(s.class_registry.override_file, "/tmp/classes");
  for (const char* name :
       {"VANDREL_CODEPAGE", "VANDREL_DATE_SEPARATOR", "VANDREL_WSFE_TEST_HOST", "VANDREL_REGISTRY"})
    UnsetEnv(name);
  // Unset or empty: the defaults.
  SetEnv("VANDREL_DATE_SEPARATOR", "");
  // A fresh object, so that no value of the first read can pass for a default.
  RunSettings d;
  ReadEnvironmentSettings(&d);
  EXPECT_EQ(d.ansi_code_page, SystemAnsiCodePage());
  EXPECT_EQ(d.date_separator, '/');
  EXPECT_EQ(WsfeEndpoint(d.hosts, 0), "https://wswhomo.afip.gov.ar/wsfev1/service.asmx");
  EXPECT_EQ(WsaaEndpoint(d.hosts, 1), "https://wsaa.afip.gov.ar/ws/services/LoginCms");
  UnsetEnv("VANDREL_DATE_SEPARATOR");
}

}  // namespace
