// Fuzz target for the index file beside a table, as another process may
// have left it. Whatever the file holds, a look-up names counted records
// only, ascending and each once, and this program's own writes go on; a
// file that does not hold together (a checksum, a layout that does not
// match) is set aside, and one made for another state of the table is
// checked against it, so that look-ups name every record that matches,
// as a read of the whole table would.
//
// The first byte chooses; the rest is the index file. With bit 0 set the
// target first makes the file's checksums, stamps and layout agree with
// the table, as only a file this program wrote (a fault of its own, or
// another version of it) could, so that the fuzzer gets past the
// checksums (of the header, the pages and the sums) to what the index
// takes on trust. Bits 1-2 choose the write
// made through the index: a record rewritten, one appended, or the table
// emptied. Bits 3-4 leave out the look-up by one column or the other
// before the write, so that the write may meet the file's index as read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dbase/dbf_file.h"
#include "dbase/dbf_format.h"
#include "dbase/dbf_index.h"
#include "dbase/index_file.h"
#include "dbase/index_key.h"
#include "platform/exception.h"
#include "tests/support/fuzz_folder.h"

using namespace vandrel::dbase;

namespace {

constexpr uint32_t kRecords = 40;
constexpr uint16_t kHeaderLength = 32 + 2 * 32 + 1;
constexpr uint16_t kRecordLength = 1 + 8 + 10;  // flag, NRO N(8,0), NAME C(10)

void Check(bool holds) {
  if (!holds) std::abort();
}

template <typename T>
void Put(std::string* bytes, size_t at, T v) {
  std::memcpy(&(*bytes)[at], &v, sizeof v);
}

template <typename T>
T Get(const std::string& bytes, size_t at) {
  T v;
  std::memcpy(&v, &bytes[at], sizeof v);
  return v;
}

std::string Descriptor(const char* name, char type, int length) {
  std::string d(32, '\0');
  std::memcpy(&d[0], name, std::strlen(name));
  d[11] = type;
  d[16] = static_cast<char>(length);
  return d;
}

// Few distinct numbers and names, some blank, so that look-ups find
// several records per key and some none.
std::string Record(uint32_t i) {
  const std::string nro = i % 7 == 6 ? "" : std::to_string(i % 9);
  const std::string name = i % 5 == 4 ? "" : "N" + std::to_string(i % 5);
  return " " + std::string(8 - nro.size(), ' ') + nro + name + std::string(10 - name.size(), ' ');
}

std::string TableBytes() {
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(vandrel::dbase::kVersionDbase3);
  bytes[1] = 124, bytes[2] = 1, bytes[3] = 1;
  Put<uint32_t>(&bytes, 4, kRecords);
  Put<uint16_t>(&bytes, 8, kHeaderLength);
  Put<uint16_t>(&bytes, 10, kRecordLength);
  bytes += Descriptor("NRO", 'N', 8) + Descriptor("NAME", 'C', 10);
  bytes += static_cast<char>(vandrel::dbase::kTerminator);
  for (uint32_t i = 0; i < kRecords; ++i) bytes += Record(i);
  return bytes + static_cast<char>(vandrel::dbase::kEndMarker);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string StampBytes(const vandrel::dbase::Stamp& s) {
  std::string b(40, '\0');
  Put<uint64_t>(&b, 0, s.device), Put<uint64_t>(&b, 8, s.inode);
  Put<int64_t>(&b, 16, s.size), Put<int64_t>(&b, 24, s.mtime_ns), Put<int64_t>(&b, 32, s.ctime_ns);
  return b;
}

void Seal(std::string* bytes, size_t at, size_t size) {
  Put<uint64_t>(bytes, at + size - 8, vandrel::dbase::Checksum(bytes->data() + at, size - 8));
}

// The checksum at `sum` of `length` bytes at `offset`, where the file holds
// them.
void SealPart(std::string* file, size_t sum, uint64_t offset, uint64_t length) {
  if (offset <= file->size() && length <= file->size() - offset)
    Put<uint64_t>(file, sum, vandrel::dbase::Checksum(file->data() + offset, length));
}

// The checksums of the pages and sums of a header at [at, at + size), as
// far as its column and page counts lead within it.
void SealPages(std::string* file, size_t at, size_t size) {
  size_t p = at + 60;
  if (p + 4 > at + size) return;
  const uint32_t columns = Get<uint32_t>(*file, p);
  p += 4;
  for (uint32_t c = 0; c < columns && p + 20 <= at + size; ++c) {
    const uint32_t pages = Get<uint32_t>(*file, p + 16);
    p += 20;
    for (uint32_t i = 0; i < pages && p + 36 <= at + size; ++i, p += 36) {
      const uint64_t entries = Get<uint32_t>(*file, p + 16);
      SealPart(file, p + 28, Get<uint64_t>(*file, p + 20),
               entries * (sizeof(vandrel::dbase::Key) + sizeof(uint32_t)));
    }
    if (p + 20 > at + size) return;
    SealPart(file, p + 12, Get<uint64_t>(*file, p), uint64_t{Get<uint32_t>(*file, p + 8)} * 8);
    p += 20;
  }
}

// Makes the header and the log's entries agree with the table at `stamp`.
void SealFile(std::string* file, const vandrel::dbase::Stamp& stamp, uint64_t layout) {
  if (file->size() < 24) return;
  const uint64_t at = Get<uint64_t>(*file, 8), size = Get<uint32_t>(*file, 16);
  if (size < 80 || at > file->size() || size > file->size() - at) return;
  file->replace(at + 8, 40, StampBytes(stamp));
  Put<uint64_t>(file, at + 48, layout);
  SealPages(file, at, size);
  Seal(file, at, size);
  // Each log entry: from and to are the table's stamp, so that it replays.
  for (uint64_t e = at + size; e + 8 <= file->size();) {
    const uint32_t length = Get<uint32_t>(*file, e + 4);
    if (length < 104 || length > file->size() - e) break;
    file->replace(e + 8, 40, StampBytes(stamp));
    file->replace(e + 48, 40, StampBytes(stamp));
    Seal(file, e, length);
    e += length;
  }
}

// The records whose key in `column` lies in [low, high], read from the table.
std::vector<uint32_t> Matching(const vandrel::dbase::File& file, int column,
                               vandrel::dbase::Key low, vandrel::dbase::Key high) {
  const vandrel::dbase::Header& h = file.GetHeader();
  const vandrel::dbase::Field& f = h.fields[column];
  std::string bytes;
  file.Read(0, h.record_count, &bytes);
  std::vector<uint32_t> records;
  vandrel::dbase::Key key;
  for (uint32_t r = 0; r < h.record_count; ++r)
    if (vandrel::dbase::FieldKey(f, bytes.data() + size_t{r} * h.record_length + f.offset, &key) &&
        key >= low && key <= high)
      records.push_back(r);
  return records;
}

// A look-up by each column `columns` names (bit 0: NRO, bit 1: NAME): a
// column the index does not hold makes it anew. `trusted`: the index file
// may have been taken on trust, so only the form of the answer can be
// checked.
void LookUp(vandrel::dbase::Index* index, const vandrel::dbase::File& file, unsigned columns,
            bool trusted) {
  const std::string name = "N1";
  const vandrel::dbase::KeyRange ranges[] = {
      {0, vandrel::dbase::NumberKey(2), vandrel::dbase::NumberKey(5)},
      {1, vandrel::dbase::TextKey(name.data(), 2), vandrel::dbase::TextKey(name.data(), 2)}};
  for (const vandrel::dbase::KeyRange& range : ranges) {
    if ((columns >> range.column & 1) == 0) continue;
    std::vector<uint32_t> found;
    if (!index->Find(file, {range}, &found)) continue;
    for (size_t i = 0; i < found.size(); ++i)
      Check(found[i] < file.GetHeader().record_count && (i == 0 || found[i - 1] < found[i]));
    if (trusted) continue;
    for (uint32_t r : Matching(file, range.column, range.low, range.high))
      Check(std::binary_search(found.begin(), found.end(), r));
  }
}

// A writing statement as the engine makes one: the index told of every
// change, under the exclusive lock.
void Write(vandrel::dbase::Index* index, vandrel::dbase::File* file, int kind) {
  file->LockExclusive();
  index->Check(*file);
  index->BeginWrite(*file);
  if (kind == 0) {
    std::string before, after;
    file->Read(3, 1, &before);
    after = Record(4);
    index->Changed(file->GetHeader(), 3, before, after);
    file->Rewrite(3, after);
  } else if (kind == 1) {
    file->Append(Record(5));
  } else {
    index->Emptied();
    file->Empty();
  }
  file->Touch();
  file->Restamp();
  index->EndWrite(*file);
  file->ReleaseExclusive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool trusted = (data[0] & 1) != 0;
  const std::string table = testing_support::FuzzFolder() + "/t.dbf";
  WriteFile(table, TableBytes());
  try {
    auto file = vandrel::dbase::File::Open(table);
    file->LockShared();
    std::string sidecar(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (trusted)
      SealFile(&sidecar, file->GetStamp(), vandrel::dbase::LayoutHash(file->GetHeader()));
    WriteFile(vandrel::dbase::IndexPath(table), sidecar);
    vandrel::dbase::Index index(vandrel::dbase::IndexPath(table));
    index.Check(*file);
    LookUp(&index, *file, (data[0] >> 3 & 3) ^ 3, trusted);
    file->ReleaseShared();

    Write(&index, file.get(), (data[0] >> 1 & 3) % 3);
    // Another process after that write, with what it left in the file.
    vandrel::dbase::Index next(vandrel::dbase::IndexPath(table));
    file->LockShared();
    next.Check(*file);
    LookUp(&next, *file, 3, trusted);
    file->ReleaseShared();
  } catch (const EDatabaseError&) {
    std::abort();  // the table is sound: no index file may make it fail
  }
  return 0;
}
