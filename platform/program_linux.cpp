/*
 * Finds the program's own file through /proc, copies its arguments and writes lines to standard
 * output, the bytes unchanged.
 */
#include "platform/program.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no closing zero, so the length it returns must bound the string.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string full(path, static_cast<size_t>(n));
  return full.substr(0, full.rfind('/') + 1);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void ConsoleWriteLine(const std::string& text, const std::string&) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace platform
