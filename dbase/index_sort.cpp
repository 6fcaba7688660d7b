#include "dbase/index_sort.h"

#include <algorithm>
#include <utility>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// Eleven bits a pass: the counts stay in the first-level cache, and the
// 29 bits in which the keys of the numbers 1 to 500,000 differ take three
// passes.
constexpr int kDigitBits = 11;
constexpr size_t kBuckets = size_t{1} << kDigitBits;

}  // namespace

void SortByKey(KeyEntries* entries, KeyEntries* scratch) {
  KeyEntries& a = *entries;
  const size_t n = a.size();
  Key all = ~Key{0}, any = 0;
  bool sorted = true;
  for (size_t i = 0; i < n; ++i) {
    const Key k = a[i].key;
    all &= k;
    any |= k;
    sorted = sorted && (i == 0 || a[i - 1].key <= k);
  }
  if (sorted) return;  // equal keys are in record order already
  const Key differ = all ^ any;
  const int low = __builtin_ctzll(differ), high = 64 - __builtin_clzll(differ);
  scratch->resize(n);
  KeyEntry* from = a.data();
  KeyEntry* to = scratch->data();
  std::vector<size_t> at(kBuckets);
  for (int shift = low; shift < high; shift += kDigitBits) {
    std::fill(at.begin(), at.end(), 0);
    for (size_t i = 0; i < n; ++i) ++at[(from[i].key >> shift) & (kBuckets - 1)];
    if (std::find(at.begin(), at.end(), n) != at.end()) continue;  // one digit for all
    size_t sum = 0;
    for (size_t& c : at) sum += std::exchange(c, sum);
    for (size_t i = 0; i < n; ++i) to[at[(from[i].key >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != a.data()) a.swap(*scratch);
}

void SortByNumber(const LargeVector<uint32_t>& numbers, uint32_t low, uint32_t high,
                  LargeVector<uint32_t>* order, LargeVector<uint32_t>* ends) {
  LargeVector<uint32_t>& at = *ends;
  at.assign(size_t{high - low} + 1, 0);
  for (uint32_t n : numbers)
    if (n != kNoNumber) ++at[n - low];
  uint32_t sum = 0;
  for (uint32_t& c : at) sum += std::exchange(c, sum);  // now where each number starts
  order->resize(sum);
  for (uint32_t r = 0; r < numbers.size(); ++r)
    if (numbers[r] != kNoNumber) (*order)[at[numbers[r] - low]++] = r;  // and now where it ends
}

}  // namespace vandrel::dbase
