/*
 * Answers questions about voucher types from one constant table. The letter, class C and FCE
 * lookups all go through FindVoucherType, so a new row reaches them at once, while IsExport and
 * ConditionsOf hold their own values and are edited separately.
 */
#include "afip/facts.h"

#include <iterator>

namespace afip {
namespace {

// The scan takes the first match, so a code may appear only once; row order is free.
constexpr VoucherType kTypes[] = {
    {1, 'A', Kind::kInvoice, false},     {2, 'A', Kind::kDebitNote, false},
    {3, 'A', Kind::kCreditNote, false},  {6, 'B', Kind::kInvoice, false},
    {7, 'B', Kind::kDebitNote, false},   {8, 'B', Kind::kCreditNote, false},
    {11, 'C', Kind::kInvoice, false},    {12, 'C', Kind::kDebitNote, false},
    {13, 'C', Kind::kCreditNote, false}, {51, 'M', Kind::kInvoice, false},
    {52, 'M', Kind::kDebitNote, false},  {53, 'M', Kind::kCreditNote, false},
    {201, 'A', Kind::kInvoice, true},    {202, 'A', Kind::kDebitNote, true},
    {203, 'A', Kind::kCreditNote, true}, {206, 'B', Kind::kInvoice, true},
    {207, 'B', Kind::kDebitNote, true},  {208, 'B', Kind::kCreditNote, true},
    {211, 'C', Kind::kInvoice, true},    {212, 'C', Kind::kDebitNote, true},
    {213, 'C', Kind::kCreditNote, true},
};

}  // namespace

const VoucherType* FindVoucherType(int32_t code) {
  // Bound by reference, so the pointer returned is into the static table and stays valid; a copy
  // would dangle.
  for (const VoucherType& t : kTypes)
    if (t.code == code) return &t;
  return nullptr;
}

char LetterOf(int32_t code) {
  const VoucherType* t = FindVoucherType(code);
  return t != nullptr ? t->letter : 0;
}

bool IsClassC(int32_t code) { return LetterOf(code) == 'C'; }

bool IsFce(int32_t code) {
  const VoucherType* t = FindVoucherType(code);
  return t != nullptr && t->fce;
}

bool IsFceInvoice(int32_t code) {
  const VoucherType* t = FindVoucherType(code);
  return t != nullptr && t->fce && t->kind == Kind::kInvoice;
}

// 202 is FCE but no invoice, so it is a note; an unknown code already fails IsFce.
bool IsFceNote(int32_t code) { return IsFce(code) && !IsFceInvoice(code); }

bool IsExport(int32_t code) { return code >= 19 && code <= 21; }

std::vector<int32_t> ConditionsOf(char letter) {
  switch (letter) {
    case 'A':
    case 'M': return {1, 6, 13, 16};
    case 'B': return {4, 5, 7, 8, 9, 10, 15};
    case 'C': return {1, 4, 5, 6, 7, 8, 9, 10, 13, 15, 16};
    default: return {};
  }
}

}  // namespace afip
