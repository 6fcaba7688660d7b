#include "dbase/dbf_index.h"

#include <algorithm>

namespace dbf {
namespace {

constexpr size_t kChunkBytes = 1 << 20;
// A column whose keys name more records than this on average narrows a
// statement too little to be worth its pages.
constexpr uint64_t kWorthRowsPerKey = 64;

// How many records may be read again at every statement (appended, or
// changed by our own writes since the index was made), and how many log
// entries replayed, before the index is made anew.
uint32_t OverlayLimit(uint32_t covered) { return std::max<uint32_t>(4096, covered / 64); }

// The first of a column's pages that may hold `low` or more: the pages
// follow each other in key order.
std::vector<PageRef>::const_iterator FirstPage(const ColumnMeta& m, Key low) {
  return std::lower_bound(m.pages.begin(), m.pages.end(), low,
                          [](const PageRef& p, Key k) { return p.last < k; });
}

// Every column an index file keeps must be one of the table's: writes
// compare the bytes of each such field.
bool NamesColumnsOf(const IndexHeader& index, const Header& table) {
  for (const ColumnMeta& m : index.columns)
    if (m.column >= table.fields.size()) return false;
  return true;
}

}  // namespace

#pragma pack(push, 4)
struct Index::Entry {  // 12 bytes: a million records of a column in 12 MB
  Key key;
  uint32_t record;
  bool operator<(const Entry& o) const {
    return key != o.key ? key < o.key : record < o.record;
  }
};
#pragma pack(pop)

void Index::Forget() {
  valid_ = from_file_ = appendable_ = false;
  columns_.clear();
  pages_.clear();
  dirty_.clear();
  overlay_.clear();
  log_entries_ = 0;
}

const ColumnMeta* Index::Meta(int column) const {
  for (const ColumnMeta& m : columns_)
    if (static_cast<int>(m.column) == column) return &m;
  return nullptr;
}

bool Index::Fresh(const File& file) const { return valid_ && stamp_ == file.GetStamp(); }

void Index::Check(const File& file) {
  // Our own file's log first: a write of ours in another process may have
  // left the table's stamp as it was (the same clock tick).
  if (valid_ && appendable_) Replay(reader_.ReadLog(&log_end_));
  if (!Fresh(file)) Load(file);
}

void Index::Load(const File& file) {
  Forget();
  if (!reader_.Open(path_)) return;
  const IndexHeader& h = reader_.GetHeader();
  if (h.layout != LayoutHash(file.GetHeader()) || !NamesColumnsOf(h, file.GetHeader())) return;
  stamp_ = h.stamp;
  covered_ = h.covered;
  columns_ = h.columns;
  for (const ColumnMeta& m : columns_) wanted_.insert(static_cast<int>(m.column));
  from_file_ = appendable_ = valid_ = true;
  log_end_ = h.log_offset;
  Replay(reader_.ReadLog(&log_end_));
  valid_ = Fresh(file);
}

void Index::Replay(const std::vector<LogEntry>& entries) {
  for (const LogEntry& e : entries) {
    if (!(e.from == stamp_)) {  // not a write that followed ours: no use
      valid_ = appendable_ = false;
      return;
    }
    covered_ = std::min(covered_, e.truncated_to);
    for (uint32_t r : e.changed)
      if (r < covered_) dirty_.insert(r);
    dirty_.erase(dirty_.lower_bound(covered_), dirty_.end());
    stamp_ = e.to;
    ++log_entries_;
    overlay_.clear();
  }
}

bool Index::NeedsBuild(const File& file, const std::vector<KeyRange>& ranges) const {
  if (!valid_) return true;
  const uint32_t count = file.GetHeader().record_count;
  const uint32_t reread = dirty_.size() + (count > covered_ ? count - covered_ : 0);
  if (reread > OverlayLimit(covered_) || log_entries_ > OverlayLimit(covered_)) return true;
  bool unknown = false;
  for (const KeyRange& r : ranges) {
    const ColumnMeta* m = Meta(r.column);
    if (m != nullptr && m->kept) return false;
    unknown = unknown || m == nullptr;
  }
  return unknown;
}

// The kept column whose pages hold the fewest keys in its range.
const KeyRange* Index::Choose(const std::vector<KeyRange>& ranges) const {
  const KeyRange* best = nullptr;
  uint64_t best_count = 0, best_per_key = 0;
  for (const KeyRange& r : ranges) {
    const ColumnMeta* m = Meta(r.column);
    if (m == nullptr || !m->kept) continue;
    uint64_t count = 0;
    for (auto p = FirstPage(*m, r.low); p != m->pages.end() && p->first <= r.high; ++p)
      count += p->entries;
    const uint64_t per_key = m->entries / std::max<uint32_t>(1, m->distinct);
    if (best == nullptr || count < best_count || (count == best_count && per_key < best_per_key)) {
      best = &r;
      best_count = count;
      best_per_key = per_key;
    }
  }
  return best;
}

bool Index::Find(const File& file, const std::vector<KeyRange>& ranges,
                 std::vector<uint32_t>* records) {
  if (ranges.empty()) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0 || NeedsBuild(file, ranges)) Build(file, ranges);
    const KeyRange* best = Choose(ranges);
    if (best == nullptr) return false;
    records->clear();
    if (!FromPages(file, *best, records)) continue;  // a damaged page: make it anew
    FromOverlay(file, *best, records);
    std::sort(records->begin(), records->end());
    records->erase(std::unique(records->begin(), records->end()), records->end());
    return true;
  }
  return false;
}

