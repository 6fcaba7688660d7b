// The libraries a Linux program or shared library needs at its start, as
// `readelf -d` lists them: what keeps a start cheap, and what a machine
// without one of them sees.
#ifndef VANDREL_TESTS_SUPPORT_ELF_NEEDED_H_
#define VANDREL_TESTS_SUPPORT_ELF_NEEDED_H_

#include <string>
#include <vector>

namespace testing_support {

// The DT_NEEDED names of a 64-bit ELF file; empty when it is not one.
std::vector<std::string> NeededLibraries(const std::string& path);

}  // namespace testing_support

#endif  // VANDREL_TESTS_SUPPORT_ELF_NEEDED_H_
