// The ground the Windows build stands on, checked under wine: threads of
// the posix model, the SQLite amalgamation with a virtual-table capable
// build, expat, and the ANSI code page the files are written in.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include <expat.h>
#include <sqlite3.h>

TEST(Toolchain, ThreadsRun) {
  std::atomic<int> done{0};
  std::thread worker([&] { done = 1; });
  worker.join();
  EXPECT_EQ(done.load(), 1);
}

TEST(Toolchain, SqliteRunsStatements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select 100 * 10.5 / 100", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_DOUBLE_EQ(sqlite3_column_double(stmt, 0), 10.5);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST(Toolchain, ExpatReadsADocument) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  int elements = 0;
  XML_SetUserData(parser, &elements);
  XML_SetStartElementHandler(
      parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); });
  const std::string doc = "<a><b>1</b><c/></a>";
  EXPECT_EQ(XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1), XML_STATUS_OK);
  XML_ParserFree(parser);
  EXPECT_EQ(elements, 3);
}

TEST(Toolchain, AnsiCodePageIsWindows1252) { EXPECT_EQ(GetACP(), 1252u); }
