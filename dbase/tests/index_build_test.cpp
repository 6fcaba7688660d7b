// A column's keys as an index is made of them: whatever the column holds
// (few values, small whole numbers, numbers far apart, fractions,
// negative numbers, text, blanks, and a column that changes form part
// way), every keyed record comes out once, in key order and record order
// among equal keys, with the right counts. The order and the counts are
// those of a plain sort of the keys FieldKey gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dbase/index_build.h"
#include "dbase/index_key.h"

namespace vandrel::dbase {
namespace {

// Records of one field after the deletion flag, its values as dBase
// writes them (right-aligned numbers, left-aligned text, blank for none).
std::string Records(const Field& f, const std::vector<std::string>& values) {
  std::string bytes;
  for (const std::string& v : values) {
    std::string field(f.length, ' ');
    if (f.type == 'C') field.replace(0, v.size(), v);
    else field.replace(f.length - v.size(), v.size(), v);
    bytes += " " + field;
  }
  return bytes;
}

std::string Number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The keys of `values` as FieldKey gives them, sorted by key and record.
std::vector<std::pair<Key, uint32_t>> Expected(const Field& f, const std::string& records,
                                               size_t count) {
  std::vector<std::pair<Key, uint32_t>> expected;
  for (uint32_t r = 0; r < count; ++r) {
    Key key;
    if (FieldKey(f, records.data() + size_t{r} * (1 + f.length) + f.offset, &key))
      expected.emplace_back(key, r);
  }
  std::sort(expected.begin(), expected.end());
  return expected;
}

uint32_t Distinct(const std::vector<std::pair<Key, uint32_t>>& entries) {
  uint32_t distinct = 0;
  for (size_t i = 0; i < entries.size(); ++i)
    distinct += i == 0 || entries[i].first != entries[i - 1].first;
  return distinct;
}

// Adds the records as a scan hands them over, in chunks.
void AddAll(ColumnKeys* keys, const Field& f, const std::string& records, size_t count) {
  const uint16_t length = static_cast<uint16_t>(1 + f.length);
  for (uint32_t first = 0; first < count; first += 700)
    keys->Add(records.data() + size_t{first} * length, length, first,
              std::min<uint32_t>(700, static_cast<uint32_t>(count) - first));
}

std::vector<std::pair<Key, uint32_t>> TakeAll(ColumnKeys* keys) {
  std::vector<Key> got_keys;
  std::vector<uint32_t> got_records;
  while (keys->Take(256, &got_keys, &got_records) > 0) {
  }
  std::vector<std::pair<Key, uint32_t>> got;
  for (size_t i = 0; i < got_keys.size(); ++i) got.emplace_back(got_keys[i], got_records[i]);
  return got;
}

Field NumberField(int length, int decimals = 0) {
  Field f;
  f.type = 'N';
  f.length = length;
  f.decimals = decimals;
  f.offset = 1;
  return f;
}

struct Case {
  const char* name;
  char type;
  int length, decimals;
  std::function<std::string(int record, std::mt19937& random)> value;
  int records = 3000;
};

TEST(ColumnKeys, EveryKindOfColumnComesOutInKeyOrder) {
  const Case cases[] = {
      {"a few values", 'N', 3, 0, [](int, std::mt19937& r) { return Number(r() % 60, 0); }},
      {"small whole numbers with blanks", 'N', 8, 0,
       [](int i, std::mt19937& r) { return r() % 7 == 0 ? "" : Number(r() % (i + 1) + 1, 0); }},
      {"whole numbers far apart", 'N', 11, 0,
       [](int, std::mt19937& r) { return Number(r() % 90000000000ull, 0); }},
      {"whole numbers too far apart to count", 'N', 9, 0,
       [](int, std::mt19937& r) { return Number(r() % 100000000, 0); }},
      {"fractions", 'N', 10, 2, [](int, std::mt19937& r) { return Number((r() % 5000) / 4.0, 2); }},
      {"negative numbers", 'N', 8, 0,
       [](int, std::mt19937& r) { return Number(static_cast<int>(r() % 2000) - 1000, 0); }},
      {"text", 'C', 12, 0,
       [](int, std::mt19937& r) { return "client " + std::to_string(r() % 700); }},
      {"whole numbers, then a fraction", 'N', 9, 1,
       [](int i, std::mt19937& r) { return Number(i == 2500 ? 7.5 : r() % 3000, 1); }},
      {"whole numbers, the same run of them", 'N', 8, 0,
       [](int i, std::mt19937&) { return Number(i / 3 + 1, 0); }},
      {"nothing but blanks", 'N', 5, 0, [](int, std::mt19937&) { return std::string(); }},
      // As large as the arrays that take huge pages.
      {"a large table's voucher numbers", 'N', 8, 0,
       [](int i, std::mt19937&) { return Number(i / 3 + 1, 0); }, 300000},
      {"a large table's texts", 'C', 12, 0,
       [](int, std::mt19937& r) { return "client " + std::to_string(r() % 90000); }, 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f = NumberField(c.length, c.decimals);
    f.type = c.type;
    std::mt19937 random(5);
    std::vector<std::string> values;
    for (int i = 0; i < c.records; ++i) values.push_back(c.value(i, random));
    const std::string records = Records(f, values);
    const auto expected = Expected(f, records, values.size());

    ColumnKeys keys(f, static_cast<uint32_t>(values.size()));
    AddAll(&keys, f, records, values.size());
    KeyEntries scratch;
    keys.Finish(&scratch);
    EXPECT_EQ(keys.Entries(), expected.size());
    EXPECT_EQ(keys.Distinct(), Distinct(expected));
    ASSERT_EQ(keys.Kept(), WorthPages(keys.Entries(), keys.Distinct()));
    if (keys.Kept()) {
      EXPECT_EQ(TakeAll(&keys), expected);
    }
  }
}

// A column whose few keys name too many records to be worth pages is only
// counted; when more keys come after that, it is lost, and only a
// ColumnKeys that keeps everything gives its entries.
TEST(ColumnKeys, AColumnOfFewKeysIsCountedUntilMoreCome) {
  const Field f = NumberField(6);
  std::vector<std::string> few, then_more;
  for (int i = 0; i < 20000; ++i) {
    few.push_back(i % 11 == 0 ? "" : Number(i % 40, 0));
    then_more.push_back(Number(i < 17000 ? i % 40 : i, 0));
  }
  KeyEntries scratch;
  {
    SCOPED_TRACE("few keys");
    const std::string records = Records(f, few);
    ColumnKeys keys(f, static_cast<uint32_t>(few.size()));
    AddAll(&keys, f, records, few.size());
    EXPECT_FALSE(keys.MayBeKept());
    EXPECT_FALSE(keys.Lost());
    keys.Finish(&scratch);
    const auto expected = Expected(f, records, few.size());
    EXPECT_EQ(keys.Entries(), expected.size());
    EXPECT_EQ(keys.Distinct(), Distinct(expected));
    EXPECT_FALSE(keys.Kept());
  }
  {
    SCOPED_TRACE("more keys after many records");
    const std::string records = Records(f, then_more);
    ColumnKeys keys(f, static_cast<uint32_t>(then_more.size()));
    AddAll(&keys, f, records, then_more.size());
    EXPECT_TRUE(keys.Lost());
    ColumnKeys again(f, static_cast<uint32_t>(then_more.size()), true);
    AddAll(&again, f, records, then_more.size());
    EXPECT_TRUE(again.MayBeKept());
    again.Finish(&scratch);
    const auto expected = Expected(f, records, then_more.size());
    ASSERT_TRUE(again.Kept());
    EXPECT_EQ(TakeAll(&again), expected);
  }
}

}  // namespace
}  // namespace vandrel::dbase
