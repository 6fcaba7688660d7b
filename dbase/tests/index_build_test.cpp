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

namespace dbf {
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

struct Case {
  const char* name;
  char type;
  int length, decimals;
  std::function<std::string(int record, std::mt19937& random)> value;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.type = c.type;
    f.length = c.length;
    f.decimals = c.decimals;
    f.offset = 1;
    const uint16_t record_length = static_cast<uint16_t>(1 + c.length);
    std::mt19937 random(5);
    std::vector<std::string> values;
    for (int i = 0; i < 3000; ++i) values.push_back(c.value(i, random));
    const std::string records = Records(f, values);

    std::vector<std::pair<Key, uint32_t>> expected;
    for (uint32_t r = 0; r < values.size(); ++r) {
      Key key;
      if (FieldKey(f, records.data() + size_t{r} * record_length + f.offset, &key))
        expected.emplace_back(key, r);
    }
    std::sort(expected.begin(), expected.end());
    uint32_t distinct = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      distinct += i == 0 || expected[i].first != expected[i - 1].first;

    ColumnKeys keys(f, static_cast<uint32_t>(values.size()));
    for (uint32_t first = 0; first < values.size(); first += 700)  // as chunks come
      keys.Add(records.data() + size_t{first} * record_length, record_length, first,
               std::min<uint32_t>(700, static_cast<uint32_t>(values.size()) - first));
    std::vector<KeyEntry> scratch;
    keys.Finish(&scratch);
    EXPECT_EQ(keys.Entries(), expected.size());
    EXPECT_EQ(keys.Distinct(), distinct);
    ASSERT_EQ(keys.Kept(), WorthPages(keys.Entries(), distinct));
    if (!keys.Kept()) continue;
    std::vector<Key> got_keys;
    std::vector<uint32_t> got_records;
    while (keys.Take(256, &got_keys, &got_records) > 0) {
    }
    std::vector<std::pair<Key, uint32_t>> got;
    for (size_t i = 0; i < got_keys.size(); ++i) got.emplace_back(got_keys[i], got_records[i]);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace dbf
