#include "dbase/dbf_index.h"

#include <algorithm>

#include "dbase/large_array.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// Reads of the whole table go in chunks of about this size: large enough
// that the system calls cost nothing, small enough to stay in the cache.
constexpr size_t kChunkBytes = 1 << 20;

// How many records may be read again at every statement (appended, or
// changed since the index was made), and how many log entries replayed,
// before the index is made anew.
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

// Hands `fn` records [0, end) of the locked table, in chunks that start at
// a block of sums; stops early when `fn` returns false, and says so.
template <typename Fn>
bool Scan(const File& file, uint32_t end, Fn fn) {
  const Header& h = file.GetHeader();
  const uint32_t blocks = std::max<uint32_t>(1, kChunkBytes / h.record_length / kSumRecords);
  const uint32_t per_chunk = blocks * kSumRecords;
  LargeVector<char> chunk(std::min<uint64_t>(per_chunk, end) * h.record_length);
  for (uint64_t first = 0; first < end; first += per_chunk) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(per_chunk, end - first));
    file.Read(static_cast<uint32_t>(first), n, chunk.data());
    if (!fn(chunk.data(), static_cast<uint32_t>(first), n)) return false;
  }
  return true;
}

// One read of the whole locked table for the keys and sums of columns
// `which`; sums only while a column may be worth pages.
void ReadColumns(const File& file, const std::vector<size_t>& which, std::vector<ColumnKeys>* keys,
                 std::vector<std::vector<uint64_t>>* sums) {
  const Header& h = file.GetHeader();
  Scan(file, h.record_count, [&](const char* records, uint32_t first, uint32_t n) {
    for (size_t c : which) {
      ColumnKeys& k = (*keys)[c];
      k.Add(records, h.record_length, first, n);
      if (k.MayBeKept()) AddBlockSums(k.GetField(), h.record_length, records, n, &(*sums)[c]);
    }
    return true;
  });
}

}  // namespace

void Index::Forget() {
  valid_ = stale_ = from_file_ = appendable_ = false;
  covered_ = summed_ = 0;
  columns_.clear();
  sums_.clear();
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
  // A view kept in memory only has no file to follow: it is checked.
  if (!Fresh(file) && (from_file_ || !valid_)) Load(file);
  stale_ = valid_ && !Fresh(file);
}

void Index::Load(const File& file) {
  Forget();
  if (!reader_.Open(path_)) return;
  const IndexHeader& h = reader_.GetHeader();
  if (h.layout != LayoutHash(file.GetHeader()) || !NamesColumnsOf(h, file.GetHeader())) return;
  stamp_ = h.stamp;
  covered_ = summed_ = h.covered;
  columns_ = h.columns;
  sums_.resize(columns_.size());
  for (const ColumnMeta& m : columns_) wanted_.insert(static_cast<int>(m.column));
  from_file_ = appendable_ = valid_ = true;
  log_end_ = h.log_offset;
  Replay(reader_.ReadLog(&log_end_));
  // A log that ends in a torn entry (a process killed as it wrote) cannot
  // take the next one.
  if (!reader_.EndsAt(log_end_)) appendable_ = false;
}

void Index::Replay(const std::vector<LogEntry>& entries) {
  for (const LogEntry& e : entries) {
    if (!(e.from == stamp_)) {  // not a change that followed the view's
      appendable_ = false;
      return;
    }
    Apply(e);
  }
}

void Index::Apply(const LogEntry& e) {
  covered_ = std::min(covered_, e.truncated_to);
  for (uint32_t r : e.changed)
    if (r < covered_) dirty_.insert(r);
  dirty_.erase(dirty_.lower_bound(covered_), dirty_.end());
  stamp_ = e.to;
  ++log_entries_;
  overlay_.clear();
}

