// Fuzz target for the file reader: any bytes as a table file must give
// records or a clean error, never a crash, and a table the reader accepts
// must stay readable, with one more record, after an append.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbase/dbf_file.h"
#include "dbase/dbf_format.h"
#include "dbase/dbf_index.h"
#include "platform/exception.h"

using namespace vandrel::dbase;

namespace {

void ReadEverything(vandrel::dbase::File& file) {
  const vandrel::dbase::Header& h = file.GetHeader();
  std::string records;
  file.Read(0, h.record_count, &records);
  for (uint32_t r = 0; r < h.record_count; ++r) {
    const char* record = records.data() + size_t{r} * h.record_length;
    for (const vandrel::dbase::Field& f : h.fields) {
      vandrel::dbase::Value v;
      vandrel::dbase::DecodeField(f, record + f.offset, &v);
      vandrel::dbase::Key key;
      vandrel::dbase::FieldKey(f, record + f.offset, &key);
    }
  }
  // Every column through the index: no index file can be written beside
  // /proc/self/fd, so it is made in memory.
  vandrel::dbase::Index index(vandrel::dbase::IndexPath(file.Path()));
  index.Check(file);
  std::vector<uint32_t> found;
  for (size_t i = 0; i < h.fields.size(); ++i)
    index.Find(file, {vandrel::dbase::KeyRange{static_cast<int>(i), 0, UINT64_MAX}}, &found);
}

void AppendAndCheck(vandrel::dbase::File& file) {
  file.LockExclusive();
  const vandrel::dbase::Header before = file.GetHeader();
  std::string record(before.record_length, ' ');
  for (const vandrel::dbase::Field& f : before.fields) {
    std::string bytes;
    vandrel::dbase::Value v;
    v.kind = vandrel::dbase::Value::Kind::Number;
    v.number = 7;
    if (vandrel::dbase::EncodeField(f, v, &bytes).empty())
      record.replace(f.offset, f.length, bytes);
  }
  file.Append(record);
  file.ReleaseExclusive();
  file.LockShared();  // re-reads the header from the file
  if (file.GetHeader().record_count != before.record_count + 1 ||
      !vandrel::dbase::SameLayout(before, file.GetHeader()))
    std::abort();
  std::string back;
  file.Read(before.record_count, 1, &back);
  if (back != record) std::abort();
  file.ReleaseShared();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("fuzz.dbf", 0);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  try {
    auto file = vandrel::dbase::File::Open("/proc/self/fd/" + std::to_string(fd));
    file->LockShared();
    ReadEverything(*file);
    file->ReleaseShared();
    bool writable = true;
    try {
      file->LockExclusive();  // refuses memo tables
      file->ReleaseExclusive();
    } catch (const EDatabaseError&) {
      writable = false;
    }
    if (writable) AppendAndCheck(*file);
  } catch (const EDatabaseError&) {
    // A clean refusal is a correct answer to a bad file.
  }
  close(fd);
  return 0;
}
