/*
 * Runs the sandbox server as a child process for a test and reads back what it recorded. The
 * constructor starts it and waits for the line naming its address, so a constructed Sandbox
 * already has its URL. The counters come from a JSON file and the vouchers from an SQLite
 * database, both in the state folder and read afresh at each call. Stopping ends the child but
 * leaves that folder in place.
 */
#include "tests/support/sandbox_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

#include <sqlite3.h>

#include "tests/support/process.h"

namespace e2e {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SourceDir;
using testing_support::WindowsBuildUnderTest;

void MakeTestPki(const std::string& folder, const std::string& cuit) {
  // The key's presence stands for the whole set, so a second call on the same folder keeps the
  // first files, even with another cuit.
  if (FileExists(folder + "/clave.key")) return;
  auto r = RunProcess({SourceDir() + "/sandbox/make-test-pki", folder, cuit});
  if (r.exit_code != 0) throw std::runtime_error("make-test-pki failed: " + r.err);
}

Sandbox::Sandbox(const SandboxOptions& o) : state_(o.state) {
  std::vector<std::string> args = {VANDREL_SANDBOX,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--tls-cert",
                                   o.pki + "/server.crt",
                                   "--tls-key",
                                   o.pki + "/server.key",
                                   "--trust-ca",
                                   o.trust_ca.empty() ? o.pki + "/ca.crt" : o.trust_ca,
                                   "--state",
                                   o.state};
  for (const std::string& f : o.faults) {
    args.push_back("--fault");
    args.push_back(f);
  }
  if (o.allow_relogin) args.push_back("--allow-relogin");
  if (o.lenient_receptor) args.push_back("--lenient-receptor");
  if (o.legacy_dh) args.push_back("--legacy-dh");
  // Zero means the option is not passed, which leaves the program's own default in force.
  if (o.clock_offset_s != 0)
    args.insert(args.end(), {"--clock-offset", std::to_string(o.clock_offset_s)});
  if (o.ticket_lifetime_s != 0)
    args.insert(args.end(), {"--ticket-lifetime", std::to_string(o.ticket_lifetime_s)});
  args.insert(args.end(), o.extra.begin(), o.extra.end());

  // The folder must exist before the fork, since the child opens its log there before the program
  // runs.
  RunProcess({"/bin/mkdir", "-p", o.state});
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  std::string log = o.state + "/sandbox.log";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipe_fds[1], 1);
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) dup2(err, 2);
    close(pipe_fds[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and buffered output copied from the test process.
    _exit(127);
  }
  // With the parent's copy of the write end closed, a child that dies early shows up as end of
  // file instead of a wait for the full timeout.
  close(pipe_fds[1]);
  out_ = pipe_fds[0];

  // Its first line names the port it picked.
  std::string line;
  pollfd p{out_, POLLIN, 0};
  // The line may arrive in pieces. The 15 seconds apply to each wait, not to the whole start.
  while (line.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
    char buf[256];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, n);
  }
  const std::string prefix = "listening on ";
  if (line.compare(0, prefix.size(), prefix) != 0) {
    // A constructor that throws gets no destructor call, so the child and the pipe have to be
    // released here.
    std::string why = Log();
    Stop();
    throw std::runtime_error("afip-sandbox did not start: " + line + why);
  }
  url_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
  // WinHTTP under wine matches only DNS names against the certificate,
  // which names the sandbox "localhost" too.
  const std::string ip = "https://127.0.0.1:";
  if (WindowsBuildUnderTest() && url_.compare(0, ip.size(), ip) == 0)
    url_ = "https://localhost:" + url_.substr(ip.size());
}

Sandbox::~Sandbox() { Stop(); }

// Can be called again, as the destructor does: pid_ and out_ are set to -1 once released. Waiting
// after the signal reaps the child, so it has ended when this returns.
void Sandbox::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (out_ >= 0) close(out_);
  out_ = -1;
}

std::string Sandbox::Log() const { return ReadFile(state_ + "/sandbox.log"); }

namespace {
// A plain text search, not a JSON parser: it takes the first quoted key at or after `from` and the
// number behind the next colon. A missing key gives 0, so a counter not yet written reads as zero.
long NumberAfter(const std::string& json, size_t from, const std::string& key) {
  size_t at = json.find("\"" + key + "\"", from);
  if (at == std::string::npos) return 0;
  at = json.find(':', at);
  return at == std::string::npos ? 0 : std::strtol(json.c_str() + at + 1, nullptr, 10);
}
}  // namespace

long Sandbox::Counter(const std::string& name) const {
  return NumberAfter(ReadFile(state_ + "/stats.json"), 0, name);
}

long Sandbox::Calls(const std::string& operation) const {
  std::string json = ReadFile(state_ + "/stats.json");
  // Searching from "calls" onwards keeps an equal key earlier in the file from being taken for the
  // operation.
  size_t calls = json.find("\"calls\"");
  return calls == std::string::npos ? 0 : NumberAfter(json, calls, operation);
}

std::map<std::string, std::string> Sandbox::Granted() const { return VoucherColumn("cae"); }

std::map<std::string, std::string> Sandbox::SentDetails() const {
  return VoucherColumn("detail_xml");
}

std::map<std::string, std::string> Sandbox::GrantedExports() const {
  return Keyed("select cbte_tipo, pto_vta, nro, cae from fex_vouchers");
}

// The column name goes into the SQL text as it is, so it must be a fixed name from the code, as
// "cae" and "detail_xml" are.
std::map<std::string, std::string> Sandbox::VoucherColumn(const std::string& column) const {
  return Keyed("select cbte_tipo, pto_vta, desde, " + column + " from vouchers");
}

// The query must select three numbers and then a text. The numbers form the key, so type 1, point
// of sale 3, number 57 is "1|3|57"; if two rows share a key, the later one stays.
std::map<std::string, std::string> Sandbox::Keyed(const std::string& sql) const {
  std::map<std::string, std::string> values;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((state_ + "/sandbox.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, and it has to be closed as well.
    sqlite3_close(db);
    throw std::runtime_error("cannot read the sandbox's state");
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  // A statement that could not be prepared, for instance because the table does not exist, leaves
  // st null and the result empty.
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
    std::string key = std::to_string(sqlite3_column_int(st, 0)) + "|" +
                      std::to_string(sqlite3_column_int(st, 1)) + "|" +
                      std::to_string(sqlite3_column_int64(st, 2));
    values[key] = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return values;
}

std::string TodayInArgentina() { return DayInArgentina(0); }

std::string DayInArgentina(int offset) {
  // Argentina is taken as UTC-3 all year, and gmtime_r keeps the machine's own time zone out of
  // it. At 01:30 UTC on 2 March, offset 0 gives 22:30 on 1 March, so the text ends in "0301";
  // offset 1 gives "0302".
  std::time_t now = std::time(nullptr) - 3 * 3600 + offset * 86400L;
  std::tm t;
  gmtime_r(&now, &t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &t);
  return buf;
}

}  // namespace e2e