bool Index::Ready(const File& file, const std::vector<KeyRange>& ranges) {
  if (!valid_) return false;
  if (stale_) {
    // A check that the next processes cannot reuse would cost each of
    // them as much: the index is made anew instead, once.
    if (from_file_ && !appendable_) return false;
    if (!Verify(file)) return false;
  }
  const uint32_t count = file.GetHeader().record_count;
  const uint32_t reread = dirty_.size() + (count > covered_ ? count - covered_ : 0);
  if (reread > OverlayLimit(covered_) || log_entries_ > OverlayLimit(covered_)) return false;
  bool unknown = false;
  for (const KeyRange& r : ranges) {
    const ColumnMeta* m = Meta(r.column);
    if (m != nullptr && m->kept) return true;
    unknown = unknown || m == nullptr;
  }
  return !unknown;
}

bool Index::LoadSums() {
  for (size_t s = 0; s < columns_.size(); ++s) {
    if (!columns_[s].kept) continue;
    std::vector<uint64_t>& sums = sums_[s];
    if (sums.empty() && from_file_ && !reader_.ReadSums(columns_[s].sums, &sums)) return false;
    if (sums.size() != SumBlocks(summed_)) return false;
  }
  return true;
}

// The table has a stamp the view does not lead to: another program wrote
// to it. Compares each kept column's bytes with the sums taken when the
// index was made, block by block; the records of blocks that differ are
// then read from the table at every statement, as appended ones are.
// False when that cannot be told, or too much changed.
bool Index::Verify(const File& file) {
  if (!LoadSums()) return false;
  const Header& h = file.GetHeader();
  // The records the pages can still vouch for: a block the table cut
  // short has no sum to compare.
  uint32_t end = std::min(covered_, h.record_count);
  if (end < summed_) end -= end % kSumRecords;
  const uint32_t limit = OverlayLimit(end);
  if (h.record_count - end > limit) return false;
  std::vector<uint32_t> differ;  // blocks
  std::vector<uint64_t> found;
  std::vector<char> changed;
  const bool whole = Scan(file, end, [&](const char* records, uint32_t first, uint32_t n) {
    const uint32_t block = first / kSumRecords;
    changed.assign(SumBlocks(n), 0);
    for (size_t s = 0; s < columns_.size(); ++s) {
      if (!columns_[s].kept) continue;
      found.clear();
      AddBlockSums(h.fields[columns_[s].column], h.record_length, records, n, &found);
      for (uint32_t b = 0; b < found.size(); ++b) changed[b] |= found[b] != sums_[s][block + b];
    }
    for (uint32_t b = 0; b < changed.size(); ++b)
      if (changed[b]) differ.push_back(block + b);
    return differ.size() * kSumRecords + (h.record_count - end) <= limit;
  });
  if (!whole) return false;
  LogEntry e;
  e.from = stamp_;
  e.to = file.GetStamp();
  if (end < covered_) e.truncated_to = end;
  for (uint32_t b : differ) {
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(end, (b + 1ull) * kSumRecords));
    for (uint32_t r = b * kSumRecords; r < last; ++r) e.changed.push_back(r);
  }
  Apply(e);
  stale_ = false;
  if (appendable_ && !AppendLogEntry(path_, reader_, log_end_, e, &log_end_)) appendable_ = false;
  if (writing_ && !tracking_) {  // the statement's own writes follow from here
    tracking_ = true;
    write_ = LogEntry();
    write_.from = stamp_;
  }
  return true;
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
    if (attempt > 0 || !Ready(file, ranges)) Build(file, ranges);
    if (!valid_) continue;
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
    const uint32_t per_chunk = std::max<uint32_t>(1, kChunkBytes / h.record_length);
    // Dirty records come in runs (a block whose sum changed): one read a run.
    for (auto r = dirty_.begin(); r != dirty_.end() && *r < h.record_count;) {
      const uint32_t first = *r;
      uint32_t n = 0;
      for (; r != dirty_.end() && *r == first + n && *r < h.record_count && n < per_chunk; ++r) ++n;
      file.Read(first, n, &bytes);
      for (uint32_t i = 0; i < n; ++i)
        if (FieldKey(f, bytes.data() + size_t{i} * h.record_length + f.offset, &key))
          keys.emplace_back(key, first + i);
    }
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

