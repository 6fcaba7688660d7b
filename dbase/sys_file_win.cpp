// The Windows side of the engine's files. Tables are opened with every
// sharing flag, so that the calling application opens them while vandrel
// has them open (and the other way round); LockFileEx locks take the
// place of fcntl's, on the same bytes (lock_ranges.h).
#include "dbase/sys_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/wide_win.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// The code of the last recorded failure, kept apart from GetLastError because clean-up calls such
// as CloseHandle and DeleteFileW may overwrite that. One per thread, as the system's own is.
thread_local DWORD last_error = 0;

// Records the system's error and hands `result` through, so a failing path can do both in its
// return statement. It must come before any other system call.
template <typename T>
T Failed(T result) {
  last_error = GetLastError();
  return result;
}

// A handle_ of -1 is INVALID_HANDLE_VALUE, so the closed state is the same value on both
// platforms.
HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Splits a 64-bit offset into two halves: 0x100000005 gives Offset 5 and OffsetHigh 1. The handles
// here are opened without FILE_FLAG_OVERLAPPED, so calls given this structure still finish before
// they return.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

int64_t Nanoseconds(const LARGE_INTEGER& t) { return t.QuadPart * 100; }

int64_t Nanoseconds(const FILETIME& t) {
  LARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = static_cast<LONG>(t.dwHighDateTime);
  return Nanoseconds(v);
}

// The volume and file index name the file as device and inode do; the
// change time moves on every write as ctime does.
bool StampOfHandle(HANDLE h, Stamp* stamp) {
  // Two queries are needed: the first gives identity and size but no change time, which only the
  // second has.
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(h, &info) ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    return Failed(false);
  stamp->device = info.dwVolumeSerialNumber;
  // The high half is widened before the shift; a 32-bit value cannot be shifted by 32.
  stamp->inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp->size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  stamp->mtime_ns = Nanoseconds(info.ftLastWriteTime);
  stamp->ctime_ns = Nanoseconds(basic.ChangeTime);
  return true;
}

}  // namespace

// LockFileEx cannot turn a held lock into the other kind: the old one is
// let go first.
const bool SysFile::kAtomicLockChange = false;

OpenResult SysFile::Open(const std::string& path, Access access) {
  Close();
  const DWORD rights = access == kReadOnly    ? GENERIC_READ
                       : access == kWriteOnly ? GENERIC_WRITE
                                              : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileW(WidePath(path).c_str(), rights, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<intptr_t>(h);
    return OpenResult::kOpened;
  }
  // Failed both records the code for LastErrorText and returns it for the switch. A file that
  // another program opened without sharing ends in the default case.
  switch (Failed(GetLastError())) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OpenResult::kMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return OpenResult::kDenied;
    default: return OpenResult::kFailed;
  }
}

