#include <gtest/gtest.h>

#include "entry/entry.h"
#include "run/parameter_parser.h"

using namespace vandrel::entry;

namespace {

const char kCp1252[] = "CP1252";

TEST(CommandLine, RebuiltFromArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{}, ""},
      {{"aut", "-cuit", "20"}, "aut -cuit 20"},
      {{"\"\"", "\"adf\"", "", "-salida", "\"r.txt\""}, "adf -salida r.txt"},
      {{"adt", "-desc", "\"a\"\"b\""}, "adt -desc ab"},
      {{" ", "\t"}, ""},
      {{"aut", " ", "-cuit", "20"}, "aut -cuit 20"},
      // Of several arguments, one with a blank stays one value.
      {{"aut", "-salida", "my file.txt"}, "aut -salida \"my file.txt\""},
      {{"csr", "-empresa", "Raz\xc3\xb3n social", "-cuit", "20111111112"},
       "csr -empresa \"Raz\xc3\xb3n social\" -cuit 20111111112"},
      {{"adt", "-desc", "el \"mejor\" precio"}, "adt -desc \"el \"\"mejor\"\" precio\""},
      {{"adt", "-desc", "a\tb"}, "adt -desc \"a\tb\""},
      // One argument is a whole command line, read as it always was.
      {{"aut -cuit 20 -salida \"my file.txt\""}, "aut -cuit 20 -salida my file.txt"},
      // Not UTF-8: read in the ANSI code page (CP1252 unless set otherwise).
      {{"adt", "-desc", "Percepci\xf3n"}, "adt -desc Percepci\xc3\xb3n"},
      {{"adt", "-desc", "Percepci\xf3n del 3%"}, "adt -desc \"Percepci\xc3\xb3n del 3%\""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildCommandLine(c.arguments, kCp1252), c.line);
}

// The parser reads each argument back as it was given.
TEST(CommandLine, ValuesWithBlanksAndQuotesComeBackWhole) {
  for (const std::string value : {"Raz\xc3\xb3n social S.A.", "el \"mejor\" precio",
                                  "\"entre comillas\"", "a  b", "-empieza con guion"}) {
    ParameterParser parser(BuildCommandLine({"csr", "-empresa", value, "-cuit", "20"}, kCp1252));
    EXPECT_EQ(parser.AsString("empresa"), value);
    EXPECT_EQ(parser.AsString("cuit"), "20");
  }
}

}  // namespace
