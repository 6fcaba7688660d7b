/*
 * Keeps, for each indexed column, a map from a field's key to the ascending numbers of the records
 * that hold it. Build fills several columns in one pass over the file, Added and Changed keep them
 * in step with writes, and Find reads them. Check belongs right after a new lock, since a
 * different stamp throws everything away. The columns share one covered_, so they must all
 * describe the same run of records.
 */
#include "platform/dbf/dbf_index.h"

#include <algorithm>
#include <cstring>

namespace dbf {
namespace {

constexpr size_t kChunkBytes = 1 << 20;

bool Blank(char c) { return c == ' ' || c == '\0'; }

}  // namespace

std::string NumberKey(double value) {
  if (value == 0) value = 0;  // -0 and 0 are one key
  std::string key(sizeof value, '\0');
  std::memcpy(&key[0], &value, sizeof value);
  return key;
}

bool FieldKey(const Field& field, const char* bytes, std::string* key) {
  size_t b = 0, e = field.length;
  while (e > 0 && Blank(bytes[e - 1])) --e;
  switch (field.type) {
    case 'C':
      if (e == 0) return false;
      key->assign(bytes, e);
      return true;
    case 'N':
    case 'F': {
      double v;
      // Text that does not parse yields no key, so the record gets no posting in this column.
      if (!ParseNumber(std::string(bytes, e), &v)) return false;
      *key = NumberKey(v);
      return true;
    }
    case 'D':
      while (b < e && Blank(bytes[b])) ++b;
      if (b == e) return false;
      key->assign(bytes + b, e - b);
      return true;
    case 'L':
      if (e == 0 || std::strchr("TtYyFfNn", bytes[0]) == nullptr) return false;
      *key = std::strchr("TtYy", bytes[0]) != nullptr ? "T" : "F";
      return true;
    default:
      return false;
  }
}

void Index::Check(const Stamp& stamp) {
  if (stamp == stamp_) return;
  Clear();
  stamp_ = stamp;
}

void Index::Clear() {
  columns_.clear();
  covered_ = 0;
}

void Index::Insert(const Field& field, Postings* postings, uint32_t recno,
                   const char* record) {
  std::string key;
  if (record[0] == kDeleted || !FieldKey(field, record + field.offset, &key)) return;
  std::vector<uint32_t>& rows = (*postings)[key];
  // Inserting at the upper bound keeps the list ascending even when an update files a low record
  // late: 5 put into {2, 9} gives {2, 5, 9}.
  rows.insert(std::upper_bound(rows.begin(), rows.end(), recno), recno);
}

void Index::Build(const File& file, const std::vector<int>& columns) {
  const Header& h = file.GetHeader();
  // Older columns that end at another record count cannot share covered_ with new ones, so they
  // are dropped first.
  if (!columns_.empty() && covered_ != h.record_count) Clear();
  std::vector<int> missing;
  for (int c : columns)
    if (!Built(c) && std::find(missing.begin(), missing.end(), c) == missing.end())
      missing.push_back(c);
  if (missing.empty()) return;
  std::vector<Postings*> targets;
  // Adding entries to a std::map does not move the others, so these pointers stay good.
  for (int c : missing) targets.push_back(&columns_[c]);
  // With 100-byte records, 1048576 / 100 gives 10485 records a read. The inner max avoids dividing
  // by a zero length.
  const uint32_t per_chunk =
      std::max<uint32_t>(1, kChunkBytes / std::max<uint16_t>(h.record_length, 1));
  std::string chunk;
  for (uint32_t first = 0; first < h.record_count; first += per_chunk) {
    uint32_t count = std::min(per_chunk, h.record_count - first);
    file.Read(first, count, &chunk);
    for (uint32_t i = 0; i < count; ++i) {
      const char* record = chunk.data() + size_t{i} * h.record_length;
      for (size_t k = 0; k < missing.size(); ++k)
        Insert(h.fields[missing[k]], targets[k], first + i, record);
    }
  }
  covered_ = h.record_count;
}

const std::vector<uint32_t>& Index::Find(int column, const std::string& key) const {
  static const std::vector<uint32_t> kNone;
  auto c = columns_.find(column);
  if (c == columns_.end()) return kNone;
  auto rows = c->second.find(key);
  return rows == c->second.end() ? kNone : rows->second;
}

void Index::Added(const Header& header, uint32_t recno, const std::string& record) {
  if (columns_.empty()) return;
  // With covered_ at 10, record 10 extends the run to 11; record 12 would leave a gap, so the
  // index is dropped and built again when next needed.
  if (recno != covered_) {
    Clear();
    return;
  }
  for (auto& [column, postings] : columns_)
    Insert(header.fields[column], &postings, recno, record.data());
  covered_ = recno + 1;
}

void Index::Changed(const Header& header, uint32_t recno, const std::string& before,
                    const std::string& after) {
  for (auto& [column, postings] : columns_) {
    const Field& f = header.fields[column];
    std::string key;
    // The old bytes tell which list names the record. A field that was blank had no posting, so
    // there is nothing to erase.
    if (FieldKey(f, before.data() + f.offset, &key)) {
      auto it = postings.find(key);
      if (it != postings.end()) {
        auto& rows = it->second;
        auto at = std::lower_bound(rows.begin(), rows.end(), recno);
        if (at != rows.end() && *at == recno) rows.erase(at);
      }
    }
    Insert(f, &postings, recno, after.data());
  }
}

}  // namespace dbf
