#include "dbase/vtab_cursor.h"

#include <algorithm>

#include "dbase/vtab_constraints.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {
namespace {

constexpr size_t kScanChunkBytes = 1 << 20;

// The next live record the index names, copied into the cursor; false at
// the end. Records past the statement's start are not this statement's.
bool NextFromIndex(Cursor* c) {
  IndexWalk& w = c->walk;
  while (w.next < w.records.size()) {
    const uint32_t r = w.records[w.next++];
    if (r >= c->end) continue;
    c->table->cache.Read(*c->table->file, r, &c->one);
    if (!c->table->Live(c->one.data(), r)) continue;
    c->record = c->one.data();
    c->recno = r;
    return true;
  }
  return false;
}

// The next live record of the scan, in place in its chunk; false at the
// end, where a writing statement learns how many live records there were.
bool NextFromScan(Cursor* c) {
  ChunkedScan& s = c->scan;
  const Header& h = c->table->file->GetHeader();
  while (s.next < s.end) {
    if (s.next < s.chunk_first || s.next >= s.chunk_first + s.chunk_count) {
      const uint32_t per_chunk = std::max<uint32_t>(1, kScanChunkBytes / h.record_length);
      s.chunk_first = s.next;
      s.chunk_count = std::min(per_chunk, s.end - s.next);
      c->table->file->Read(s.chunk_first, s.chunk_count, &s.chunk);
    }
    const char* record = s.chunk.data() + size_t{s.next - s.chunk_first} * h.record_length;
    const uint32_t r = s.next++;
    if (!c->table->Live(record, r)) continue;
    ++s.live_seen;
    c->record = record;
    c->recno = r;
    return true;
  }
  if (c->table->writing) c->table->live_in_full_scan = s.live_seen;
  return false;
}

}  // namespace

void Restart(Cursor* c) {
  c->end = c->table->file->GetHeader().record_count;
  c->walk.records.clear();
  c->walk.next = 0;
  c->scan.next = c->scan.chunk_first = c->scan.chunk_count = 0;
  c->scan.live_seen = 0;
  c->scan.end = c->end;
}

void Advance(Cursor* c) { c->eof = !(c->by_index ? NextFromIndex(c) : NextFromScan(c)); }

bool UseIndex(Cursor* c, const char* idx_str, int argc, sqlite3_value** argv) {
  Table* t = c->table;
  if (t->plan != idx_str) {
    t->constraints = DecodeConstraints(idx_str);
    t->plan = idx_str;
  }
  if (t->constraints.empty() || static_cast<int>(t->constraints.size()) != argc) return false;
  if (!KeyRanges(t->file->GetHeader(), *t->code_page, t->constraints, argv, &c->ranges))
    return true;  // a constraint no value meets: no rows at all
  if (!t->found_for.empty() && t->found_for == c->ranges) {
    c->walk.records = t->found;
    return true;
  }
  if (!t->index->Find(*t->file, c->ranges, &c->walk.records)) return false;
  t->found_for = c->ranges;
  t->found = c->walk.records;
  return true;
}

}  // namespace vtab
}  // namespace vandrel::dbase
