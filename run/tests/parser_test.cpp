/*
 * Checks how ParameterParser cuts a command line into a command and named values, and the exact
 * wording of its failures. The splitting test runs a table of command lines through one loop,
 * while the failure test passes each call through Message to compare the exception's text. The
 * last test covers a tax id too large for a 32-bit integer.
 */
#include <gtest/gtest.h>

#include "run/parameter_parser.h"
#include "platform/exception.h"

#include <functional>

using namespace vandrel::run;

namespace {

// A call that raises nothing returns a text no expectation uses, so a missing failure shows up as
// a mismatch.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no failure)";
}

struct Case {
  const char* text;
  const char* command;
  // name=value pairs expected to be stored, and names expected absent.
  std::vector<std::pair<const char*, const char*>> present;
  std::vector<const char*> absent;
};

TEST(Parser, SplitsCommandAndParameters) {
  // The rows fix the less obvious rules. Names ignore case, the last of two equal names wins, and
  // a later "-modo" without a value removes the earlier one. In "-debug -stop 1" the text "-stop"
  // is debug's value and is still read as a name of its own, yet "-12.5" starts no parameter.
  // Inside quotes a doubled quote stands for one, and an empty value counts as absent. Control
  // characters separate words like blanks; the literal is split before "9" because the \x02 escape
  // would otherwise take in that digit.
  const Case cases[] = {
      {"aut", "aut", {}, {"cuit"}},
      {"aut -cuit 20 -pos 3 -tipo 1", "aut", {{"cuit", "20"}, {"pos", "3"}, {"tipo", "1"}}, {}},
      {"-cuit 20", "-cuit", {}, {"cuit", "20"}},
      {"aut -CUIT 5", "aut", {{"cuit", "5"}, {"Cuit", "5"}}, {}},
      {"aut -cuit 1 -cuit 2", "aut", {{"cuit", "2"}}, {}},
      {"aut -modo 1 -modo", "aut", {}, {"modo"}},
      {"aut -debug", "aut", {}, {"debug"}},
      {"aut -debug -stop 1", "aut", {{"debug", "-stop"}, {"stop", "1"}}, {}},
      {"aut  -cuit   5 ", "aut", {{"cuit", "5"}}, {}},
      {"x -a -b c", "x", {{"a", "-b"}, {"b", "c"}}, {}},
      {"x -tot -12.5", "x", {{"tot", "-12.5"}}, {"12.5"}},
      {"x --cuit 7", "x", {{"-cuit", "7"}}, {"cuit"}},
      {"adt -desc \"a b\" -id 3", "adt", {{"desc", "a b"}, {"id", "3"}}, {}},
      {"adt -desc \"say \"\"hi\"\"\"x", "adt", {{"desc", "say \"hi\""}}, {"x"}},
      {"adt -desc \"\" -id 3", "adt", {{"id", "3"}}, {"desc"}},
      {"adt -desc \"open end", "adt", {{"desc", "open end"}}, {}},
      {"\t\x01 aut\x1f-cuit\x02"
       "9",
       "aut",
       {{"cuit", "9"}},
       {}},
  };
  for (const Case& c : cases) {
    // Adds the command line to a failed check's output, since all rows share the same lines.
    SCOPED_TRACE(c.text);
    ParameterParser parser(c.text);
    EXPECT_EQ(parser.Comando(), c.command);
    for (auto [name, value] : c.present) {
      EXPECT_TRUE(parser.Exists(name)) << name;
      EXPECT_EQ(parser.AsString(name), value) << name;
    }
    for (const char* name : c.absent) EXPECT_FALSE(parser.Exists(name)) << name;
  }
}

TEST(Parser, Failures) {
  EXPECT_EQ(Message([] { ParameterParser p(""); }), "Faltan parametros");
  EXPECT_EQ(Message([] { ParameterParser p(" \t\r\n"); }), "Faltan parametros");
  // One line serves all the checks: debug takes "-stop" as its value, and the closing "-cuit" has
  // none, so CheckParam reports it as missing.
  ParameterParser p("aut -debug -stop 1 -x 1,5 -y 1.5 -big 2147483648 -cuit");
  EXPECT_EQ(Message([&] { p.CheckParam("cuit"); }), "Error: Parametro inexistente cuit");
  // The conversion's text stays as it is; the line after it names the
  // parameter, what was given and the form it takes.
  const std::string integer = " debe ser un numero entero, como 15.";
  const std::string number =
      " debe ser un numero con punto decimal y sin separador de miles, como 1210.50.";
  EXPECT_EQ(Message([&] { p.AsInteger("debug"); }),
            "'-stop' is not a valid integer value\r\nEl parametro -debug (-stop)" + integer);
  // An absent parameter converts as empty text, but the second line says it is missing instead of
  // quoting a value.
  EXPECT_EQ(Message([&] { p.AsInteger("absent"); }),
            "'' is not a valid integer value\r\nFalta el parametro -absent, que" + integer);
  EXPECT_EQ(Message([&] { p.AsFloat("x"); }),
            "'1,5' is not a valid floating point value\r\nEl parametro -x (1,5)" + number);
  EXPECT_EQ(Message([&] { p.AsFloat("absent"); }),
            "'' is not a valid floating point value\r\nFalta el parametro -absent, que" + number);
  // 2147483648 is one above the largest int32_t, so it must be refused and not wrap round.
  EXPECT_EQ(
      Message([&] { p.AsInteger("big"); }),
      "'2147483648' is not a valid integer value\r\nEl parametro -big (2147483648)" + integer);
  EXPECT_DOUBLE_EQ(p.AsFloat("y"), 1.5);
  EXPECT_EQ(p.AsInteger("stop"), 1);
}

TEST(Parser, ElevenDigitTaxIdConvertsExactly) {
  ParameterParser p("aut -cuit 20123456789");
  // Whole numbers below 2^53 are exact in a double, which allows a plain equality check.
  EXPECT_EQ(p.AsFloat("cuit"), 20123456789.0);
}

}  // namespace