// Reads the whole locked table in large chunks, and keys and sums every
// column asked for now or ever.
void Index::Build(const File& file, const std::vector<KeyRange>& ranges) {
  const Header& h = file.GetHeader();
  for (const KeyRange& r : ranges) wanted_.insert(r.column);
  std::vector<int> columns;
  for (int c : wanted_)
    if (c >= 0 && static_cast<size_t>(c) < h.fields.size()) columns.push_back(c);
  std::vector<ColumnKeys> keys;
  keys.reserve(columns.size());
  for (int c : columns) keys.emplace_back(h.fields[c], h.record_count);
  std::vector<std::vector<uint64_t>> sums(columns.size());
  std::vector<size_t> all(columns.size());
  for (size_t c = 0; c < all.size(); ++c) all[c] = c;
  ReadColumns(file, all, &keys, &sums);
  // A column that kept no keys of its first records, and turned out to
  // need them: read again for it alone.
  std::vector<size_t> lost;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (!keys[c].Lost()) continue;
    keys[c] = ColumnKeys(h.fields[columns[c]], h.record_count, true);
    sums[c].clear();
    lost.push_back(c);
  }
  if (!lost.empty()) ReadColumns(file, lost, &keys, &sums);
  Forget();
  stamp_ = file.GetStamp();
  covered_ = summed_ = h.record_count;
  Store(file, columns, &keys, &sums);
}

// Sorts and pages each column and writes pages and sums to a new index
// file, which is then read as any process reads it; where no file can be
// made, they stay in memory.
void Index::Store(const File& file, const std::vector<int>& columns, std::vector<ColumnKeys>* keys,
                  std::vector<std::vector<uint64_t>>* sums) {
  IndexWriter writer;
  const bool to_file = !unwritable_ && writer.Open(path_, FileMode(file.Path()));
  KeyEntries scratch;
  for (size_t c = 0; c < columns.size(); ++c) {
    ColumnKeys& k = (*keys)[c];
    k.Finish(&scratch);
    ColumnMeta m;
    m.column = static_cast<uint32_t>(columns[c]);
    m.entries = k.Entries();
    m.distinct = k.Distinct();
    m.kept = k.Kept();
    while (m.kept) {
      Page page;
      page.keys.reserve(kPageEntries);
      page.records.reserve(kPageEntries);
      if (k.Take(kPageEntries, &page.keys, &page.records) == 0) break;
      m.pages.push_back(writer.Write(page));
      if (!to_file) pages_.emplace(std::make_pair(c, m.pages.size() - 1), std::move(page));
    }
    k.Release();
    if (m.kept) m.sums = writer.WriteSums((*sums)[c]);
    sums_.push_back(m.kept ? std::move((*sums)[c]) : std::vector<uint64_t>());
    columns_.push_back(m);
  }
  valid_ = true;
  if (!to_file) return;
  IndexHeader header;
  header.stamp = stamp_;
  header.layout = LayoutHash(file.GetHeader());
  header.covered = covered_;
  header.columns = columns_;
  if (writer.Commit(header) && reader_.Open(path_) && reader_.GetHeader().stamp == stamp_) {
    // What the file holds from now on, whichever process wrote it last.
    covered_ = summed_ = reader_.GetHeader().covered;
    columns_ = reader_.GetHeader().columns;
    sums_.assign(columns_.size(), {});
    log_end_ = reader_.GetHeader().log_offset;
    from_file_ = appendable_ = true;
    return;
  }
  // The pages went to a file that never came to be: made again, in memory.
  unwritable_ = true;
  valid_ = false;
}

void Index::BeginWrite(const File& file) {
  writing_ = true;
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
  writing_ = false;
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
    appendable_ = false;  // the file stays behind the table: others check it
}

}  // namespace vandrel::dbase
