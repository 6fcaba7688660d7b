// A voucher's total is the sum of its parts as sent: each rounded to the
// cent first. The VAT amounts are computed as the run's statement computes
// them, parcial*iva/100, so that the half cents of real rates show.
#include "sale/amounts.h"

#include <gtest/gtest.h>

using namespace vandrel::sale;

namespace {

double Vat(double base, double rate) { return base * rate / 100; }

TEST(Amounts, RoundsHalvesAwayFromZero) {
  const struct {
    double in, out;
  } cases[] = {{0.125, 0.13}, {-0.125, -0.13}, {1.575, 1.58},    {Vat(7.5, 21), 1.58},
               {9.075, 9.07}, {0.004, 0},      {100.004, 100.0}, {Vat(100.004, 3.5), 3.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundAmount(c.in), c.out) << c.in;
}

TEST(Amounts, TotalIsTheSumOfTheRoundedParts) {
  const struct {
    const char* name;
    std::vector<double> parts;
    double total;
  } cases[] = {
      // Rounding the unrounded sum gave 9.07, which AFIP refuses (10048).
      {"half-cent VAT", {7.50, Vat(7.5, 21)}, 9.08},
      {"two rates", {115, Vat(100, 21), Vat(15, 10.5)}, 137.58},
      {"two half cents of one rate in two rows", {2.5, 2.5, Vat(2.5, 21), Vat(2.5, 21)}, 6.06},
      {"exempt, non-taxed and another tax", {100, 50.005, 10.004, Vat(100.004, 3.5)}, 163.51},
      {"cents that binary cannot hold", {0.1, 0.2, 0.7}, 1.0},
      {"a credit", {-7.5, Vat(-7.5, 21)}, -9.08},
      {"nothing", {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SumOfRoundedParts(c.parts), c.total) << c.name;
}

}  // namespace