bool Index::FromPages(const File& file, const KeyRange& range, std::vector<uint32_t>* records) {
  const ColumnMeta* m = Meta(range.column);
  const size_t slot = m - columns_.data();
  const uint32_t count = file.GetHeader().record_count;
  for (auto ref = FirstPage(*m, range.low); ref != m->pages.end() && ref->first <= range.high;
       ++ref) {
    auto at = pages_.find({slot, ref - m->pages.begin()});
    if (at == pages_.end()) {
      Page page;
      if (!from_file_ || !reader_.ReadPage(*ref, &page)) return false;
      at = pages_.emplace(std::make_pair(slot, ref - m->pages.begin()), std::move(page)).first;
    }
    const Page& page = at->second;
    auto b = std::lower_bound(page.keys.begin(), page.keys.end(), range.low);
    auto e = std::upper_bound(b, page.keys.end(), range.high);
    for (auto k = b; k != e; ++k) {
      uint32_t r = page.records[k - page.keys.begin()];
      if (r < count) records->push_back(r);
    }
  }
  return true;
}

// Records the pages cannot vouch for: read from the table, once per
// column for as long as nothing changes.
void Index::FromOverlay(const File& file, const KeyRange& range, std::vector<uint32_t>* records) {
  const Header& h = file.GetHeader();
  if (overlay_count_ != h.record_count) overlay_.clear();
  overlay_count_ = h.record_count;
  auto at = overlay_.find(range.column);
  if (at == overlay_.end()) {
    const Field& f = h.fields[range.column];
    std::vector<std::pair<Key, uint32_t>> keys;
    std::string bytes;
    Key key;
    for (uint32_t r : dirty_) {
      if (r >= h.record_count) break;
      file.Read(r, 1, &bytes);
      if (FieldKey(f, bytes.data() + f.offset, &key)) keys.emplace_back(key, r);
    }
    const uint32_t per_chunk = std::max<uint32_t>(1, kChunkBytes / h.record_length);
    for (uint32_t first = covered_; first < h.record_count; first += per_chunk) {
      const uint32_t n = std::min(per_chunk, h.record_count - first);
      file.Read(first, n, &bytes);
      for (uint32_t i = 0; i < n; ++i)
        if (FieldKey(f, bytes.data() + size_t{i} * h.record_length + f.offset, &key))
          keys.emplace_back(key, first + i);
    }
    std::sort(keys.begin(), keys.end());
    at = overlay_.emplace(range.column, std::move(keys)).first;
  }
  const auto& keys = at->second;
  auto b = std::lower_bound(keys.begin(), keys.end(), std::make_pair(range.low, uint32_t{0}));
  for (auto k = b; k != keys.end() && k->first <= range.high; ++k) records->push_back(k->second);
}

