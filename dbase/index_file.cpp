/*
 * Turns an index into the bytes of its file and back, refusing parts whose checksum does not
 * match. A writer goes through Open, then Write and WriteSums, whose returned references belong in
 * the header given to Commit; Commit writes that header, then the prefix that points at it, and
 * publishes the temporary file. A reader goes the other way: prefix, header, then pages and sums
 * through the references, and the log from log_offset on. The offset ReadLog leaves behind is the
 * one AppendLogEntry takes, and it must be the file's end. Encoders and decoders must agree on the
 * order and width of the fields.
 */
#include "dbase/index_file.h"

#include <cstring>

#include "dbase/index_build.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// The last byte is the version: a file of another is made anew.
constexpr char kMagic[8] = {'V', 'A', 'N', 'D', 'I', 'D', 'X', '2'};
constexpr uint32_t kLogMagic = 0x474F4C56;  // "VLOG"
constexpr uint64_t kByteOrder = 0x0102030405060708ull;
constexpr size_t kPrefix = 24;  // magic, header offset and size
// Checked in Open before room for the header is made, so a damaged size cannot ask for gigabytes.
constexpr uint32_t kMaxHeader = 64u << 20;
// Far more than the entries the index replays before it is made anew.
constexpr uint64_t kMaxLog = 64u << 20;
// 36 bytes, and 20 for the sums. DecodeColumn measures the bytes left with both, so they must
// follow what EncodeHeader puts for a reference.
constexpr size_t kPageRefBytes = 4 * sizeof(uint64_t) + sizeof(uint32_t);  // as written
constexpr size_t kSumsRefBytes = 2 * sizeof(uint64_t) + sizeof(uint32_t);

