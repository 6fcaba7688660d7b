// What vandrel needs at every start. The calling application starts it once
// per row with adf: libcrypto (csr and diag only, loaded when they run) must
// not be among them, nor the component's libraries.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/elf_needed.h"
#include "tests/support/process.h"

namespace ts = testing_support;

namespace {

TEST(NeededLibraries, VandrelStartsWithoutLibcrypto) {
  if (ts::WindowsBuildUnderTest()) GTEST_SKIP() << "an ELF question";
  std::string all;
  for (const std::string& n : ts::NeededLibraries(ts::DistDir() + "/vandrel")) all += n + " ";
  // The list was read at all: the C library is always there.
  EXPECT_NE(all.find("libc.so.6"), std::string::npos) << all;
  for (const char* heavy : {"libcrypto", "libssl", "libcurl", "libqorbix"})
    EXPECT_EQ(all.find(heavy), std::string::npos) << heavy << ": " << all;
}

}  // namespace
