// Starting the program again as root, the stand-in for the shell's "runas".
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "registrar/registration.h"
#include "registrar/layer.h"

extern char** environ;  // the C library's, not the namespace's

namespace registrar {

namespace {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// pkexec gives the program a clean environment; the dialog needs the
// user's X display and its credentials to open at all.
std::vector<std::string> DisplayVariables() {
  std::vector<std::string> vars;
  if (const char* display = std::getenv("DISPLAY"))
    vars.push_back(std::string("DISPLAY=") + display);
  const char* xauthority = std::getenv("XAUTHORITY");
  const char* home = std::getenv("HOME");
  if (xauthority != nullptr) {
    vars.push_back(std::string("XAUTHORITY=") + xauthority);
  } else if (home != nullptr) {
    // root's own home would not hold the user's cookie.
    std::string cookie = std::string(home) + "/.Xauthority";
    if (access(cookie.c_str(), R_OK) == 0) vars.push_back("XAUTHORITY=" + cookie);
  }
  return vars;
}

}  // namespace

Elevation RunElevated(const std::string& file, const std::string& parameters) {
  std::string pkexec = FindOnPath("pkexec");
  if (pkexec.empty()) return Elevation::kUnavailable;
  std::vector<std::string> args = {pkexec, "/usr/bin/env"};
  for (const std::string& var : DisplayVariables()) args.push_back(var);
  args.push_back(file);
  if (!parameters.empty()) args.push_back(parameters);

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, pkexec.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return Elevation::kUnavailable;
  // polkit refuses a request whose caller has gone, so the caller stays
  // until the elevated copy ends.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Elevation::kUnavailable;
  }
  // pkexec ends with the elevated copy's own exit code. A copy that could
  // not show itself (no access to the display, say) counts as no
  // elevation, so that the dialog still appears here.
  if (!WIFEXITED(status)) return Elevation::kUnavailable;
  switch (WEXITSTATUS(status)) {
    case 0: return Elevation::kDone;
    case 126: return Elevation::kRefused;  // authentication dismissed
    default: return Elevation::kUnavailable;
  }
}

}  // namespace registrar
