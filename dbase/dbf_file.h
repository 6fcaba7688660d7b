// One open .dbf file: its header, its records and the locks that keep it
// consistent beside other programs.
//
// Lock protocol: a lock over the whole file (a POSIX record lock, or
// LockFileEx on Windows), shared while a statement reads, exclusive while
// one writes. Another program that takes the same locks never sees a
// half-made change and never loses a row of its own. Locks nest within the
// process.
//
// Write order keeps the file readable after a crash at any point: a new
// record and the end marker go past the counted records first, and only
// then does the header count them; emptying zeroes the count first. Bytes
// that a write killed halfway leaves past the counted records are cut by
// the next write.
#ifndef VANDREL_DBASE_DBF_FILE_H_
#define VANDREL_DBASE_DBF_FILE_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbase/dbf_format.h"
#include "dbase/sys_file.h"

namespace dbf {

// How long a lock is waited for while another program holds the file: 30
// seconds from the moment it is asked for, or until `deadline` when one is
// set. Shared by the files of one connection, which sets it.
struct LockPatience {
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

class File {
 public:
  // Opens read-write, or read-only when that is all the file allows.
  // Raises EDatabaseError naming the file. `patience`, when given, must
  // outlive the file.
  static std::unique_ptr<File> Open(const std::string& path,
                                    const LockPatience* patience = nullptr);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& Path() const { return path_; }

  // The first lock of the process re-reads and checks the header; every
  // fault raises EDatabaseError naming the file, before anything is
  // written. Each Lock has its matching Release.
  void LockShared();
  void LockExclusive();
  void ReleaseShared();
  void ReleaseExclusive();
  bool Locked() const { return shared_ + exclusive_ > 0; }

  // Valid while locked.
  const Header& GetHeader() const { return header_; }
  const Stamp& GetStamp() const { return stamp_; }

  // Raw records [first, first + count), deletion flags included.
  void Read(uint32_t first, uint32_t count, std::string* out) const;

  // Writes: the exclusive lock must be held.
  uint32_t Append(const std::string& record);  // returns its number
  void Rewrite(uint32_t recno, const std::string& record);
  void MarkDeleted(std::vector<uint32_t> recnos);
  void Empty();  // no records at all, the file cut to its header
  // Cuts the file to its counted records and the end marker; true when
  // there was something to cut or the marker was missing.
  bool CutLeftovers();
  void Touch();  // last-update date: today
  void Restamp();  // after writes, so that the stamp is ours again

  // Raises EDatabaseError "<file>: <fault>".
  [[noreturn]] void Fail(const std::string& fault) const;

 private:
  File(std::unique_ptr<SysFile> file, bool writable, std::string path,
       const LockPatience* patience);
  void Lock(LockKind kind);
  void Refresh();
  void CheckWritable() const;
  void WriteAt(uint64_t offset, const std::string& bytes);
  void WriteDateAndCount();

  std::unique_ptr<SysFile> file_;
  bool writable_;
  std::string path_;
  const LockPatience* patience_;
  Header header_;
  Stamp stamp_;
  int shared_ = 0;
  int exclusive_ = 0;
};

}  // namespace dbf

#endif  // VANDREL_DBASE_DBF_FILE_H_