// Reads the whole locked table once, in large blocks, and keys every
// column asked for now or ever.
void Index::Build(const File& file, const std::vector<KeyRange>& ranges) {
  const Header& h = file.GetHeader();
  for (const KeyRange& r : ranges) wanted_.insert(r.column);
  std::vector<int> columns;
  for (int c : wanted_)
    if (c >= 0 && static_cast<size_t>(c) < h.fields.size()) columns.push_back(c);
  std::vector<std::vector<Entry>> entries(columns.size());
  const uint32_t per_chunk = std::max<uint32_t>(1, kChunkBytes / h.record_length);
  std::string chunk;
  Key key;
  for (uint32_t first = 0; first < h.record_count; first += per_chunk) {
    const uint32_t n = std::min(per_chunk, h.record_count - first);
    file.Read(first, n, &chunk);
    for (uint32_t i = 0; i < n; ++i) {
      const char* record = chunk.data() + size_t{i} * h.record_length;
      for (size_t c = 0; c < columns.size(); ++c) {
        const Field& f = h.fields[columns[c]];
        if (FieldKey(f, record + f.offset, &key)) entries[c].push_back({key, first + i});
      }
    }
  }
  Forget();
  stamp_ = file.GetStamp();
  covered_ = h.record_count;
  for (int c : columns) {
    ColumnMeta m;
    m.column = static_cast<uint32_t>(c);
    columns_.push_back(m);
  }
  Store(file, &entries);
  valid_ = true;
}

// Sorts and pages each column, writes them to a new index file and
// reopens it; what cannot be written stays in memory.
void Index::Store(const File& file, std::vector<std::vector<Entry>>* entries) {
  const unsigned mode = FileMode(file.Path());
  IndexWriter writer;
  writer.Open(path_, mode);
  for (size_t c = 0; c < columns_.size(); ++c) {
    std::vector<Entry>& all = (*entries)[c];
    ColumnMeta& m = columns_[c];
    std::sort(all.begin(), all.end());
    m.entries = static_cast<uint32_t>(all.size());
    for (size_t i = 0; i < all.size(); ++i) m.distinct += i == 0 || all[i].key != all[i - 1].key;
    m.kept = m.entries <= uint64_t{m.distinct} * kWorthRowsPerKey;
    for (size_t at = 0; m.kept && at < all.size(); at += kPageEntries) {
      Page page;
      for (size_t i = at; i < std::min(all.size(), at + kPageEntries); ++i) {
        // Copies: a packed member must not be bound to a reference.
        page.keys.push_back(Key{all[i].key});
        page.records.push_back(uint32_t{all[i].record});
      }
      m.pages.push_back(writer.Write(page));
      pages_.emplace(std::make_pair(c, m.pages.size() - 1), std::move(page));
    }
    std::vector<Entry>().swap(all);
  }
  IndexHeader header;
  header.stamp = stamp_;
  header.layout = LayoutHash(file.GetHeader());
  header.covered = covered_;
  header.columns = columns_;
  if (!writer.Commit(header) || !reader_.Open(path_) || !(reader_.GetHeader().stamp == stamp_))
    return;  // the pages stay in memory
  columns_ = reader_.GetHeader().columns;
  log_end_ = reader_.GetHeader().log_offset;
  from_file_ = appendable_ = true;
  pages_.clear();  // read again as statements need them
}

void Index::BeginWrite(const File& file) {
  tracking_ = Fresh(file);
  write_ = LogEntry();
  write_.from = file.GetStamp();
}

void Index::Changed(const Header& header, uint32_t record, const std::string& before,
                    const std::string& after) {
  if (!tracking_) return;
  overlay_.clear();
  if (record >= covered_ || dirty_.count(record) != 0) return;
  for (const ColumnMeta& m : columns_) {
    const Field& f = header.fields[m.column];
    if (m.kept && before.compare(f.offset, f.length, after, f.offset, f.length) != 0) {
      write_.changed.push_back(record);
      dirty_.insert(record);
      return;
    }
  }
}

void Index::Emptied() {
  if (!tracking_) return;
  write_.truncated_to = 0;
  covered_ = 0;
  dirty_.clear();
  overlay_.clear();
}

void Index::EndWrite(const File& file) {
  if (!tracking_) return;
  tracking_ = false;
  write_.to = file.GetStamp();
  // Logged even when the stamp did not move (a write within the clock
  // tick of the one before), so that other processes still see it.
  if (write_.to == write_.from && write_.changed.empty() && write_.truncated_to == UINT32_MAX)
    return;
  stamp_ = write_.to;
  ++log_entries_;
  if (appendable_ && !AppendLogEntry(path_, reader_, log_end_, write_, &log_end_))
    appendable_ = false;  // the file stays behind the table: others make it anew
}

}  // namespace dbf
