/*
 * Checks the voucher lookups and the buyer conditions against expected values written out here, so
 * that an error in the library's table cannot confirm itself. One test walks the types that exist,
 * one the codes around them, and one the condition lists.
 */
#include "afip/facts.h"

#include <gtest/gtest.h>

namespace {

using afip::Kind;

// AFIP's voucher types as its manual lists them, and what each one means
// for the rules the code applies.
struct Expected {
  int32_t code;
  char letter;
  Kind kind;
  // Stated for each row instead of derived from the letter, so IsClassC is checked on its own.
  bool class_c;
  bool fce_invoice;
  bool fce_note;
};

// The test loops over these rows, not the library's, so a type added only there goes unnoticed
// until it gets a row here too.
const Expected kTypes[] = {
    {1, 'A', Kind::kInvoice, false, false, false},
    {2, 'A', Kind::kDebitNote, false, false, false},
    {3, 'A', Kind::kCreditNote, false, false, false},
    {6, 'B', Kind::kInvoice, false, false, false},
    {7, 'B', Kind::kDebitNote, false, false, false},
    {8, 'B', Kind::kCreditNote, false, false, false},
    {11, 'C', Kind::kInvoice, true, false, false},
    {12, 'C', Kind::kDebitNote, true, false, false},
    {13, 'C', Kind::kCreditNote, true, false, false},
    {51, 'M', Kind::kInvoice, false, false, false},
    {52, 'M', Kind::kDebitNote, false, false, false},
    {53, 'M', Kind::kCreditNote, false, false, false},
    {201, 'A', Kind::kInvoice, false, true, false},
    {202, 'A', Kind::kDebitNote, false, false, true},
    {203, 'A', Kind::kCreditNote, false, false, true},
    {206, 'B', Kind::kInvoice, false, true, false},
    {207, 'B', Kind::kDebitNote, false, false, true},
    {208, 'B', Kind::kCreditNote, false, false, true},
    {211, 'C', Kind::kInvoice, true, true, false},
    {212, 'C', Kind::kDebitNote, true, false, true},
    {213, 'C', Kind::kCreditNote, true, false, true},
};

TEST(VoucherTypes, EachTypeHasItsClassKindAndFamily) {
  for (const Expected& e : kTypes) {
    SCOPED_TRACE(e.code);
    const afip::VoucherType* t = afip::FindVoucherType(e.code);
    // ASSERT, not EXPECT: the lines below dereference t. A missing type therefore ends the test,
    // and the rows after it are not tried.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->letter, e.letter);
    EXPECT_EQ(afip::LetterOf(e.code), e.letter);
    EXPECT_EQ(t->kind, e.kind);
    EXPECT_EQ(afip::IsClassC(e.code), e.class_c);
    EXPECT_EQ(afip::IsFceInvoice(e.code), e.fce_invoice);
    EXPECT_EQ(afip::IsFceNote(e.code), e.fce_note);
    EXPECT_EQ(afip::IsFce(e.code), e.fce_invoice || e.fce_note);
  }
}

// Codes between and beside the real ones (204, 205, 209, 210 sit inside
// the FCE range but do not exist) belong to no class and no family.
TEST(VoucherTypes, CodesAfipDoesNotHaveAreNothing) {
  // 19 is an export voucher, which IsExport accepts but the table does not hold; 14, 54, 200 and
  // 214 lie just outside runs of real codes.
  for (int32_t code : {0, -1, 4, 5, 14, 19, 54, 200, 204, 205, 209, 210, 214}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(afip::FindVoucherType(code), nullptr);
    EXPECT_EQ(afip::LetterOf(code), 0);
    EXPECT_FALSE(afip::IsClassC(code));
    EXPECT_FALSE(afip::IsFce(code));
    EXPECT_FALSE(afip::IsFceInvoice(code));
    EXPECT_FALSE(afip::IsFceNote(code));
  }
}

TEST(BuyerConditions, EachClassTakesAfipsList) {
  // 0 is what LetterOf gives for an unknown code, so passing its result straight on must yield no
  // conditions.
  const struct {
    char letter;
    std::vector<int32_t> conditions;
  } kClasses[] = {
      {'A', {1, 6, 13, 16}},
      {'M', {1, 6, 13, 16}},
      {'B', {4, 5, 7, 8, 9, 10, 15}},
      {'C', {1, 4, 5, 6, 7, 8, 9, 10, 13, 15, 16}},
      {'E', {}},
      {0, {}},
  };
  // Vectors compare element by element, so the ascending order is checked as well as the contents.
  for (const auto& c : kClasses) EXPECT_EQ(afip::ConditionsOf(c.letter), c.conditions) << c.letter;
}

}  // namespace
