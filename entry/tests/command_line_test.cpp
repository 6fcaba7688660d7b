#include <gtest/gtest.h>

#include "entry/entry.h"

namespace {

TEST(CommandLine, RebuiltFromArguments) {
  EXPECT_EQ(BuildCommandLine({}), "");
  EXPECT_EQ(BuildCommandLine({"aut", "-cuit", "20"}), "aut -cuit 20");
  EXPECT_EQ(BuildCommandLine({"\"\"", "aut", "", "-salida", "my file.txt"}),
            "aut -salida my file.txt");
  EXPECT_EQ(BuildCommandLine({"adt", "-desc", "\"a\"\"b\""}), "adt -desc ab");
  EXPECT_EQ(BuildCommandLine({" ", "\t"}), "");
  // Not UTF-8: read in the ANSI code page (CP1252 unless set otherwise).
  EXPECT_EQ(BuildCommandLine({"adt", "-desc", "Percepci\xf3n"}),
            "adt -desc Percepci\xc3\xb3n");
}

}  // namespace
