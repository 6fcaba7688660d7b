#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/code_page.h"
#include "platform/rtl.h"

using namespace platform;

namespace {

std::string Failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "";
}

TEST(Conversion, Integers) {
  EXPECT_EQ(StrToInt("0"), 0);
  EXPECT_EQ(StrToInt("-15"), -15);
  EXPECT_EQ(StrToInt("+7"), 7);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  for (const char* bad : {"", "-", "12a", "0x10", "$10", " 1", "1.0", "2147483648", "-2147483649",
                          "99999999999999999999"})
    EXPECT_EQ(Failure([&] { StrToInt(bad); }),
              std::string("'") + bad + "' is not a valid integer value");
}

TEST(Conversion, Floats) {
  EXPECT_EQ(StrToFloat("181.004"), 181.004);
  EXPECT_EQ(StrToFloat("-12.5"), -12.5);
  EXPECT_EQ(StrToFloat("1e3"), 1000);
  EXPECT_EQ(StrToFloat(".5"), 0.5);
  EXPECT_EQ(StrToFloat("5."), 5);
  EXPECT_EQ(StrToFloat("20123456789"), 20123456789.0);
  for (const char* bad :
       {"", "1,5", "0x1p3", "inf", "nan", "1e", "1.000,5", "1 000", "e5", ".", "1e999"})
    EXPECT_EQ(Failure([&] { StrToFloat(bad); }),
              std::string("'") + bad + "' is not a valid floating point value");
}

TEST(Conversion, Dates) {
  EXPECT_EQ(FormatDateYYYYMMDD(StrToDate("2026/10/04", '/')), "20261004");
  EXPECT_EQ(FormatDateYYYYMMDD(StrToDate("2024/2/29", '/')), "20240229");
  EXPECT_EQ(FormatDateYYYYMMDD(EncodeDate(1899, 12, 30)), "18991230");
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  for (const char* bad :
       {"//", "2026/02/30", "2026-/1-/04", "2026/13/01", "2026/10", "2026/10/04x", "2023/02/29"})
    EXPECT_EQ(Failure([&] { StrToDate(bad, '/'); }),
              std::string("'") + bad + "' is not a valid date");
}

TEST(Conversion, DateSeparatorFromRegionalSettings) {
  EXPECT_NE(Failure([] { StrToDate("2026/10/04", '-'); }), "");
  EXPECT_EQ(FormatDateYYYYMMDD(StrToDate("2026-10-04", '-')), "20261004");
}

TEST(Rounding, HalvesToEven) {
  EXPECT_EQ(RoundBankers(12.5), 12);
  EXPECT_EQ(RoundBankers(13.5), 14);
  EXPECT_EQ(RoundBankers(10.49), 10);
  EXPECT_EQ(RoundBankers(-2.5), -2);
}

TEST(CodePages, Windows1252BothWays) {
  const std::string utf8 = "Percepci\xC3\xB3n IIBB \xE2\x82\xAC";
  const std::string ansi = FromUtf8(utf8, "CP1252");
  EXPECT_EQ(ansi, "Percepci\xF3n IIBB \x80");
  EXPECT_EQ(ToUtf8(ansi, "CP1252"), utf8);
  // Characters the code page lacks, and broken UTF-8, become "?".
  EXPECT_EQ(FromUtf8("\xE4\xB8\xAD x \xFF", "CP1252"), "? x ?");
}

// The names and holes of code pages read the same whichever converter the
// system has (iconv, or the Windows API).
TEST(CodePages, NamesAndHolesAlike) {
  struct Case {
    const char* codepage;
    std::string utf8, bytes;
  } cases[] = {
      {"IBM850", "\xC3\xB3", "\xA2"},           // o acute in the DOS code page
      {"CP850", "\xC3\x91", "\xA5"},            // N tilde
      {"windows-1252", "\xC3\xB1", "\xF1"},     // any case, with its dash
      {"ISO-8859-15", "\xE2\x82\xAC", "\xA4"},  // the euro of Latin-9
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromUtf8(c.utf8, c.codepage), c.bytes) << c.codepage;
    EXPECT_EQ(ToUtf8(c.bytes, c.codepage), c.utf8) << c.codepage;
  }
  // 0x81 is a hole in 1252, never U+0081; and no look-alike stands in for
  // a character the code page lacks (o with double acute is not "o").
  EXPECT_EQ(ToUtf8("\x81", "CP1252"), "?");
  EXPECT_EQ(FromUtf8("\xC2\x81 \xC5\x91", "CP1252"), "? ?");
  try {
    FromUtf8("x", "NO-SUCH-PAGE");
    ADD_FAILURE() << "an unknown code page converted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown code page: NO-SUCH-PAGE");
  }
}

}  // namespace
