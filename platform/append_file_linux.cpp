/*
 * Appends one line per call with a single write, then syncs the file and, for a new one, its
 * folder. Reading goes the other way: blocks of the file pass through a LineSplitter to the
 * caller's function. Both keep the descriptor in an Fd, so it is closed on return and when Fail
 * throws.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exception.h"
#include "platform/line_splitter.h"

namespace platform {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw EInOutError(std::string(what) + " \"" + path + "\". " + std::strerror(error));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool EndsInLineEnd(int fd, off_t size) {
  // A failed read gives false, so the caller starts a new line; at worst that leaves an empty one.
  char last = '\n';
  return size == 0 || (pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

// A new file's name reaches the disk with its folder.
void SyncFolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // The slash stays, so that "/a.txt" gives "/" and not an empty name; "logs/a.txt" gives "logs/",
  // a bare "a.txt" gives ".".
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || fsync(dir.get()) != 0) Fail("Cannot write file", path, errno);
}

}  // namespace

void AppendLineDurably(const std::string& path, const std::string& line) {
  // Asked before the open, since O_CREAT does not tell whether it made the file.
  bool created = access(path.c_str(), F_OK) != 0;
  Fd fd(open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail("Cannot open file", path, errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) Fail("Cannot write file", path, errno);
  bool ended = EndsInLineEnd(fd.get(), st.st_size);
  // One write: O_APPEND puts it whole after whatever another process
  // appended meanwhile.
  const std::string bytes = ended ? line : "\r\n" + line;
  ssize_t n;
  do {
    n = write(fd.get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail("Cannot write file", path, errno);
  // A partial write sets no errno, so a full disk is named as the cause.
  if (static_cast<size_t>(n) != bytes.size()) Fail("Cannot write file", path, ENOSPC);
  if (fsync(fd.get()) != 0) Fail("Cannot write file", path, errno);
  if (created) SyncFolderOf(path);
}

void ForEachLine(const std::string& path, const std::function<void(const std::string&)>& line) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return;
    Fail("Cannot open file", path, errno);
  }
  // Lives across the reads, because a line may begin in one block and end in the next.
  LineSplitter lines(line);
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Cannot read file", path, errno);
    if (n == 0) break;
    lines.Feed(buffer, static_cast<size_t>(n));
  }
  lines.Finish();
}

}  // namespace platform
