// The engine's system layer on real files, as both systems' builds use it:
// locks that keep other handles out, positioned I/O, stamps that tell a
// file and its changes, and a file replaced while a reader holds it open.
// Locks are per handle on both systems, so two handles in this process
// stand for two programs.
#include "dbase/sys_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace vandrel::dbase {
namespace {

class SysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device r;
    dir_ = fs::temp_directory_path() / ("vandrel-sysfile-" + std::to_string(r()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Make(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Read(const SysFile& f, uint64_t at, size_t n) {
    std::string out(n, '\0');
    int64_t got = f.ReadAt(at, &out[0], n);
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return out;
  }
  fs::path dir_;
};

// vandrel's own lock, even exclusive, leaves every byte a dBase
// application locks free; an application's record lock keeps out only
// that record's byte.
TEST_F(SysFileTest, TheOwnLockLeavesTheApplicationsLocksFree) {
  std::string path = Make("t.dbf", "0123456789");
  SysFile vandrel, app;
  ASSERT_EQ(vandrel.Open(path, SysFile::kReadWrite), OpenResult::kOpened);
  ASSERT_EQ(app.Open(path, SysFile::kReadWrite), OpenResult::kOpened);
  ASSERT_EQ(vandrel.TryLock(LockKind::kExclusive), LockResult::kLocked);
  for (const LockConvention& c : LockConventions()) {
    SCOPED_TRACE(c.name);
    for (const ByteRange& r : {c.band, c.file, c.record(1), c.record(1000000)}) {
      EXPECT_EQ(app.TryLockRange(r), LockResult::kLocked) << r.start;
      app.UnlockRange(r);
    }
    EXPECT_EQ(app.TryLockRange(c.record(7)), LockResult::kLocked);
    EXPECT_EQ(vandrel.TryLockRange(c.record(7)), LockResult::kBusy);
    EXPECT_EQ(vandrel.TryLockRange(c.band), LockResult::kBusy);
    EXPECT_EQ(vandrel.TryLockRange(c.record(8)), LockResult::kLocked);
    vandrel.UnlockRange(c.record(8));
    app.UnlockRange(c.record(7));
    EXPECT_EQ(vandrel.TryLockRange(c.record(7)), LockResult::kLocked);
    vandrel.UnlockRange(c.record(7));
  }
  // The record locks stay inside their band, clear of the own lock.
  for (const LockConvention& c : LockConventions())
    for (uint32_t n : {1u, 1000000u})
      EXPECT_TRUE(c.record(n).start >= c.band.start &&
                  c.record(n).start < c.band.start + c.band.length &&
                  c.band.start + c.band.length <= kOwnLock.start)
          << c.name << " " << n;
  EXPECT_EQ(app.TryLock(LockKind::kShared), LockResult::kBusy);
}

TEST_F(SysFileTest, LocksKeepOtherHandlesOut) {
  std::string path = Make("t.dbf", "0123456789");
  SysFile a, b;
  ASSERT_EQ(a.Open(path, SysFile::kReadWrite), OpenResult::kOpened);
  ASSERT_EQ(b.Open(path, SysFile::kReadWrite), OpenResult::kOpened);
  EXPECT_EQ(a.TryLock(LockKind::kExclusive), LockResult::kLocked);
  EXPECT_EQ(b.TryLock(LockKind::kShared), LockResult::kBusy);
  EXPECT_EQ(a.TryLock(LockKind::kShared), LockResult::kLocked);  // a change of kind
  EXPECT_EQ(b.TryLock(LockKind::kShared), LockResult::kLocked);
  EXPECT_EQ(b.TryLock(LockKind::kExclusive), LockResult::kBusy);
  EXPECT_EQ(a.TryLock(LockKind::kNone), LockResult::kLocked);
  EXPECT_EQ(b.TryLock(LockKind::kExclusive), LockResult::kLocked);
  a.Close();  // closing a handle drops its locks
  b.Close();
  SysFile c;
  ASSERT_EQ(c.Open(path, SysFile::kReadWrite), OpenResult::kOpened);
  EXPECT_EQ(c.TryLock(LockKind::kExclusive), LockResult::kLocked);
}

TEST_F(SysFileTest, PositionedWritesAndTheStampsThatTellThem) {
  std::string path = Make("t.dbf", "0123456789");
  SysFile f;
  ASSERT_EQ(f.Open(path, SysFile::kReadWrite), OpenResult::kOpened);
  EXPECT_TRUE(f.IsRegular());
  Stamp before, after, by_path;
  ASSERT_TRUE(f.GetStamp(&before));
  EXPECT_EQ(before.size, 10);
  ASSERT_TRUE(f.WriteAt(8, "abcd", 4));
  EXPECT_EQ(Read(f, 6, 100), "67abcd");  // short at the end of the file
  ASSERT_TRUE(f.GetStamp(&after));
  EXPECT_EQ(after.size, 12);
  EXPECT_FALSE(after == before);
  EXPECT_TRUE(after.SameFile(before));
  ASSERT_TRUE(f.Truncate(3));
  EXPECT_EQ(Read(f, 0, 100), "012");
  ASSERT_TRUE(PathStamp(path, &by_path));
  EXPECT_TRUE(by_path.SameFile(before));
  Stamp other;
  ASSERT_TRUE(PathStamp(Make("u.dbf", "x"), &other));
  EXPECT_FALSE(other.SameFile(before));
}

TEST_F(SysFileTest, ReplacedWhileAReaderHoldsTheOldFile) {
  std::string path = Make("t.dbf.vandrel-index", "old");
  SysFile reader;
  ASSERT_EQ(reader.Open(path, SysFile::kReadOnly), OpenResult::kOpened);
  Stamp old_stamp, new_stamp;
  ASSERT_TRUE(reader.GetStamp(&old_stamp));
  SysFile writer;
  std::string temp;
  ASSERT_TRUE(writer.CreateTemporary(path, 0644, &temp));
  ASSERT_TRUE(writer.WriteAt(0, "new!", 4));
  ASSERT_TRUE(writer.Publish(temp, path, 0644));
  writer.Close();
  EXPECT_EQ(Read(reader, 0, 10), "old");  // the reader keeps what it opened
  ASSERT_TRUE(PathStamp(path, &new_stamp));
  EXPECT_FALSE(new_stamp.SameFile(old_stamp));
  SysFile again;
  ASSERT_EQ(again.Open(path, SysFile::kReadOnly), OpenResult::kOpened);
  EXPECT_EQ(Read(again, 0, 10), "new!");
  reader.Close();
  again.Close();
  std::vector<std::string> names = FolderEntries(dir_.string());
  EXPECT_EQ(std::count(names.begin(), names.end(), "t.dbf.vandrel-index"), 1);
  // ".", ".." and the index: nothing of the old file or the new one's
  // making is left once the readers let go.
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(SysFileTest, NamesThatAreNotThere) {
  SysFile f;
  EXPECT_EQ(f.Open((dir_ / "missing.dbf").string(), SysFile::kReadWrite), OpenResult::kMissing);
  EXPECT_EQ(f.Open((dir_ / "no" / "missing.dbf").string(), SysFile::kReadOnly),
            OpenResult::kMissing);
  EXPECT_TRUE(IsFolder(dir_.string()));
  EXPECT_FALSE(IsFolder((dir_ / "no").string()));
  EXPECT_TRUE(FolderEntries((dir_ / "no").string()).empty());
  EXPECT_FALSE(RemovePath((dir_ / "missing.dbf").string()));
}

}  // namespace
}  // namespace vandrel::dbase
