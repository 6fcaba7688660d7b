/*
 * Does file work on one descriptor with calls that carry their own offset, so no file position is
 * shared between reads and writes. Locks go through SetLock, which makes a single try and never
 * waits. A replacement file is made by CreateTemporary, filled with WriteAt and put in place by
 * Publish, which needs the descriptor still open. Failures come back as results, and LastErrorText
 * reads errno, so it has to be called before another system call changes it.
 */
#include "dbase/sys_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void FillStamp(const struct stat& st, Stamp* stamp) {
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->mtime_ns = Nanoseconds(st.st_mtim);
  stamp->ctime_ns = Nanoseconds(st.st_ctim);
}

// Keeps the slash, so that "/b.dbf" gives "/" and not an empty name; a bare "b.dbf" gives ".".
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

// fcntl changes a held lock's kind in one step.
const bool SysFile::kAtomicLockChange = true;

OpenResult SysFile::Open(const std::string& path, Access access) {
  Close();
  const int flags = access == kReadOnly ? O_RDONLY : access == kWriteOnly ? O_WRONLY : O_RDWR;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd >= 0) {
    handle_ = fd;
    return OpenResult::kOpened;
  }
  if (errno == ENOENT) return OpenResult::kMissing;
  // EROFS comes from asking for write access on a read-only file system.
  if (errno == EACCES || errno == EROFS || errno == EPERM) return OpenResult::kDenied;
  return OpenResult::kFailed;
}

bool SysFile::CreateTemporary(const std::string& path, unsigned mode, std::string* temp) {
  Close();
  *temp = path + ".tmp-" + std::to_string(getpid());
  // The unnamed file is made in the target's own folder because linkat and rename work only within
  // one file system.
  int fd = open(Folder(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    // A file left under this name by an earlier process with the same id would make O_EXCL fail.
    unlink(temp->c_str());
    fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  }
  // A failed open gives -1, which is also the value of a closed SysFile.
  handle_ = fd;
  return fd >= 0;
}

bool SysFile::Publish(const std::string& temp, const std::string& path, unsigned mode) {
  struct stat st;
  const int fd = static_cast<int>(handle_);
  // The mode given to open is cut by the umask; fchmod sets it in full.
  if (fd < 0 || fchmod(fd, mode) != 0 || fstat(fd, &st) != 0) return false;
  if (st.st_nlink == 0) {  // unnamed: give it the temporary name first
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // linkat refuses a name that exists, so it cannot replace `path` itself. The file gets the
    // temporary name first, and rename then swaps it in as one step: a reader finds the old file
    // or the new one.
    unlink(temp.c_str());
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return false;
  }
  if (rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

void SysFile::Close() {
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = -1;
  held_ = LockKind::kNone;
}

bool SysFile::IsRegular() const {
  struct stat st;
  return handle_ != -1 && fstat(static_cast<int>(handle_), &st) == 0 && S_ISREG(st.st_mode);
}

bool SysFile::GetStamp(Stamp* stamp) const {
  struct stat st;
  if (handle_ == -1 || fstat(static_cast<int>(handle_), &st) != 0) return false;
  FillStamp(st, stamp);
  return true;
}

int64_t SysFile::ReadAt(uint64_t offset, char* buffer, size_t length) const {
  // pread may return less than asked before the end of the file, so the loop goes on until the
  // buffer is full or a read gives 0. An offset past the end returns 0, not -1.
  size_t done = 0;
  while (done < length) {
    ssize_t n = pread(static_cast<int>(handle_), buffer + done, length - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool SysFile::WriteAt(uint64_t offset, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(static_cast<int>(handle_), bytes + done, length - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    // Earlier rounds may already have written part of the bytes when this returns false.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SysFile::Truncate(uint64_t length) {
  return ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) == 0;
}

// Open-file-description locks: they belong to this descriptor, so closing
// some other descriptor of the same file never drops them, and they still
// conflict with the classic fcntl/lockf locks of other programs.
static LockResult SetLock(int fd, short type, const ByteRange& range) {
  struct flock fl;
  // Open-file-description locks require l_pid to be 0, which the memset provides.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(range.start);
  fl.l_len = static_cast<off_t>(range.length);
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    // Both codes mean that a conflicting lock is held elsewhere; the caller may try again later.
    return errno == EAGAIN || errno == EACCES ? LockResult::kBusy : LockResult::kFailed;
  }
  return LockResult::kLocked;
}

LockResult SysFile::TryLock(LockKind kind) {
  const short type = kind == LockKind::kShared      ? F_RDLCK
                     : kind == LockKind::kExclusive ? F_WRLCK
                                                    : F_UNLCK;
  // A failed change leaves the old lock in force, so held_ changes on success only. Letting go
  // also reports kLocked. A shared lock needs a descriptor open for reading and an exclusive one a
  // descriptor open for writing, else the result is kFailed.
  LockResult result = SetLock(static_cast<int>(handle_), type, kOwnLock);
  if (result == LockResult::kLocked) held_ = kind;
  return result;
}

// Locks taken through the same descriptor do not conflict with each other, so kBusy always speaks
// of another holder.
LockResult SysFile::TryLockRange(const ByteRange& range) {
  return SetLock(static_cast<int>(handle_), F_WRLCK, range);
}

void SysFile::UnlockRange(const ByteRange& range) {
  SetLock(static_cast<int>(handle_), F_UNLCK, range);
}

bool IsPathSeparator(char c) { return c == '/'; }

std::string LastErrorText() { return std::strerror(errno); }

bool PathStamp(const std::string& path, Stamp* stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  FillStamp(st, stamp);
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

unsigned FileMode(const std::string& path) {
  struct stat st;
  // Execute bits are dropped: 0755 becomes 0644. A path that cannot be read gives 0600, for the
  // owner alone.
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
}

bool RemovePath(const std::string& path) { return unlink(path.c_str()) == 0; }

void LocalDate(int* year, int* month, int* day) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}

}  // namespace vandrel::dbase
