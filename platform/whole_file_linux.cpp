#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exception.h"

namespace platform {

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes `bytes` into the temporary file `temp`, open as `fd`, and closes
// it, flushed to the disk when `sync`. On failure removes it and raises
// EInOutError naming `path`.
void FillTemporary(int fd, const std::string& temp, const std::string& bytes,
                   const std::string& path, bool sync) {
  bool ok = WriteAll(fd, bytes) && (!sync || fsync(fd) == 0);
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return;
  unlink(temp.c_str());
  throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  FillTemporary(fd, tmp, bytes, path, false);
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    unlink(tmp.c_str());
    throw EInOutError("Cannot create file \"" + path + "\". " + why);
  }
}

// The bytes reach the disk under a temporary name, then link() gives them
// the real one: it fails on an existing file, where rename() would
// replace it.
bool CreatePrivateFile(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(&temp[0], O_CLOEXEC);  // created 0600
  if (fd < 0) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  FillTemporary(fd, temp, bytes, path, true);
  const bool linked = link(temp.c_str(), path.c_str()) == 0;
  const int error = errno;
  unlink(temp.c_str());
  if (linked) return true;
  if (error == EEXIST) return false;
  throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(error));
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

std::vector<std::string> FileNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    struct stat st;
    const std::string name = entry->d_name;
    if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(folder);
  return names;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return false;
  if (fd < 0) throw EInOutError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  bytes->assign(limit + 1, '\0');  // one more tells a larger file
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t n = read(fd, &(*bytes)[done], bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = std::strerror(errno);
      close(fd);
      throw EInOutError("Cannot read file \"" + path + "\". " + why);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(done);
  if (done > limit) throw EInOutError("File \"" + path + "\" is too large");
  return true;
}

}  // namespace platform
