#include "dbase/dbf_file.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/exception.h"

namespace dbf {
namespace {

// How long a statement waits for another program to let go of a file.
constexpr auto kLockPatience = std::chrono::seconds(30);

std::string ErrnoText() { return LastErrorText(); }

}  // namespace

std::unique_ptr<File> File::Open(const std::string& path, const LockPatience* patience) {
  bool writable = true;
  auto file = std::make_unique<SysFile>();
  OpenResult opened = file->Open(path, SysFile::kReadWrite);
  if (opened == OpenResult::kDenied) {
    writable = false;
    opened = file->Open(path, SysFile::kReadOnly);
  }
  if (opened == OpenResult::kMissing)
    throw EDatabaseError("Could not find file '" + path + "'.");
  if (opened != OpenResult::kOpened)
    throw EDatabaseError(path + ": cannot open the file: " + ErrnoText());
  if (!file->IsRegular()) throw EDatabaseError(path + ": is not a regular file");
  return std::unique_ptr<File>(new File(std::move(file), writable, path, patience));
}

File::File(std::unique_ptr<SysFile> file, bool writable, std::string path,
           const LockPatience* patience)
    : file_(std::move(file)), writable_(writable), path_(std::move(path)), patience_(patience) {}

File::~File() = default;  // closing drops any lock still held

void File::Fail(const std::string& fault) const {
  throw EDatabaseError(path_ + ": " + fault);
}

void File::Lock(LockKind kind) {
  auto deadline = patience_ != nullptr && patience_->deadline
                      ? *patience_->deadline
                      : std::chrono::steady_clock::now() + kLockPatience;
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    LockResult result = file_->TryLock(kind);
    if (result == LockResult::kLocked) return;
    if (result == LockResult::kFailed) Fail("cannot lock the file: " + ErrnoText());
    if (std::chrono::steady_clock::now() > deadline)
      Fail("another program keeps the file locked");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, decltype(pause)(20000));
  }
}

void File::LockShared() {
  if (!Locked()) {
    Lock(LockKind::kShared);
    try {
      Refresh();
    } catch (...) {
      Lock(LockKind::kNone);
      throw;
    }
  }
  ++shared_;
}

void File::LockExclusive() {
  if (!writable_) Fail("the file is read-only");
  if (exclusive_ == 0) {
    bool was_locked = Locked();
    Lock(LockKind::kExclusive);
    try {
      // Where the change from shared let go of the file for a moment,
      // another program may have written in between.
      if (!was_locked || !SysFile::kAtomicLockChange) Refresh();
      CheckWritable();
    } catch (...) {
      Lock(was_locked ? LockKind::kShared : LockKind::kNone);
      throw;
    }
  }
  ++exclusive_;
}

void File::ReleaseShared() {
  if (--shared_ == 0 && exclusive_ == 0) Lock(LockKind::kNone);
}

void File::ReleaseExclusive() {
  if (--exclusive_ > 0) return;
  // Taken while the lock still keeps others out, so that the stamp names
  // exactly the bytes this process left.
  Restamp();
  if (shared_ == 0) {
    Lock(LockKind::kNone);
    return;
  }
  Lock(LockKind::kShared);
  // The statement reading on sees what another program may have written
  // while the change let go of the file; the new stamp then tells the
  // index it is no longer ours.
  if (!SysFile::kAtomicLockChange) Refresh();
}

void File::CheckWritable() const {
  if (header_.version == kVersionDbase3Memo || header_.HasMemo())
    Fail("the table has memo fields; it can be read but not written");
}

void File::Refresh() {
  std::string bytes(kHeaderPrefix, '\0');
  int64_t n = file_->ReadAt(0, &bytes[0], bytes.size());
  if (n < 0) Fail("cannot read the header: " + ErrnoText());
  bytes.resize(n);
  uint16_t length = 0;
  std::string fault = ParseHeaderLength(bytes, &length);
  if (!fault.empty()) Fail(fault);
  bytes.assign(length, '\0');
  n = file_->ReadAt(0, &bytes[0], bytes.size());
  if (n < 0) Fail("cannot read the header: " + ErrnoText());
  bytes.resize(n);
  Header h;
  fault = ParseHeader(bytes, &h);
  if (!fault.empty()) Fail(fault);
  Restamp();
  if (static_cast<uint64_t>(stamp_.size) < h.DataEnd())
    Fail("the file is cut short: the header counts " + std::to_string(h.record_count) +
         " records of " + std::to_string(h.record_length) + " bytes, which need " +
         std::to_string(h.DataEnd()) + " bytes, but the file holds " +
         std::to_string(stamp_.size));
  header_ = std::move(h);
}

