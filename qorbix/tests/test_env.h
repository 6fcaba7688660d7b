// Setting the environment from tests on both builds: the Windows C
// library has _putenv_s where POSIX has setenv.
#ifndef QORBIX_TESTS_TEST_ENV_H_
#define QORBIX_TESTS_TEST_ENV_H_

#include <cstdlib>
#include <ctime>
#include <string>

namespace qorbix {

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// Argentina's zone (UTC-3, no summer time) in the C library's own TZ
// syntax, so no time-zone database is needed.
#ifdef _WIN32
constexpr const char* kArgentinaTz = "ART3";
inline void ReadTz() { _tzset(); }
#else
constexpr const char* kArgentinaTz = "<-03>3";
inline void ReadTz() { tzset(); }
#endif

}  // namespace qorbix

#endif  // QORBIX_TESTS_TEST_ENV_H_