// Little helpers for the fixed-width fields, in this machine's byte
// order (the byte-order mark refuses a file from another).
class Out {
 public:
  // Callers name T, so that the width in the file is fixed at the call and not by the member the
  // value comes from.
  template <typename T>
  void Put(T v) {
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void PutStamp(const Stamp& s) {
    Put<uint64_t>(s.device), Put<uint64_t>(s.inode), Put<int64_t>(s.size);
    Put<int64_t>(s.mtime_ns), Put<int64_t>(s.ctime_ns);
  }
  // Must come last: the sum covers the bytes put so far, and the decoders look for it in the final
  // eight.
  void Seal() { Put<uint64_t>(Checksum(bytes_.data(), bytes_.size())); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class In {
 public:
  In(const char* bytes, size_t length) : p_(bytes), end_(bytes + length) {}
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  // Reads as many bytes as *v has, so a member's type must be as wide as the type its encoder
  // names. When too few are left it returns false and moves nothing. The copy lets fields lie
  // unaligned.
  template <typename T>
  bool Get(T* v) {
    if (static_cast<size_t>(end_ - p_) < sizeof *v) return false;
    std::memcpy(v, p_, sizeof *v);
    p_ += sizeof *v;
    return true;
  }
  bool GetStamp(Stamp* s) {
    return Get(&s->device) && Get(&s->inode) && Get(&s->size) && Get(&s->mtime_ns) &&
           Get(&s->ctime_ns);
  }

 private:
  const char* p_;
  const char* end_;
};

std::string EncodeHeader(const IndexHeader& h) {
  Out out;
  out.Put<uint64_t>(kByteOrder);
  out.PutStamp(h.stamp);
  out.Put<uint64_t>(h.layout);
  out.Put<uint32_t>(h.covered);
  out.Put<uint32_t>(static_cast<uint32_t>(h.columns.size()));
  for (const ColumnMeta& c : h.columns) {
    out.Put<uint32_t>(c.column), out.Put<uint32_t>(c.entries), out.Put<uint32_t>(c.distinct);
    out.Put<uint32_t>(c.kept), out.Put<uint32_t>(static_cast<uint32_t>(c.pages.size()));
    for (const PageRef& p : c.pages) {
      out.Put<uint64_t>(p.first), out.Put<uint64_t>(p.last), out.Put<uint32_t>(p.entries);
      out.Put<uint64_t>(p.offset), out.Put<uint64_t>(p.checksum);
    }
    out.Put<uint64_t>(c.sums.offset), out.Put<uint32_t>(c.sums.count);
    out.Put<uint64_t>(c.sums.checksum);
  }
  out.Put<uint64_t>(h.log_offset);
  out.Seal();
  return out.bytes();
}

bool DecodeColumn(In* in, uint32_t covered, ColumnMeta* c) {
  // kept takes four bytes in the file, so it cannot be read straight into the bool member.
  uint32_t kept = 0, pages = 0;
  // Both limits on pages come before the resize. 10,000 entries allow at most 10000 / 4096 + 1 = 3
  // pages, and the bytes left must have room for that many references, so a wrong count cannot
  // claim more memory than the header's own size accounts for.
  if (!in->Get(&c->column) || !in->Get(&c->entries) || !in->Get(&c->distinct) || !in->Get(&kept) ||
      !in->Get(&pages) || pages > c->entries / kPageEntries + 1 ||
      pages > in->Left() / kPageRefBytes)
    return false;
  c->kept = kept != 0;
  c->pages.resize(pages);
  for (PageRef& p : c->pages)
    if (!in->Get(&p.first) || !in->Get(&p.last) || !in->Get(&p.entries) || !in->Get(&p.offset) ||
        !in->Get(&p.checksum) || p.entries == 0 || p.entries > kPageEntries)
      return false;
  return in->Left() >= kSumsRefBytes && in->Get(&c->sums.offset) && in->Get(&c->sums.count) &&
         in->Get(&c->sums.checksum) && c->sums.count <= SumBlocks(covered);
}

bool DecodeHeader(const std::string& bytes, IndexHeader* h) {
  // Without room for a checksum the subtraction below would wrap around.
  if (bytes.size() < 2 * sizeof(uint64_t)) return false;
  uint64_t sum;
  std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
  if (sum != Checksum(bytes.data(), bytes.size() - sizeof sum)) return false;
  In in(bytes.data(), bytes.size());
  uint64_t order = 0;
  uint32_t columns = 0;
  if (!in.Get(&order) || order != kByteOrder || !in.GetStamp(&h->stamp) || !in.Get(&h->layout) ||
      !in.Get(&h->covered) || !in.Get(&columns) || columns > 4096)
    return false;
  h->columns.resize(columns);
  for (ColumnMeta& c : h->columns)
    if (!DecodeColumn(&in, h->covered, &c)) return false;
  return in.Get(&h->log_offset);
}

std::string EncodeEntry(const LogEntry& e) {
  Out out;
  out.Put<uint32_t>(kLogMagic);
  // 104 bytes and 4 more per changed record: four 32-bit fields make 16, two stamps of 40 make 80,
  // the checksum 8. Three changed records give 116.
  out.Put<uint32_t>(static_cast<uint32_t>(4 * sizeof(uint32_t) + 10 * sizeof(uint64_t) +
                                          e.changed.size() * sizeof(uint32_t) + sizeof(uint64_t)));
  out.PutStamp(e.from);
  out.PutStamp(e.to);
  out.Put<uint32_t>(e.truncated_to);
  out.Put<uint32_t>(static_cast<uint32_t>(e.changed.size()));
  for (uint32_t r : e.changed) out.Put<uint32_t>(r);
  out.Seal();
  return out.bytes();
}

// Bytes of one whole entry at `bytes`, or 0 when there is none.
size_t DecodeEntry(const char* bytes, size_t length, LogEntry* e) {
  In in(bytes, length);
  uint32_t magic = 0, size = 0, count = 0;
  // The size is bounded on both sides before it is used: past length the entry was cut short, and
  // under 104 bytes the checksum would overlap the fixed fields.
  if (!in.Get(&magic) || magic != kLogMagic || !in.Get(&size) || size > length ||
      size < 4 * sizeof(uint32_t) + 11 * sizeof(uint64_t))
    return 0;
  uint64_t sum;
  std::memcpy(&sum, bytes + size - sizeof sum, sizeof sum);
  if (sum != Checksum(bytes, size - sizeof sum)) return 0;
  // The count must agree with the size, as (116 - 16 - 88) / 4 = 3 does, which keeps the unchecked
  // reads in the loop inside the entry.
  if (!in.GetStamp(&e->from) || !in.GetStamp(&e->to) || !in.Get(&e->truncated_to) ||
      !in.Get(&count) || count != (size - 4 * sizeof(uint32_t) - 11 * sizeof(uint64_t)) / 4)
    return 0;
  e->changed.resize(count);
  for (uint32_t& r : e->changed) in.Get(&r);
  return size;
}

// A short read counts as a failure, so callers never decode a partly filled buffer.
bool ReadAt(const SysFile& file, uint64_t offset, size_t length, std::string* out) {
  out->resize(length);
  return length == 0 || file.ReadAt(offset, &(*out)[0], length) == static_cast<int64_t>(length);
}

bool WriteAt(SysFile& file, uint64_t offset, const std::string& bytes) {
  return file.WriteAt(offset, bytes.data(), bytes.size());
}

// Keys first, then records, with nothing between: ReadPage finds the records at entries *
// sizeof(Key), so both vectors must have the same length.
std::string PageBytes(const Page& page) {
  std::string bytes(reinterpret_cast<const char*>(page.keys.data()),
                    page.keys.size() * sizeof(Key));
  bytes.append(reinterpret_cast<const char*>(page.records.data()),
               page.records.size() * sizeof(uint32_t));
  return bytes;
}

}  // namespace

// Mixes in eight bytes at a time, then the rest singly. The seed includes the length, so runs of
// zeros of different lengths start from different states. The results are stored in files, so
// after a change here existing indexes no longer pass their checks.
uint64_t Checksum(const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  for (; length >= 8; p += 8, length -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; length > 0; ++p, --length) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
  h ^= h >> 29;
  return h * 0xC4CEB9FE1A85EC53ull;
}

// Hashes a text such as "65/21/NAME:C20,0": header length, record length, then each field. A
// change to a field's name, type, length, decimals or place gives another text.
uint64_t LayoutHash(const Header& header) {
  std::string layout =
      std::to_string(header.header_length) + "/" + std::to_string(header.record_length);
  for (const Field& f : header.fields)
    layout +=
        "/" + f.name + ":" + f.type + std::to_string(f.length) + "," + std::to_string(f.decimals);
  return Checksum(layout.data(), layout.size());
}

std::string IndexPath(const std::string& table_path) { return table_path + ".vandrel-index"; }

IndexReader::IndexReader() : file_(new SysFile) {}

IndexReader::~IndexReader() = default;

bool IndexReader::Open(const std::string& path) {
  Stamp st;
  if (file_->Open(path, SysFile::kReadOnly) != OpenResult::kOpened || !file_->IsRegular() ||
      !file_->GetStamp(&st))
    return false;
  identity_ = st;
  std::string prefix, bytes;
  uint64_t at = 0;
  uint32_t size = 0;
  if (!ReadAt(*file_, 0, kPrefix, &prefix) ||
      prefix.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
    return false;
  std::memcpy(&at, &prefix[8], sizeof at);
  std::memcpy(&size, &prefix[16], sizeof size);
  header_ = IndexHeader();
  // The log must start right where the header ends, the place Commit computed for it.
  return size <= kMaxHeader && at + size <= static_cast<uint64_t>(st.size) &&
         ReadAt(*file_, at, size, &bytes) && DecodeHeader(bytes, &header_) &&
         header_.log_offset == at + size;
}

// After another index is renamed to path, this reader still has the old file open; comparing with
// the stamp taken in Open shows it.
bool IndexReader::Same(const std::string& path) const {
  Stamp st;
  return file_->IsOpen() && PathStamp(path, &st) && st.SameFile(identity_);
}

bool IndexReader::Same(const SysFile& file) const {
  Stamp st;
  return file_->IsOpen() && file.GetStamp(&st) && st.SameFile(identity_);
}

std::vector<LogEntry> IndexReader::ReadLog(uint64_t* offset) const {
  std::vector<LogEntry> entries;
  Stamp st;
  if (!file_->IsOpen() || !file_->GetStamp(&st) || static_cast<uint64_t>(st.size) <= *offset ||
      static_cast<uint64_t>(st.size) - *offset > kMaxLog)
    return entries;  // nothing new, or more than any index replays: stale
  std::string bytes;
  if (!ReadAt(*file_, *offset, st.size - *offset, &bytes)) return entries;
  size_t at = 0;
  while (at < bytes.size()) {
    LogEntry e;
    size_t n = DecodeEntry(bytes.data() + at, bytes.size() - at, &e);
    // A torn entry ends the walk and stays unconsumed: the offset moves only past whole entries,
    // so a later call tries it again and EndsAt returns false for that offset.
    if (n == 0) break;
    entries.push_back(std::move(e));
    at += n;
  }
  *offset += at;
  return entries;
}

bool IndexReader::EndsAt(uint64_t offset) const {
  Stamp st;
  return file_->IsOpen() && file_->GetStamp(&st) && static_cast<uint64_t>(st.size) == offset;
}

// The checksum is compared before the page is touched, so on false it keeps what it held.
bool IndexReader::ReadPage(const PageRef& ref, Page* page) const {
  std::string bytes;
  if (!ReadAt(*file_, ref.offset, size_t{ref.entries} * (sizeof(Key) + sizeof(uint32_t)), &bytes) ||
      Checksum(bytes.data(), bytes.size()) != ref.checksum)
    return false;
  page->keys.resize(ref.entries);
  page->records.resize(ref.entries);
  std::memcpy(page->keys.data(), bytes.data(), ref.entries * sizeof(Key));
  std::memcpy(page->records.data(), bytes.data() + ref.entries * sizeof(Key),
              ref.entries * sizeof(uint32_t));
  return true;
}

bool IndexReader::ReadSums(const SumsRef& ref, std::vector<uint64_t>* sums) const {
  const uint64_t length = uint64_t{ref.count} * sizeof(uint64_t);
  Stamp st;
  std::string bytes;
  // Compares by subtracting from the file's size, since offset + length could wrap, and does so
  // before ReadAt makes room for the bytes.
  if (!file_->GetStamp(&st) || ref.offset > static_cast<uint64_t>(st.size) ||
      length > static_cast<uint64_t>(st.size) - ref.offset ||
      !ReadAt(*file_, ref.offset, length, &bytes) ||
      Checksum(bytes.data(), bytes.size()) != ref.checksum)
    return false;
  sums->resize(ref.count);
  if (ref.count > 0) std::memcpy(sums->data(), bytes.data(), bytes.size());
  return true;
}

IndexWriter::IndexWriter() : file_(new SysFile) {}

IndexWriter::~IndexWriter() { Abandon(); }

// Does nothing once the file is closed, so the destructor may call it after a Commit that
// succeeded.
void IndexWriter::Abandon() {
  if (!file_->IsOpen()) return;
  file_->Close();
  RemovePath(temp_);
}

bool IndexWriter::Ok() const { return file_->IsOpen(); }

bool IndexWriter::Open(const std::string& path, unsigned mode) {
  Abandon();
  path_ = path;
  mode_ = mode;
  // Leaves room for the prefix, which Commit fills in last.
  offset_ = kPrefix;
  return file_->CreateTemporary(path, mode, &temp_);
}

// A failed write drops the temporary file. Later calls then only count bytes, and the places they
// return mean nothing; Ok and Commit report the failure.
uint64_t IndexWriter::Put(const std::string& bytes) {
  const uint64_t at = offset_;
  if (file_->IsOpen() && !WriteAt(*file_, offset_, bytes)) Abandon();
  offset_ += bytes.size();
  return at;
}

// The page must not be empty, since front and back need a key, and its keys must be sorted for
// first and last to be its range. DecodeColumn refuses more than kPageEntries.
PageRef IndexWriter::Write(const Page& page) {
  PageRef ref;
  ref.entries = static_cast<uint32_t>(page.keys.size());
  ref.first = page.keys.front();
  ref.last = page.keys.back();
  const std::string bytes = PageBytes(page);
  ref.checksum = Checksum(bytes.data(), bytes.size());
  ref.offset = Put(bytes);
  return ref;
}

SumsRef IndexWriter::WriteSums(const std::vector<uint64_t>& sums) {
  SumsRef ref;
  const std::string bytes(reinterpret_cast<const char*>(sums.data()),
                          sums.size() * sizeof(uint64_t));
  ref.count = static_cast<uint32_t>(sums.size());
  ref.checksum = Checksum(bytes.data(), bytes.size());
  ref.offset = Put(bytes);
  return ref;
}

bool IndexWriter::Commit(IndexHeader header) {
  if (!file_->IsOpen()) return false;
  const uint64_t at = offset_;
  // Encoded once for its length alone, then again with log_offset set.
  header.log_offset = at + EncodeHeader(header).size();  // its size does not depend on it
  const std::string bytes = EncodeHeader(header);
  std::string prefix(kMagic, sizeof kMagic);
  prefix.append(reinterpret_cast<const char*>(&at), sizeof at);
  const uint64_t size = bytes.size();
  prefix.append(reinterpret_cast<const char*>(&size), sizeof size);
  // The old file stays at path_ until Publish, which runs only when header and prefix are both
  // written.
  bool ok = WriteAt(*file_, at, bytes) && WriteAt(*file_, 0, prefix) &&
            file_->Publish(temp_, path_, mode_);
  if (!ok) {
    Abandon();
    return false;
  }
  file_->Close();
  return true;
}

bool AppendLogEntry(const std::string& path, const IndexReader& reader, uint64_t offset,
                    const LogEntry& entry, uint64_t* end) {
  SysFile file;
  Stamp st;
  // Tests the handle it will write through, not the path, so a rename in between cannot send the
  // entry to another index. A size other than offset means that something was appended since,
  // whole or torn.
  bool ok = file.Open(path, SysFile::kWriteOnly) == OpenResult::kOpened && reader.Same(file) &&
            file.GetStamp(&st) && static_cast<uint64_t>(st.size) == offset;
  const std::string bytes = EncodeEntry(entry);
  ok = ok && WriteAt(file, offset, bytes);
  if (ok) *end = offset + bytes.size();
  return ok;
}

}  // namespace vandrel::dbase
