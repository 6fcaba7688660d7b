#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "platform/code_page.h"
#include "platform/program.h"
#include "platform/wide_win.h"

namespace platform {

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return ".\\";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // a long path: try again with room for it
  }
  return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1));
}

// The wide command line keeps every character the caller gave, where the
// ANSI argv would have turned those outside the code page into "?".
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

// Standard output when it is a console; null when it is a file or a pipe
// (GetConsoleMode fails on anything but a console).
HANDLE ConsoleOutput() {
  static const HANDLE console = [] {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
  }();
  return console;
}

}  // namespace

// A console is written in Unicode: ANSI bytes there come out in the
// console's OEM code page ("Córdoba" as "C≤rdoba"). A file or a pipe gets
// the ANSI code page and CR LF, what callers that read the output have
// always read.
void ConsoleWriteLine(const std::string& text, const std::string& ansi_code_page) {
  if (HANDLE console = ConsoleOutput()) {
    const std::wstring line = Widen(text) + L"\r\n";
    DWORD written = 0;
    for (size_t done = 0; done < line.size(); done += written) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(line.size() - done, 8192));
      if (!WriteConsoleW(console, line.data() + done, chunk, &written, nullptr) || written == 0)
        break;
    }
    return;
  }
  // Binary, so that the "\r\n" written here is not doubled by text mode.
  static const int kBinary = _setmode(_fileno(stdout), _O_BINARY);
  (void)kBinary;
  // A line is never lost to its code page: one the system does not know
  // (a wrong VANDREL_CODEPAGE) gives way to the system's own, and the
  // failure that names it still reaches a caller reading a pipe.
  const std::string code_page =
      IsKnownCodePage(ansi_code_page) ? ansi_code_page : SystemAnsiCodePage();
  const std::string line = FromUtf8(text, code_page) + "\r\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace platform
