// adf, adt and clr, started as the calling application starts them, killed
// with SIGKILL at random moments while another process keeps reading the
// tables. After every kill, python3-dbf and python3-dbfread read every table
// without complaint, the header counts every row, and no row is lost or
// duplicated: the tables hold what they held before, with or without the
// one row (or the one clearing) under way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

namespace {

namespace ts = testing_support;
using Clock = std::chrono::steady_clock;

// How one table reads: the header's count and the nro of each live row,
// as python3-dbf and as python3-dbfread return them.
struct TableView {
  int count = -1;
  std::vector<int> dbf, dbfread;
};
using Tables = std::map<std::string, TableView>;

std::vector<int> Numbers(const std::string& list) {
  std::vector<int> out;
  std::istringstream in(list);
  for (std::string n; std::getline(in, n, ',');) out.push_back(std::atoi(n.c_str()));
  return out;
}

std::string Script() { return ts::SourceDir() + "/tests/killed/tables.py"; }

enum class Op { kAdf, kAdt, kClr };
const char* const kOpNames[] = {"adf", "adt", "clr"};

class KilledWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::CopyDist(dir_.path());
    ts::MakeTables(
        dir_.path(),
        R"({"fact_ca": [{"tipo_comp":1,"pos":1,"nro":9,"ca_tipo":1,"ca_pos":1,"ca_nro":8}]})");
    auto r = ts::RegisterTestComponent(dir_.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  std::vector<std::string> Argv(Op op, int nro) const {
    const std::string n = std::to_string(nro);
    switch (op) {
      case Op::kAdf:
        return {dir_ / "vandrel", "adf", "-parcial", n,          "-cuit",      "20111111112",
                "-nro",           n,     "-pos",     "1",        "-tipo_comp", "1",
                "-tipo_doc",      "80",  "-fecha",   "20241004", "-iva",       "21"};
      case Op::kAdt:
        return {dir_ / "vandrel", "adt", "-tipo_comp", "1",   "-pos",  "1",   "-nro", n, "-id", "2",
                "-base",          n,     "-alic",      "3.5", "-desc", "IIBB"};
      case Op::kClr: return {dir_ / "vandrel", "clr"};
    }
    return {};
  }

  // Starts the command and kills it `after` past its start or, given a
  // table to watch, `after` past the moment that file first changes (the
  // writes take well under a millisecond of a run); unless it has ended by
  // then. True when the kill ended it.
  bool RunAndKill(Op op, int nro, Clock::duration after, const std::string& watch = "") {
    ts::ProcessOptions o;
    o.cwd = dir_.path();
    o.env = {{"VANDREL_REGISTRY", dir_ / "registry"}};
    const std::string before = watch.empty() ? "" : Stamp(watch);
    auto deadline = watch.empty() ? Clock::now() + after : Clock::time_point::max();
    const pid_t pid = ts::StartProcess(Argv(op, nro), o);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (deadline == Clock::time_point::max() && Stamp(watch) != before)
        deadline = Clock::now() + after;
      if (Clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return false;
  }

  // Size and modification time of a file, to see it change.
  std::string Stamp(const std::string& file) const {
    struct stat st;
    if (stat((dir_ / file).c_str(), &st) != 0) return "";
    return std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
  }

  Clock::duration TimeOf(Op op, int nro) {
    const auto start = Clock::now();
    EXPECT_FALSE(RunAndKill(op, nro, std::chrono::seconds(20)));
    return Clock::now() - start;
  }

  Tables Read() {
    ts::ProcessResult r = ts::RunProcess({"/usr/bin/python3", Script(), "check", dir_.path()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Tables tables;
    std::istringstream lines(r.out);
    for (std::string name, count, dbf, dbfread; lines >> name >> count >> dbf >> dbfread;) {
      TableView& t = tables[name];
      t.count = std::atoi(count.c_str() + 6);
      t.dbf = Numbers(dbf.substr(4));
      t.dbfread = Numbers(dbfread.substr(8));
    }
    EXPECT_EQ(tables.size(), 3u) << r.out;
    return tables;
  }

  ts::TempDir dir_;
};

std::vector<int> With(std::vector<int> rows, int nro) {
  rows.push_back(nro);
  return rows;
}

bool Writes(Op op, const std::string& table) {
  return table == "fact_tr" ? op != Op::kAdf : table == "fact_e" && op != Op::kAdt;
}

// The header counts every row python3-dbf reads. python3-dbfread stops at
// the end marker instead, so a writer killed between its two steps leaves
// rows only it shows: the row of an append made live and not yet counted,
// until the next append to that table writes over it; or the rows of a
// clearing that set the count to 0 and had not yet marked the end, until
// the next append (a clearing of a table that counts no rows has nothing
// to do, and never writes past the count).
void ExpectCounted(const std::string& name, Op op, int nro, bool killed, const TableView& before,
                   const TableView& now) {
  SCOPED_TRACE(name);
  EXPECT_EQ(static_cast<int>(now.dbf.size()), now.count);
  if (!Writes(op, name)) {
    EXPECT_EQ(now.dbfread, before.dbfread);
    return;
  }
  if (now.dbfread == now.dbf) return;
  if (op == Op::kClr && now.dbf.empty() && before.dbf.empty() && now.dbfread == before.dbfread)
    return;
  ASSERT_TRUE(killed) << "a command that ended left rows only python3-dbfread shows";
  if (now.dbf == before.dbf && now.dbfread == before.dbfread) return;  // killed before writing
  if (op == Op::kClr) {
    EXPECT_TRUE(now.dbf.empty());
    EXPECT_TRUE(now.dbfread == before.dbf || now.dbfread == before.dbfread);
  } else {
    EXPECT_EQ(now.dbfread, With(now.dbf, nro));
  }
}

// What each command may leave when killed (or must leave when not).
void ExpectOutcome(Op op, int nro, bool killed, const Tables& before, const Tables& after) {
  const auto& e0 = before.at("fact_e").dbf;
  const auto& tr0 = before.at("fact_tr").dbf;
  const auto& e = after.at("fact_e").dbf;
  const auto& tr = after.at("fact_tr").dbf;
  EXPECT_EQ(after.at("fact_ca").dbf, std::vector<int>{9});
  switch (op) {
    case Op::kAdf:
      EXPECT_EQ(tr, tr0);
      if (killed && e == e0) break;
      EXPECT_EQ(e, With(e0, nro));
      break;
    case Op::kAdt:
      EXPECT_EQ(e, e0);
      if (killed && tr == tr0) break;
      EXPECT_EQ(tr, With(tr0, nro));
      break;
    case Op::kClr:
      // fact_e is emptied first, then fact_tr; each at once.
      if (killed && e == e0 && tr == tr0) break;
      EXPECT_TRUE(e.empty());
      if (killed && tr == tr0) break;
      EXPECT_TRUE(tr.empty());
      break;
  }
}

// tables.py read-loop in its own process for as long as this lives, or
// until Stop(); always stopped, so a failing test never leaves it behind.
class Reader {
 public:
  explicit Reader(const std::string& folder) : stop_(folder + "/stop-reading") {
    thread_ = std::thread([this, folder] {
      ts::ProcessOptions o;
      o.timeout_seconds = 600;
      result_ = ts::RunProcess({"/usr/bin/python3", Script(), "read-loop", folder, stop_}, o);
    });
  }
  ~Reader() { Stop(); }

  const ts::ProcessResult& Stop() {
    if (thread_.joinable()) {
      ts::WriteFile(stop_, "");
      thread_.join();
    }
    return result_;
  }

 private:
  std::string stop_;
  std::thread thread_;
  ts::ProcessResult result_;
};

TEST_F(KilledWriters, EveryTableStaysWholeAndCounted) {
  const char* given = std::getenv("KILL_TEST_SEED");
  const unsigned seed = given ? std::strtoul(given, nullptr, 10) : std::random_device{}();
  std::printf("KILL_TEST_SEED=%u\n", seed);
  std::mt19937 random(seed);

  // How long each command takes when left alone: the kills fall anywhere in
  // that time, from the start of the process to (a little past) its end.
  int nro = 0;
  std::map<Op, Clock::duration> length;
  for (Op op : {Op::kAdf, Op::kAdt, Op::kClr}) length[op] = TimeOf(op, ++nro);

  Reader reader(dir_.path());
  Tables tables = Read();
  int kills = 0, rounds = 0, kills_after_writing = 0;
  std::map<Op, int> kills_of;
  std::discrete_distribution<int> pick({5, 3, 2});
  while ((kills < 40 || kills_of.size() < 3) && rounds < 200 && !HasFailure()) {
    const Op op = static_cast<Op>(pick(random));
    ++nro, ++rounds;
    // Half the kills fall anywhere in the run, half within a millisecond of
    // its first write to the table it changes.
    const bool near_write = random() % 2 == 0;
    const int64_t span =
        near_write
            ? 1000
            : std::chrono::duration_cast<std::chrono::microseconds>(length[op]).count() * 11 / 10;
    const auto moment =
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, span)(random));
    const bool killed = RunAndKill(
        op, nro, moment, near_write ? (op == Op::kAdt ? "fact_tr.dbf" : "fact_e.dbf") : "");
    kills += killed;
    if (killed) ++kills_of[op];
    SCOPED_TRACE(std::string(kOpNames[static_cast<int>(op)]) + " " + std::to_string(nro) +
                 (killed ? " killed" : " ended"));
    Tables now = Read();
    ASSERT_EQ(now.size(), 3u);
    for (const char* name : {"fact_e", "fact_tr", "fact_ca"})
      ExpectCounted(name, op, nro, killed, tables[name], now[name]);
    ExpectOutcome(op, nro, killed, tables, now);
    for (const char* name : {"fact_e", "fact_tr"})
      kills_after_writing +=
          killed && (now[name].dbf != tables[name].dbf || now[name].dbfread != now[name].dbf);
    tables = now;
  }
  EXPECT_GE(kills, 40);

  // Commands left alone afterwards take the tables from wherever the last
  // kill left them.
  EXPECT_FALSE(RunAndKill(Op::kClr, ++nro, std::chrono::seconds(20)));
  EXPECT_FALSE(RunAndKill(Op::kAdf, ++nro, std::chrono::seconds(20)));
  Tables last = Read();
  for (const char* name : {"fact_e", "fact_tr"}) EXPECT_EQ(last[name].dbfread, last[name].dbf);
  EXPECT_EQ(last["fact_e"].dbf, std::vector<int>{nro});
  EXPECT_TRUE(last["fact_tr"].dbf.empty());

  const ts::ProcessResult& read = reader.Stop();
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_GT(std::atoi(read.out.c_str()), 0) << "the reader never read the tables";
  std::printf(
      "%d rounds, %d killed (adf %d, adt %d, clr %d; %d after writing), the reader "
      "read the tables %s times\n",
      rounds, kills, kills_of[Op::kAdf], kills_of[Op::kAdt], kills_of[Op::kClr],
      kills_after_writing,
      read.out.empty() ? "0" : read.out.substr(0, read.out.size() - 1).c_str());
}

}  // namespace
