// The operating system's side of the dBase engine's files: one open file
// with positioned reads and writes and whole-file locks, and the few
// operations on names that the tables and their index files need. The
// POSIX build uses descriptors and fcntl locks (sys_file_linux.cpp), the Windows
// build handles and LockFileEx (sys_file_win.cpp); the engine above is the
// same in both, write order included.
#ifndef VANDREL_DBASE_SYS_FILE_H_
#define VANDREL_DBASE_SYS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbase/lock_ranges.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

// Identifies one state of a file's bytes as far as the system tells: any
// write by any process changes the size or a time stamp.
struct Stamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns &&
           ctime_ns == o.ctime_ns;
  }
  bool SameFile(const Stamp& o) const { return device == o.device && inode == o.inode; }
};

enum class LockKind { kNone, kShared, kExclusive };
enum class LockResult { kLocked, kBusy, kFailed };
enum class OpenResult { kOpened, kMissing, kDenied, kFailed };

class SysFile {
 public:
  enum Access { kReadOnly, kWriteOnly, kReadWrite };

  // False where changing a held lock between shared and exclusive lets go
  // of it for a moment, so that another process may write in between and
  // the caller must read the header again.
  static const bool kAtomicLockChange;

  SysFile() = default;
  ~SysFile() { Close(); }
  SysFile(const SysFile&) = delete;
  SysFile& operator=(const SysFile&) = delete;

  // Opens an existing file, shared with other programs that open it too.
  OpenResult Open(const std::string& path, Access access);
  // A new file for writing that no other program sees as complete until
  // Publish: unnamed where the system allows it, else `*temp`.
  bool CreateTemporary(const std::string& path, unsigned mode, std::string* temp);
  // Gives the temporary file `path`'s name, replacing what was there.
  bool Publish(const std::string& temp, const std::string& path, unsigned mode);
  bool IsOpen() const { return handle_ != -1; }
  void Close();  // also drops any lock still held

  bool IsRegular() const;
  bool GetStamp(Stamp* stamp) const;  // false when the system cannot tell
  // Up to `length` bytes at `offset`, fewer only at the end of the file;
  // -1 on failure.
  int64_t ReadAt(uint64_t offset, char* buffer, size_t length) const;
  bool WriteAt(uint64_t offset, const char* bytes, size_t length);
  bool Truncate(uint64_t length);
  // One try at holding vandrel's own lock (kOwnLock) as `kind` (kNone
  // lets go).
  LockResult TryLock(LockKind kind);
  // One try at holding `range` exclusively, as a dBase program locks a
  // record; each success is undone by one UnlockRange of the same range.
  LockResult TryLockRange(const ByteRange& range);
  void UnlockRange(const ByteRange& range);

 private:
  intptr_t handle_ = -1;  // a descriptor, or a Windows handle
  LockKind held_ = LockKind::kNone;
};

// True for the characters that end a folder's name in a path: "/", and on
// Windows "\" too.
bool IsPathSeparator(char c);

// The system's text for the last failure of a call above.
std::string LastErrorText();

bool PathStamp(const std::string& path, Stamp* stamp);
bool IsFolder(const std::string& path);
// The names in `folder` (files and folders alike); empty when unreadable.
std::vector<std::string> FolderEntries(const std::string& folder);
// The permission bits new files beside `path` take from it.
unsigned FileMode(const std::string& path);
bool RemovePath(const std::string& path);
// Today in the local time zone.
void LocalDate(int* year, int* month, int* day);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_SYS_FILE_H_