void File::Restamp() {
  // A stamp the system cannot tell matches nothing: whatever relies on it
  // starts over.
  if (!file_->GetStamp(&stamp_)) stamp_ = Stamp();
}

void File::Read(uint32_t first, uint32_t count, std::string* out) const {
  const uint64_t length = uint64_t{count} * header_.record_length;
  const uint64_t at = header_.header_length + uint64_t{first} * header_.record_length;
  out->resize(length);
  int64_t n = file_->ReadAt(at, &(*out)[0], length);
  if (n < 0) Fail("cannot read: " + ErrnoText());
  if (static_cast<uint64_t>(n) < length)
    Fail("the file ends inside record " + std::to_string(first + 1 + n / header_.record_length));
}

void File::WriteAt(uint64_t offset, const std::string& bytes) {
  if (!file_->WriteAt(offset, bytes.data(), bytes.size())) Fail("cannot write: " + ErrnoText());
}

void File::WriteDateAndCount() {
  int year, month, day;
  LocalDate(&year, &month, &day);
  WriteAt(1, EncodeDateAndCount(year, month, day, header_.record_count));
}

uint32_t File::Append(const std::string& record) {
  if (header_.record_count == UINT32_MAX) Fail("the table holds all the records it can");
  const uint32_t recno = header_.record_count;
  const uint64_t at = header_.DataEnd();
  // A write of a whole record can be cut short at a page boundary when the
  // process is killed. So the record goes in behind an end marker in its
  // own flag byte, which readers that stop at the marker never pass, and
  // only then is it made live (one byte) and counted.
  std::string hidden = record + static_cast<char>(kEndMarker);
  hidden[0] = static_cast<char>(kEndMarker);
  WriteAt(at, hidden);
  WriteAt(at, std::string(1, record[0]));
  ++header_.record_count;
  WriteDateAndCount();
  const uint64_t end = at + record.size() + 1;
  // Leftovers of a write that never got counted: cut, now that the count
  // no longer reaches them.
  if (static_cast<uint64_t>(stamp_.size) > end && !file_->Truncate(end))
    Fail("cannot cut the file: " + ErrnoText());
  stamp_.size = end;
  return recno;
}

void File::Rewrite(uint32_t recno, const std::string& record) {
  if (recno >= header_.record_count) Fail("no record " + std::to_string(recno + 1));
  WriteAt(header_.header_length + uint64_t{recno} * header_.record_length, record);
}

void File::MarkDeleted(std::vector<uint32_t> recnos) {
  std::sort(recnos.begin(), recnos.end());
  for (uint32_t r : recnos) {
    if (r >= header_.record_count) Fail("no record " + std::to_string(r + 1));
    WriteAt(header_.header_length + uint64_t{r} * header_.record_length,
            std::string(1, kDeleted));
  }
}

void File::Empty() {
  header_.record_count = 0;
  WriteDateAndCount();
  CutLeftovers();
}

// Readers that go on to the end marker rather than stop at the count
// (dbfread among them) would show what lies past the counted records as
// rows: an append or an emptying killed before its cut leaves them.
bool File::CutLeftovers() {
  const uint64_t end = header_.DataEnd() + 1;
  Stamp now;
  char last = 0;
  // A system that cannot tell the size gets the cut anyway: it is cheap.
  if (file_->GetStamp(&now) && static_cast<uint64_t>(now.size) == end &&
      file_->ReadAt(end - 1, &last, 1) == 1 && last == static_cast<char>(kEndMarker))
    return false;
  WriteAt(end - 1, std::string(1, static_cast<char>(kEndMarker)));
  if (!file_->Truncate(end)) Fail("cannot cut the file: " + ErrnoText());
  stamp_.size = end;
  return true;
}

void File::Touch() { WriteDateAndCount(); }

}  // namespace dbf
