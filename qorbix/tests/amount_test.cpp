/*
 * Checks how amounts and plain numbers become text, directly and by way of whole cents.
 */
#include "qorbix/wsfe/amount.h"

#include <gtest/gtest.h>

namespace qorbix {
namespace {

TEST(Amount, TwoDecimalsWithPointWhateverTheValue) {
  // The values try the rounding: 0.1 + 0.2 lies slightly above 0.3 and prints as 0.30,
  // 99.995000001 carries into 100.00, and -0.001 loses its minus sign along with its digits.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0.00"},
      {181.004, "181.00"},
      {0.13, "0.13"},
      {-0.13, "-0.13"},
      {10.5, "10.50"},
      {-0.001, "0.00"},
      {21.0 * 100 / 100, "21.00"},
      {1234567890.12, "1234567890.12"},
      {0.1 + 0.2, "0.30"},
      {99.995000001, "100.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAmount(c.value), c.text) << c.value;
    // The cents agree with the printed text, so sums match what is sent.
    EXPECT_EQ(FormatCents(AmountCents(c.value)), c.text) << c.value;
  }
}

TEST(Amount, WholeAndShortestNumbers) {
  // Eleven digits exceed 32 bits and must still print in full, without an exponent.
  EXPECT_EQ(FormatWhole(20111111112.0), "20111111112");
  EXPECT_EQ(FormatWhole(0), "0");
  EXPECT_EQ(FormatWhole(43), "43");
  EXPECT_EQ(FormatDecimal(1.0), "1");
  EXPECT_EQ(FormatDecimal(3.5), "3.5");
}

}  // namespace
}  // namespace qorbix
