#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/exception.h"

namespace {

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  try {
    WriteAll(fd, bytes, path);
  } catch (...) {
    close(fd);
    unlink(tmp.c_str());
    throw;
  }
  if (close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    unlink(tmp.c_str());
    throw EInOutError("Cannot create file \"" + path + "\". " + why);
  }
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return;
  int error = errno;
  struct stat st;
  // Only a folder already there will do: a file of that name is a failure.
  if (error == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  if (error == EEXIST) error = ENOTDIR;
  throw EInOutError("Cannot create folder \"" + path + "\". " + std::strerror(error));
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }
