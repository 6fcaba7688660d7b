// One open .dbf file: its header, its records and the locks that keep it
// consistent beside other programs.
//
// Lock protocol: vandrel's own lock (lock_ranges.h; a POSIX record lock,
// or LockFileEx on Windows), shared while a statement reads, exclusive
// while one writes. Another vandrel never sees a half-made change and never
// loses a row of its own. Locks nest within the process. The calling
// application's locks are its own: a record is rewritten only while its
// lock in every convention is held, a record is added only while every
// convention's append lock is, and the table emptied only while every
// byte of every convention is, so that an application that locks what it
// edits never has its record changed under it.
//
// The file is shared with writers that take no lock at all. So the header's
// record count is written only by an append (after the record and the end
// marker, from a count read again under the append locks) and by an
// emptying; rewriting a record in place writes the record and the date,
// never the count. Nothing is ever cut off the file: bytes past the
// counted records may be another program's record on its way in, and the
// next append of ours overwrites them only once they have stayed uncounted
// for a while. The header's count is the truth: bytes past it are ignored.
//
// Write order keeps the file readable after a crash at any point: a new
// record and the end marker go past the counted records first, and only
// then does the header count them; emptying zeroes the count first.
#ifndef VANDREL_DBASE_DBF_FILE_H_
#define VANDREL_DBASE_DBF_FILE_H_

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbase/dbf_format.h"
#include "dbase/sys_file.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

// How long a lock is waited for while another program holds the file, and
// whom that is told. Shared by the files of one connection, which sets it.
struct LockPatience {
  int seconds = 60;  // from the moment the lock is asked for
  // Instead, until this moment, however near (set right after a grant).
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // When set, hears once per wait that lasts longer than a moment: the
  // table's file, the record waited for (from 1; 0 for the table), and
  // when the wait began.
  std::function<void(const std::string& path, uint32_t record, std::time_t since)> on_wait;
};

// "FACT_E" for ".../fact_e.dbf": the table as the messages name it.
std::string TableOfPath(const std::string& path);

class File {
 public:
  // Opens read-write, or read-only when that is all the file allows.
  // Raises EDatabaseError naming the file. `patience`, when given, must
  // outlive the file; without it a lock is waited for 60 seconds.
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
  void Read(uint32_t first, uint32_t count, char* out) const;  // room for them all

  // Writes: the exclusive lock must be held.
  // Under every convention's append lock; returns the record's number,
  // which counts the records others added since the lock was taken.
  uint32_t Append(const std::string& record);
  void Rewrite(uint32_t recno, const std::string& record);
  // Record `recno` (from 0) locked in every convention, waited for as the
  // table is; read the record again once it is held. MarkDeleted and
  // Empty take their own.
  void LockRecord(uint32_t recno);
  void UnlockRecord(uint32_t recno);
  void MarkDeleted(std::vector<uint32_t> recnos);
  void Empty();    // no records counted; the bytes stay for appends to reuse
  void Touch();    // last-update date: today; never the count
  void Restamp();  // after writes, so that the stamp is ours again

  // Why the file cannot be written (read-only, memo fields), in words the
  // shop can act on; empty when it can. Valid while locked.
  std::string WriteRefusal() const;

  // Raises EDatabaseError "La tabla <TABLA> (<file>): <fault>".
  [[noreturn]] void Fail(const std::string& fault) const;

 private:
  File(std::unique_ptr<SysFile> file, bool writable, std::string path,
       const LockPatience* patience);
  [[noreturn]] void FailFormat(const std::string& fault) const;
  [[noreturn]] void FailIo(const std::string& what) const;
  void Lock(LockKind kind);
  // Tries `attempt` until it locks, waiting as patience_ says for
  // `record` (from 1; 0 for the whole table).
  void Wait(const std::function<LockResult()>& attempt, uint32_t record);
  // All of `ranges`, or none of them.
  LockResult TryRanges(const std::vector<ByteRange>& ranges);
  void UnlockRanges(const std::vector<ByteRange>& ranges);
  void Refresh();
  void CheckWritable() const;
  void WriteAt(uint64_t offset, const std::string& bytes);
  void WriteDateAndCount();
  // The header read again while appending; false when it counts no more
  // records than before.
  bool Recount();
  // Gives a record that another program has written past the count, and
  // not yet counted, the time to be counted.
  void AwaitForeignAppend();
  void AppendLocked(const std::string& record);

  std::unique_ptr<SysFile> file_;
  bool writable_;
  std::string path_;
  const LockPatience* patience_;
  Header header_;
  Stamp stamp_;
  int shared_ = 0;
  int exclusive_ = 0;
};

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_DBF_FILE_H_
