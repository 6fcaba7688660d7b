#include "tests/support/process.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// The Windows build's programs, when the environment names its dist/
// folder: each program a test starts as "<folder>/vandrel" runs as
// "<folder>/vandrel.exe" under VANDREL_TEST_LAUNCHER (scripts/wine-run),
// so that every test holds for both builds.
struct WindowsBuild {
  std::string dist, launcher, component;
  bool On() const { return !dist.empty(); }
};

const WindowsBuild& Windows() {
  static const WindowsBuild build = [] {
    auto get = [](const char* name) {
      const char* v = std::getenv(name);
      return std::string(v != nullptr ? v : "");
    };
    return WindowsBuild{get("VANDREL_TEST_WINDOWS_DIST"), get("VANDREL_TEST_LAUNCHER"),
                        get("VANDREL_TEST_WINDOWS_COMPONENT")};
  }();
  return build;
}

std::string Convert(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  char* dst = &out[0];
  size_t in_left = text.size(), out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - out_left);
  return out;
}

bool IsUtf8(const std::string& s) {
  iconv_t cd = iconv_open("UTF-8", "UTF-8");
  std::string copy(s.size() + 1, '\0');
  char* in = const_cast<char*>(s.data());
  char* dst = &copy[0];
  size_t in_left = s.size(), out_left = copy.size();
  bool ok = iconv(cd, &in, &in_left, &dst, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok;
}

// The command that starts `argv`: the Windows program under the launcher
// where there is one. An argument that is not UTF-8 is the calling
// application's ANSI text, which Windows hands over as the characters of
// code page 1252 (CreateProcessA); wine takes them from UTF-8.
// Registration with regsvr becomes Windows' regsvr32 on the DLL of the
// same name ("libqorbix.so" is "qorbix.dll").
std::vector<std::string> Launch(const std::vector<std::string>& argv, bool* windows = nullptr) {
  if (!Windows().On() || argv.empty()) return argv;
  if (fs::path(argv[0]).filename() == "regsvr") {
    std::vector<std::string> command = {Windows().launcher, "regsvr32"};
    for (size_t i = 1; i < argv.size(); ++i) {
      fs::path a(argv[i]);
      std::string name = a.filename().string();
      bool library = a.extension() == ".so" && name.compare(0, 3, "lib") == 0;
      command.push_back(
          library ? (a.parent_path() / (name.substr(3, name.size() - 6) + ".dll")).string()
                  : argv[i]);
    }
    return command;
  }
  if (!fs::exists(argv[0] + ".exe")) return argv;
  if (windows != nullptr) *windows = true;
  std::vector<std::string> command = {Windows().launcher, argv[0] + ".exe"};
  for (size_t i = 1; i < argv.size(); ++i)
    command.push_back(IsUtf8(argv[i]) ? argv[i] : Convert(argv[i], "UTF-8", "CP1252"));
  return command;
}

// Wine shows the Linux root as drive Z:, so a path the program names as
// "Z:\tmp\x\qr/a.png" is the test's "/tmp/x/qr/a.png" (up to a blank
// or a quote: the tests' folders have none).
std::string LinuxPaths(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "Z:\\") != 0) {
      out += text[i];
      continue;
    }
    for (i += 2; i < text.size() && text[i] != ' ' && text[i] != '"' && text[i] != '\'' &&
                 text[i] != '\r' && text[i] != '\n';
         ++i)
      out += text[i] == '\\' ? '/' : text[i];
    --i;
  }
  return out;
}

// A Windows console line is ANSI text ending in CR LF; the tests read
// UTF-8 lines ending in LF. A line end without its CR stays visible.
std::string FromWindowsConsole(const std::string& out) {
  std::string text = LinuxPaths(Convert(out, "UTF-8", "CP1252")), lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += "<LF without CR>";
    lines += text[i];
  }
  return lines;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Child side of RunProcess: wires the pipes and execs; never returns.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const ProcessOptions& options,
                            int in, int out, int err) {
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& given, const ProcessOptions& options) {
  bool windows = false;
  const std::vector<std::string> argv = Launch(given, &windows);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(argv, options, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  // Feed stdin up front; a child that does not read it may leave it unread.
  size_t written = 0;
  SetNonBlocking(in[1]);
  bool in_open = true;
  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  int open_fds = 2;
  while (open_fds > 0) {
    if (in_open && written == options.stdin_text.size() && !options.keep_stdin_open) {
      close(in[1]);
      in_open = false;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in_open ? in[1] : -1, POLLOUT, 0}};
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, left) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, n);
      } else {
        close(i == 0 ? out[0] : err[0]);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_fds;
      }
    }
    if (in_open && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n =
          write(in[1], options.stdin_text.data() + written, options.stdin_text.size() - written);
      if (n > 0) written += n;
      else if (n < 0 && errno != EAGAIN) written = options.stdin_text.size();
    }
  }
  if (in_open) close(in[1]);
  if (out[0] >= 0) close(out[0]);
  if (err[0] >= 0) close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) && !result.timed_out ? WEXITSTATUS(status) : -1;
  if (windows) result.out = FromWindowsConsole(result.out);
  return result;
}

pid_t StartProcess(const std::vector<std::string>& given, const ProcessOptions& options) {
  const std::vector<std::string> argv = Launch(given);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) throw std::runtime_error("cannot open /dev/null");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(argv, options, null, null, null);
  close(null);
  return pid;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vandrel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) { return fs::exists(path); }

std::string DistDir() { return Windows().On() ? Windows().dist : VANDREL_DIST_DIR; }
std::string TestComponentPath() {
  return Windows().On() ? Windows().component : VANDREL_TEST_COMPONENT;
}
bool WindowsBuildUnderTest() { return Windows().On(); }
std::string SourceDir() { return VANDREL_SOURCE_DIR; }

void CopyDist(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(DistDir()))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
}

// On Windows, as a shop registers it: Windows' own regsvr32 writes the
// class into the registry (of the launcher's wine prefix).
ProcessResult RegisterTestComponent(const std::string& folder) {
  if (Windows().On()) {
    std::string dll = folder + "/testcomponent.dll";
    WriteFile(dll, ReadFile(TestComponentPath()));
    ProcessOptions o;
    o.cwd = folder;
    return RunProcess({Windows().launcher, "regsvr32", "/s", dll}, o);
  }
  std::string lib = folder + "/libtestcomponent.so";
  WriteFile(lib, ReadFile(TestComponentPath()));
  ProcessOptions o;
  o.cwd = folder;
  o.env = {{"VANDREL_REGISTRY", folder + "/registry"}};
  return RunProcess({folder + "/regsvr", "/s", lib}, o);
}

void MakeTables(const std::string& folder, const std::string& rows_json) {
  std::string json = folder + "/.rows.json";
  WriteFile(json, rows_json);
  ProcessResult r =
      RunProcess({"/usr/bin/python3", SourceDir() + "/tests/support/make_tables.py", folder, json});
  fs::remove(json);
  if (r.exit_code != 0) throw std::runtime_error("make_tables.py failed: " + r.err);
}

std::vector<std::string> ReadTable(const std::string& dbf_path) {
  ProcessResult r =
      RunProcess({"/usr/bin/python3", SourceDir() + "/tests/support/read_table.py", dbf_path});
  if (r.exit_code != 0) throw std::runtime_error("read_table.py failed: " + r.err);
  std::vector<std::string> rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

}  // namespace testing_support
