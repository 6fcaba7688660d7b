// Lines appended on Windows: FILE_APPEND_DATA puts each write after
// whatever another process appended meanwhile, and FlushFileBuffers takes
// it to the disk before the call returns.
#include <windows.h>

#include "platform/append_file.h"
#include "platform/exception.h"
#include "platform/line_splitter.h"
#include "platform/wide_win.h"

namespace platform {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path) {
  throw EInOutError(std::string(what) + " \"" + path + "\". " + SystemErrorText(GetLastError()));
}

// Owns the handle and closes it on every way out, a throw from Fail included. CreateFileW reports
// failure as INVALID_HANDLE_VALUE, not null, hence the test.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

bool EndsInLineEnd(HANDLE h) {
  LARGE_INTEGER size;
  // An unreadable size counts as an unfinished line: the extra CR LF costs an empty line at most,
  // while a wrong true would join two lines.
  if (!GetFileSizeEx(h, &size)) return false;
  if (size.QuadPart == 0) return true;
  OVERLAPPED at = {};
  LARGE_INTEGER last;
  // The offset of the last byte is split into two 32-bit halves: a size of 0x100000001 gives
  // Offset 0 and OffsetHigh 1.
  last.QuadPart = size.QuadPart - 1;
  at.Offset = last.LowPart;
  at.OffsetHigh = static_cast<DWORD>(last.HighPart);
  char c = 0;
  DWORD n = 0;
  return ReadFile(h, &c, 1, &n, &at) && n == 1 && c == '\n';
}

}  // namespace

void AppendLineDurably(const std::string& path, const std::string& line) {
  // FILE_READ_DATA is there for EndsInLineEnd. FILE_WRITE_DATA is left out on purpose, as with it
  // writes would go to the file position instead of the end.
  Handle h(CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) Fail("Cannot open file", path);
  const std::string bytes = EndsInLineEnd(h.get()) ? line : "\r\n" + line;
  DWORD n = 0;
  // A write that succeeds but takes fewer bytes than given counts as failed too.
  if (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
      n != bytes.size())
    Fail("Cannot write file", path);
  if (!FlushFileBuffers(h.get())) Fail("Cannot write file", path);
}

void ForEachLine(const std::string& path, const std::function<void(const std::string&)>& line) {
  Handle h(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    DWORD error = GetLastError();
    // A missing folder means no lines, just as a missing file does.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    Fail("Cannot open file", path);
  }
  LineSplitter lines(line);
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) Fail("Cannot read file", path);
    // A successful read of zero bytes is the end of the file.
    if (n == 0) break;
    lines.Feed(buffer, n);
  }
  lines.Finish();
}

}  // namespace platform
