#include "dbase/index_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

constexpr uint64_t kWorthRowsPerKey = 64;

// The code table: open addressing over twice the codes, so that it never
// fills.
constexpr size_t kSlots = 512;

template <typename T>
T Load(const char* bytes) {
  T v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// The last bytes of a field, one to seven, as one word: two loads that
// overlap, each within the field.
uint64_t Tail(const char* bytes, size_t length) {
  if (length >= 4)
    return uint64_t{Load<uint32_t>(bytes)} << 32 | Load<uint32_t>(bytes + length - 4);
  if (length >= 2)
    return uint64_t{Load<uint16_t>(bytes)} << 16 | Load<uint16_t>(bytes + length - 2);
  return static_cast<unsigned char>(bytes[0]);
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

bool SameBytes(const char* a, const char* b, size_t length) {
  for (; length >= 8; a += 8, b += 8, length -= 8)
    if (Load<uint64_t>(a) != Load<uint64_t>(b)) return false;
  return length == 0 || Tail(a, length) == Tail(b, length);
}

size_t SlotOf(Key key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 55); }

// The whole number below kNoNumber whose key `key` is, if it is one.
bool SmallNumber(Key key, uint32_t* number) {
  if ((key >> 63) == 0) return false;  // below zero
  const uint64_t bits = key & ~(uint64_t{1} << 63);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  if (!(value < kNoNumber) || value != std::floor(value)) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

void AddBlockSums(const Field& field, uint16_t record_length, const char* records, uint32_t count,
                  std::vector<uint64_t>* sums) {
  const size_t length = static_cast<size_t>(field.length);
  const char* bytes = records + field.offset;
  for (uint32_t first = 0; first < count; first += kSumRecords) {
    const uint32_t n = std::min(kSumRecords, count - first);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (uint32_t i = 0; i < n; ++i, bytes += record_length) {
      size_t at = 0;
      for (; at + 8 <= length; at += 8) h = Mix(h, Load<uint64_t>(bytes + at));
      if (at < length) h = Mix(h, Tail(bytes + at, length - at));
    }
    sums->push_back(h);
  }
}

bool WorthPages(uint32_t entries, uint32_t distinct) {
  return entries <= uint64_t{distinct} * kWorthRowsPerKey;
}

ColumnKeys::ColumnKeys(const Field& field, uint32_t records, bool keep_all)
    : field_(&field),
      records_(records),
      keep_all_(keep_all),
      last_(field.length, '\0'),
      slots_(kSlots) {
  // No room for every record's code up front: a column stays codes for
  // its first few thousand records only, unless it keeps all of them.
  if (keep_all) codes_.reserve(records);
}

void ColumnKeys::Add(const char* records, uint16_t record_length, uint32_t first, uint32_t count) {
  if (form_ == Form::kLost) return;
  const char* bytes = records + field_->offset;
  for (uint32_t recno = first; recno < first + count; ++recno, bytes += record_length) {
    if (recno == 0 || !SameBytes(last_.data(), bytes, last_.size())) Learn(bytes);
    switch (form_) {
      case Form::kCodes:
        codes_.push_back(last_code_);
        entries_ += last_code_ != 0;
        if (!keep_all_ && entries_ > kMaxCodes * kWorthRowsPerKey) {
          form_ = Form::kCounted;
          LargeVector<uint8_t>().swap(codes_);
        }
        break;
      case Form::kCounted: entries_ += last_code_ != 0; break;
      case Form::kLost: return;
      case Form::kNumbers:
        numbers_.push_back(last_number_);
        entries_ += last_number_ != kNoNumber;
        break;
      case Form::kEntries:
        if (last_keyed_) all_.push_back(KeyEntry(last_key_, recno));
        break;
    }
  }
}

// A field's bytes unlike the last ones: their key, in the column's form,
// which the key may change.
void ColumnKeys::Learn(const char* bytes) {
  std::memcpy(&last_[0], bytes, last_.size());
  last_keyed_ = FieldKey(*field_, bytes, &last_key_);
  if (form_ == Form::kCodes || form_ == Form::kCounted)
    last_code_ = last_keyed_ ? Code(last_key_) : 0;
  if (form_ == Form::kNumbers) {
    uint32_t n = kNoNumber;
    if (last_keyed_ && !SmallNumber(last_key_, &n)) ToEntries();
    last_number_ = n;
    low_ = n != kNoNumber ? std::min(low_, n) : low_;
    high_ = n != kNoNumber ? std::max(high_, n) : high_;
  }
}

// The code of `key`, given a new one if it has none. One key more than
// codes can tell turns the column into numbers or entries.
uint8_t ColumnKeys::Code(Key key) {
  size_t s = SlotOf(key);
  for (; slots_[s] != 0; s = (s + 1) % kSlots)
    if (dictionary_[slots_[s] - 1] == key) return slots_[s];
  if (dictionary_.size() == kMaxCodes && form_ == Form::kCounted) {
    form_ = Form::kLost;
    Release();
    return 0;
  }
  if (dictionary_.size() == kMaxCodes) {
    uint32_t n;
    bool numbers = Ordered(*field_) && SmallNumber(key, &n);
    for (Key k : dictionary_) numbers = numbers && SmallNumber(k, &n);
    if (numbers) ToNumbers();
    else ToEntries();
    return 0;
  }
  dictionary_.push_back(key);
  slots_[s] = static_cast<uint8_t>(dictionary_.size());
  return slots_[s];
}

void ColumnKeys::ToNumbers() {
  std::vector<uint32_t> of(dictionary_.size());
  for (size_t c = 0; c < dictionary_.size(); ++c) {
    SmallNumber(dictionary_[c], &of[c]);
    low_ = std::min(low_, of[c]);
    high_ = std::max(high_, of[c]);
  }
  numbers_.reserve(records_);
  for (uint8_t code : codes_) numbers_.push_back(code != 0 ? of[code - 1] : kNoNumber);
  form_ = Form::kNumbers;
  LargeVector<uint8_t>().swap(codes_);
  std::vector<uint8_t>().swap(slots_);
}

void ColumnKeys::ToEntries() {
  all_.reserve(records_);
  if (form_ == Form::kCodes) {
    for (uint32_t r = 0; r < codes_.size(); ++r)
      if (codes_[r] != 0) all_.push_back(KeyEntry(dictionary_[codes_[r] - 1], r));
  } else {
    for (uint32_t r = 0; r < numbers_.size(); ++r)
      if (numbers_[r] != kNoNumber) all_.push_back(KeyEntry(NumberKey(numbers_[r]), r));
  }
  form_ = Form::kEntries;
  LargeVector<uint8_t>().swap(codes_);
  std::vector<uint8_t>().swap(slots_);
  LargeVector<uint32_t>().swap(numbers_);
}

void ColumnKeys::Finish(KeyEntries* scratch) {
  if (form_ == Form::kLost) return;  // kept_ stays false
  if (form_ == Form::kCodes || form_ == Form::kCounted) {
    distinct_ = static_cast<uint32_t>(dictionary_.size());
    kept_ = WorthPages(entries_, distinct_);
    if (!kept_) return Release();
    ToEntries();
  }
  // Counting needs room for every number between the lowest and the
  // highest: a few times the records at most.
  if (form_ == Form::kNumbers && entries_ > 0 &&
      high_ - low_ >= std::max<uint64_t>(uint64_t{records_} * 4, 1 << 16))
    ToEntries();
  if (form_ == Form::kNumbers) {
    if (entries_ > 0) SortByNumber(numbers_, low_, high_, &order_, &ends_);
    LargeVector<uint32_t>().swap(numbers_);
    distinct_ = 0;
    for (size_t n = 0; n < ends_.size(); ++n) distinct_ += ends_[n] != (n == 0 ? 0 : ends_[n - 1]);
  } else {
    SortByKey(&all_, scratch);
    entries_ = static_cast<uint32_t>(all_.size());
    distinct_ = 0;
    for (size_t i = 0; i < all_.size(); ++i) distinct_ += i == 0 || all_[i].key != all_[i - 1].key;
  }
  kept_ = WorthPages(entries_, distinct_);
  if (!kept_) Release();
}

size_t ColumnKeys::Take(size_t most, std::vector<Key>* keys, std::vector<uint32_t>* records) {
  size_t n = 0;
  if (form_ == Form::kNumbers) {
    for (; n < most && taken_ < order_.size(); ++n, ++taken_) {
      while (taken_ >= ends_[taken_number_]) ++taken_number_;
      keys->push_back(NumberKey(low_ + taken_number_));
      records->push_back(order_[taken_]);
    }
  } else {
    for (; n < most && taken_ < all_.size(); ++n, ++taken_) {
      // Copies: a packed member must not be bound to a reference.
      keys->push_back(Key{all_[taken_].key});
      records->push_back(uint32_t{all_[taken_].record});
    }
  }
  return n;
}

void ColumnKeys::Release() {
  LargeVector<uint8_t>().swap(codes_);
  LargeVector<uint32_t>().swap(numbers_);
  LargeVector<uint32_t>().swap(order_);
  LargeVector<uint32_t>().swap(ends_);
  KeyEntries().swap(all_);
}

}  // namespace vandrel::dbase
