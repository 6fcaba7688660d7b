#include "platform/dbf/dbf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/exception.h"

namespace dbf {
namespace {

// How long a statement waits for another program to let go of a file.
constexpr auto kLockPatience = std::chrono::seconds(30);

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::unique_ptr<File> File::Open(const std::string& path) {
  bool writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    if (errno == ENOENT) throw EDatabaseError("Could not find file '" + path + "'.");
    throw EDatabaseError(path + ": cannot open the file: " + ErrnoText());
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw EDatabaseError(path + ": is not a regular file");
  }
  return std::unique_ptr<File>(new File(fd, writable, path));
}

File::File(int fd, bool writable, std::string path)
    : fd_(fd), writable_(writable), path_(std::move(path)) {}

File::~File() { close(fd_); }  // also drops any lock still held

void File::Fail(const std::string& fault) const {
  throw EDatabaseError(path_ + ": " + fault);
}

// Open-file-description locks: they belong to this descriptor, so closing
// some other descriptor of the same file never drops them, and they still
// conflict with the classic fcntl/lockf locks of other programs.
void File::Lock(short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  auto pause = std::chrono::microseconds(500);
  while (fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) Fail("cannot lock the file: " + ErrnoText());
    if (std::chrono::steady_clock::now() > deadline)
      Fail("another program keeps the file locked");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, decltype(pause)(20000));
  }
}

void File::LockShared() {
  if (!Locked()) {
    Lock(F_RDLCK);
    try {
      Refresh();
    } catch (...) {
      Lock(F_UNLCK);
      throw;
    }
  }
  ++shared_;
}

void File::LockExclusive() {
  if (!writable_) Fail("the file is read-only");
  if (exclusive_ == 0) {
    bool was_locked = Locked();
    Lock(F_WRLCK);
    try {
      if (!was_locked) Refresh();
      CheckWritable();
    } catch (...) {
      Lock(was_locked ? F_RDLCK : F_UNLCK);
      throw;
    }
  }
  ++exclusive_;
}

void File::ReleaseShared() {
  if (--shared_ == 0 && exclusive_ == 0) Lock(F_UNLCK);
}

void File::ReleaseExclusive() {
  if (--exclusive_ > 0) return;
  // Taken while the lock still keeps others out, so that the stamp names
  // exactly the bytes this process left.
  Restamp();
  Lock(shared_ > 0 ? F_RDLCK : F_UNLCK);
}

void File::CheckWritable() const {
  if (header_.version == kVersionDbase3Memo || header_.HasMemo())
    Fail("the table has memo fields; it can be read but not written");
}

void File::Refresh() {
  std::string bytes(kHeaderPrefix, '\0');
  ssize_t n = pread(fd_, &bytes[0], bytes.size(), 0);
  if (n < 0) Fail("cannot read the header: " + ErrnoText());
  bytes.resize(n);
  uint16_t length = 0;
  std::string fault = ParseHeaderLength(bytes, &length);
  if (!fault.empty()) Fail(fault);
  bytes.assign(length, '\0');
  n = pread(fd_, &bytes[0], bytes.size(), 0);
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
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    stamp_ = Stamp();  // matches nothing: whatever relies on it starts over
    return;
  }
  stamp_.device = st.st_dev;
  stamp_.inode = st.st_ino;
  stamp_.size = st.st_size;
  stamp_.mtime_ns = Nanoseconds(st.st_mtim);
  stamp_.ctime_ns = Nanoseconds(st.st_ctim);
}

void File::Read(uint32_t first, uint32_t count, std::string* out) const {
  const uint64_t length = uint64_t{count} * header_.record_length;
  const uint64_t at = header_.header_length + uint64_t{first} * header_.record_length;
  out->resize(length);
  uint64_t done = 0;
  while (done < length) {
    ssize_t n = pread(fd_, &(*out)[done], length - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read: " + ErrnoText());
    if (n == 0) Fail("the file ends inside record " + std::to_string(first + 1 + done / header_.record_length));
    done += n;
  }
}

void File::WriteAt(uint64_t offset, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write: " + ErrnoText());
    done += n;
  }
}

void File::WriteDateAndCount() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  WriteAt(1, EncodeDateAndCount(local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, header_.record_count));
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
  if (static_cast<uint64_t>(stamp_.size) > end && ftruncate(fd_, end) != 0)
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
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail("cannot read the file's size: " + ErrnoText());
  char last = 0;
  if (static_cast<uint64_t>(st.st_size) == end && pread(fd_, &last, 1, end - 1) == 1 &&
      last == static_cast<char>(kEndMarker))
    return false;
  WriteAt(end - 1, std::string(1, static_cast<char>(kEndMarker)));
  if (ftruncate(fd_, end) != 0) Fail("cannot cut the file: " + ErrnoText());
  stamp_.size = end;
  return true;
}

void File::Touch() { WriteDateAndCount(); }

}  // namespace dbf
