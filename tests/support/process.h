// What black-box tests need: a fresh folder, a copy of the portable folder
// in it as a shop would install it, and real processes started the way the
// calling application starts them.
#ifndef VANDREL_TESTS_SUPPORT_PROCESS_H_
#define VANDREL_TESTS_SUPPORT_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessOptions {
  std::string cwd;  // "" keeps the current directory
  // Added to (or replacing in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  std::string stdin_text;        // written to the child's standard input
  bool keep_stdin_open = false;  // true: stdin stays open until timeout
  int timeout_seconds = 120;     // the child is killed after it
};

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal or timed out
  bool timed_out = false;
  std::string out;
  std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Starts a process and returns its pid at once, for tests that signal it
// and reap it themselves. Its standard streams are /dev/null; stdin_text
// and timeout_seconds do not apply.
pid_t StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A temporary folder removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);  // "" when missing
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The build's dist/ folder, the test component and the source tree. With
// VANDREL_TEST_WINDOWS_DIST set, the first two are the Windows build's
// (VANDREL_TEST_WINDOWS_COMPONENT), and RunProcess and StartProcess run
// each "<folder>/<program>" that has a "<program>.exe" beside it under
// VANDREL_TEST_LAUNCHER, its console read back from ANSI with CR LF.
std::string DistDir();
bool WindowsBuildUnderTest();
std::string TestComponentPath();
std::string SourceDir();

// Copies every file of dist/ into `folder` (executables keep their mode).
void CopyDist(const std::string& folder);

// Copies the test component into `folder` and registers it, with the
// folder's copy of regsvr, in the class registry `folder`/registry (the one
// tests point VANDREL_REGISTRY at), or on Windows with regsvr32. Returns
// the registration's outcome.
ProcessResult RegisterTestComponent(const std::string& folder);

// Creates fact_e, fact_tr and fact_ca in `folder` with python3-dbf and
// fills them from a JSON text (see tests/support/make_tables.py).
void MakeTables(const std::string& folder, const std::string& rows_json = "{}");

// Reads a table with python3-dbfread, one line per row: the values joined
// by "|" in column order (dates as YYYYMMDD, numbers as Python prints
// them, CR and LF inside a value as "\\r" and "\\n"); deleted rows are
// left out.
std::vector<std::string> ReadTable(const std::string& dbf_path);

}  // namespace testing_support

#endif  // VANDREL_TESTS_SUPPORT_PROCESS_H_
