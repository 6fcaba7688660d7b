#include <gtest/gtest.h>

#include "entry/entry.h"

namespace {

const char kCp1252[] = "CP1252";

TEST(CommandLine, RebuiltFromArguments) {
  EXPECT_EQ(BuildCommandLine({}, kCp1252), "");
  EXPECT_EQ(BuildCommandLine({"aut", "-cuit", "20"}, kCp1252), "aut -cuit 20");
  EXPECT_EQ(BuildCommandLine({"\"\"", "aut", "", "-salida", "my file.txt"}, kCp1252),
            "aut -salida my file.txt");
  EXPECT_EQ(BuildCommandLine({"adt", "-desc", "\"a\"\"b\""}, kCp1252), "adt -desc ab");
  EXPECT_EQ(BuildCommandLine({" ", "\t"}, kCp1252), "");
  // Not UTF-8: read in the ANSI code page.
  EXPECT_EQ(BuildCommandLine({"adt", "-desc", "Percepci\xf3n"}, kCp1252),
            "adt -desc Percepci\xc3\xb3n");
}

}  // namespace