bool SysFile::CreateTemporary(const std::string& path, unsigned, std::string* temp) {
  Close();
  *temp = path + ".tmp-" + std::to_string(GetCurrentProcessId());
  // CREATE_ALWAYS empties a file left under the same name. Writing is not shared, so nobody else
  // can open the file to write while it is being filled.
  HANDLE h =
      CreateFileW(WidePath(*temp).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(false);
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

// Windows refuses to rename over a file that is open, as the old index is
// while a reader holds it. Every handle on it shares deletion, so the old
// file can be moved aside and deleted (it goes when its last reader lets
// go); a reader that looks in between finds no index and makes do.
bool SysFile::Publish(const std::string& temp, const std::string& path, unsigned) {
  // The SysFile is closed after this call whether it succeeds or not, while the POSIX side keeps
  // its descriptor open.
  Close();
  const std::wstring from = WidePath(temp), to = WidePath(path);
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  const std::wstring aside = to + L".old-" + std::to_wstring(GetCurrentProcessId());
  if (MoveFileExW(to.c_str(), aside.c_str(), flags)) {
    bool moved = MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
    // Saved before DeleteFileW can change it; it matters only when the move failed.
    last_error = GetLastError();
    DeleteFileW(aside.c_str());
    if (moved) return true;
  } else {
    last_error = GetLastError();
  }
  // Reached only when the new file did not get its name, so no temporary file stays behind.
  DeleteFileW(from.c_str());
  return false;
}

void SysFile::Close() {
  if (handle_ != -1) CloseHandle(H(handle_));
  handle_ = -1;
  // Without this reset, TryLock on the next file opened would try to undo a lock that file never
  // had.
  held_ = LockKind::kNone;
}

bool SysFile::IsRegular() const {
  BY_HANDLE_FILE_INFORMATION info;
  // The type test turns away pipes and consoles, which CreateFileW can open by name as well.
  return handle_ != -1 && GetFileType(H(handle_)) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(H(handle_), &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SysFile::GetStamp(Stamp* stamp) const {
  return handle_ != -1 && StampOfHandle(H(handle_), stamp);
}

int64_t SysFile::ReadAt(uint64_t offset, char* buffer, size_t length) const {
  size_t done = 0;
  while (done < length) {
    OVERLAPPED o = At(offset + done);
    // ReadFile counts in 32 bits, so a large request goes in pieces of at most 1 GiB: 2.5 GiB
    // takes reads of 1, 1 and 0.5 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(H(handle_), buffer + done, chunk, &n, &o)) {
      // With an explicit offset, reading at or past the end is reported as this error. It is no
      // failure here: the bytes read so far are returned, possibly 0.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return Failed(-1);
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<int64_t>(done);
}

bool SysFile::WriteAt(uint64_t offset, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    OVERLAPPED o = At(offset + done);
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(H(handle_), bytes + done, chunk, &n, &o) || n == 0) return Failed(false);
    done += n;
  }
  return true;
}

bool SysFile::Truncate(uint64_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  // SetEndOfFile cuts at the file pointer, so that is moved first. ReadAt and WriteAt give their
  // own offsets and do not depend on where it is left.
  if (!SetFilePointerEx(H(handle_), at, nullptr, FILE_BEGIN) || !SetEndOfFile(H(handle_)))
    return Failed(false);
  return true;
}

// The range must be the very one that was locked; Windows does not release part of a lock.
static bool Unlock(HANDLE h, const ByteRange& range) {
  OVERLAPPED o = At(range.start);
  return UnlockFileEx(h, 0, static_cast<DWORD>(range.length),
                      static_cast<DWORD>(range.length >> 32), &o) != 0;
}

// LOCKFILE_FAIL_IMMEDIATELY makes this a single try instead of a wait. Unlike the POSIX locks, an
// exclusive lock here also conflicts with an overlapping one held through the same handle, and the
// system itself keeps other handles from reading or writing the locked bytes.
static LockResult Lock(HANDLE h, const ByteRange& range, bool exclusive) {
  OVERLAPPED o = At(range.start);
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(h, flags, 0, static_cast<DWORD>(range.length),
                 static_cast<DWORD>(range.length >> 32), &o))
    return LockResult::kLocked;
  DWORD error = Failed(GetLastError());
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::kBusy
                                                                    : LockResult::kFailed;
}

LockResult SysFile::TryLock(LockKind kind) {
  // The old lock goes first even when `kind` is the one already held. If the new lock is then
  // refused, nothing is held: going from shared to exclusive while another process reads gives
  // kBusy, and the shared lock is gone too.
  if (held_ != LockKind::kNone) {
    if (!Unlock(H(handle_), kOwnLock)) return Failed(LockResult::kFailed);
    held_ = LockKind::kNone;
  }
  if (kind == LockKind::kNone) return LockResult::kLocked;
  LockResult result = Lock(H(handle_), kOwnLock, kind == LockKind::kExclusive);
  if (result == LockResult::kLocked) held_ = kind;
  return result;
}

LockResult SysFile::TryLockRange(const ByteRange& range) { return Lock(H(handle_), range, true); }

void SysFile::UnlockRange(const ByteRange& range) { Unlock(H(handle_), range); }

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string LastErrorText() { return SystemErrorText(last_error); }

bool PathStamp(const std::string& path, Stamp* stamp) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, so folders get a stamp as
  // well. Asking for attributes alone avoids a clash with programs that do not share the file's
  // data.
  HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(false);
  bool ok = StampOfHandle(h, stamp);
  CloseHandle(h);
  return ok;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit too, so it is ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = WidePath(folder);
  // Without the separator, "data" would become the pattern "data*" and match its neighbours
  // instead of its contents.
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((pattern + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first entry, so it is stored before the next is asked
  // for. "." and ".." are included, as on POSIX.
  do names.push_back(Narrow(found.cFileName));
  while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

// Windows keeps no permission bits; the folder's ACL decides.
unsigned FileMode(const std::string&) { return 0644; }

bool RemovePath(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

void LocalDate(int* year, int* month, int* day) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  *year = now.wYear;
  *month = now.wMonth;
  *day = now.wDay;
}

}  // namespace vandrel::dbase
