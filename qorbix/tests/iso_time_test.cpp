/*
 * Checks the two time readers and the time writer against known Unix seconds. Spellings of the
 * same instant must give the same number, and malformed text must make the reader return false.
 * The writer is checked by reading its output back, so that test does not depend on the machine's
 * zone.
 */
#include "qorbix/iso_time.h"

#include <gtest/gtest.h>

namespace qorbix {
namespace {

TEST(IsoTime, ReadsWsaaTimesWithAnyZone) {
  const std::time_t noon_utc = 1797336000;  // 2026-12-15T12:00:00Z
  struct Case {
    const char* text;
    std::time_t expected;
  } cases[] = {
      {"2026-12-15T12:00:00Z", noon_utc},          {"2026-12-15T09:00:00-03:00", noon_utc},
      {"2026-12-15T09:00:00.517-03:00", noon_utc}, {"2026-12-15T13:30:00+01:30", noon_utc},
      {"2026-12-15T12:00:00", noon_utc},
  };
  // 09:00 at -03:00 and 13:30 at +01:30 are both 12:00 UTC; a fraction of a second is dropped, and
  // a time with no zone counts as UTC.
  for (const Case& c : cases) {
    std::time_t t = 0;
    EXPECT_TRUE(ParseIsoTime(c.text, &t)) << c.text;
    EXPECT_EQ(t, c.expected) << c.text;
  }
  for (const char* bad : {"", "2026-12-15", "2026-13-01T00:00:00Z", "2026-12-15T12:00:00-0300",
                          "tomorrow", "2026-12-15T12:00:00Zjunk"}) {
    std::time_t t = 0;
    EXPECT_FALSE(ParseIsoTime(bad, &t)) << bad;
  }
}

TEST(IsoTime, WritesLocalTimeThatReadsBack) {
  const std::time_t when = 1797336000;
  std::string text = FormatIsoTime(when);
  EXPECT_EQ(text.size(), 25u) << text;  // yyyy-mm-ddThh:mm:ss+hh:mm
  std::time_t back = 0;
  ASSERT_TRUE(ParseIsoTime(text, &back)) << text;
  EXPECT_EQ(back, when);
}

TEST(IsoTime, ReadsTheHttpDateServersSend) {
  std::time_t t = 0;
  ASSERT_TRUE(ParseHttpDate("Tue, 15 Dec 2026 12:00:00 GMT", &t));
  EXPECT_EQ(t, 1797336000);
  ASSERT_TRUE(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", &t));
  EXPECT_EQ(t, 784111777);
  // The month must be the English name, the zone must be GMT, and the older form with dashes and a
  // two-digit year is refused.
  for (const char* bad : {"", "Tue, 15 Dec 2026 12:00:00", "Tue, 15 Dic 2026 12:00:00 GMT",
                          "Tuesday, 15-Dec-26 12:00:00 GMT", "Tue, 15 Dec 2026 25:00:00 GMT",
                          "Tue, 15 Dec 2026 12:00:00 UTC"}) {
    EXPECT_FALSE(ParseHttpDate(bad, &t)) << bad;
  }
}

}  // namespace
}  // namespace qorbix
