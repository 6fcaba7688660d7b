/*
 * Keeps a text file that maps class names to library paths, and answers lookups from it. Nothing
 * is cached: a lookup parses the file afresh, so it sees the last completed write. Changes go
 * through one path that takes a lock, reads the entries, edits them in memory and replaces the
 * file. Lookups take no lock and rely on that replacement being a single rename. Class names
 * compare without regard to case, library paths exactly.
 */
#include "com/class_registry.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "com/layer.h"

namespace com {

namespace fs = std::filesystem;

namespace class_registry {
namespace {

typedef std::vector<std::pair<std::string, std::string>> Entries;

// A file that is missing or cannot be opened gives no entries, just like an empty one. Comments
// and lines without '=' are dropped here, so an update does not carry them into the new file.
Entries Read(const std::string& path) {
  Entries entries;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first '=' splits the line, so "A=/x=y.so" gives class "A" and library "/x=y.so". Spaces
    // are kept as they stand.
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return entries;
}

// The first match in file order wins. An entry with an empty library looks the same to callers as
// no entry.
std::string Find(const Entries& entries, const std::string& class_name) {
  for (const auto& [name, library] : entries)
    if (strcasecmp(name.c_str(), class_name.c_str()) == 0) return library;
  return "";
}

// Replaces the registry file as a whole (temporary file, then rename), so
// a reader never sees half of it. Returns "" or a message.
std::string Write(const std::string& path, const Entries& entries) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // The temporary file sits beside the target because rename cannot cross file systems; the
  // process id keeps two processes from sharing one.
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "# Component classes and the libraries that serve them\n";
    for (const auto& [name, library] : entries) out << name << '=' << library << '\n';
    // Flushed before the test, so that an error in writing buffered data shows in the stream's
    // state.
    out.flush();
    if (!out) return "Cannot write the class registry " + path;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    // Taken before the remove below, which may overwrite errno.
    std::string reason = std::strerror(errno);
    std::remove(tmp.c_str());
    return "Cannot write the class registry " + path + ": " + reason;
  }
  return "";
}

// Serialises writers of one registry with an advisory lock beside it.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The lock is on a file of its own because each write renames a new file over the registry,
    // and a lock on the registry would stay with the replaced one.
    fd_ = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~WriteLock() {
    // Closing the descriptor gives up the lock; the lock file itself stays.
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The read happens under the lock, so a change made by another writer meanwhile is not lost. The
// lock is held until Write has returned. `change` does not run when there is no path or no lock.
template <class Change>
std::string Update(const ClassRegistryPaths& paths, Change change) {
  std::string path = WritableRegistryPath(paths);
  if (path.empty()) return "No class registry is available";
  WriteLock lock(path);
  if (!lock.ok()) return "Cannot write the class registry " + path + ": " + std::strerror(errno);
  Entries entries = Read(path);
  change(&entries);
  return Write(path, entries);
}

// A null only_library removes the class whatever library serves it; otherwise entries of other
// libraries stay.
void Remove(Entries* entries, const std::string& class_name, const std::string* only_library) {
  for (auto it = entries->begin(); it != entries->end();) {
    bool same_class = strcasecmp(it->first.c_str(), class_name.c_str()) == 0;
    if (same_class && (only_library == nullptr || it->second == *only_library))
      it = entries->erase(it);
    else ++it;
  }
}

}  // namespace

std::string LookupLibrary(const ClassRegistryPaths& paths, const std::string& class_name) {
  if (!paths.override_file.empty()) return Find(Read(paths.override_file), class_name);
  // An entry in the user's file hides the system's entry for the same class.
  if (!paths.user_file.empty()) {
    std::string library = Find(Read(paths.user_file), class_name);
    if (!library.empty()) return library;
  }
  return Find(Read(paths.system_file), class_name);
}

std::string LookupLibraryIn(const ClassRegistryPaths& paths, const std::string& class_name,
                            const std::string& folder) {
  std::vector<std::string> files = {paths.override_file};
  if (paths.override_file.empty()) files = {paths.user_file, paths.system_file};
  for (const std::string& file : files) {
    if (file.empty()) continue;
    std::string library = Find(Read(file), class_name);
    std::error_code ec;
    // Compares the directories themselves, not their spelling, so a symbolic link or a trailing
    // slash still matches. A folder that does not exist sets ec and counts as no match.
    if (!library.empty() && fs::equivalent(fs::path(library).parent_path(), folder, ec))
      return library;
  }
  return "";
}

std::string WritableRegistryPath(const ClassRegistryPaths& paths) {
  if (!paths.override_file.empty()) return paths.override_file;
  if (geteuid() == 0) return paths.system_file;
  return paths.user_file;
}

std::string RegisterClasses(const ClassRegistryPaths& paths,
                            const std::vector<std::string>& classes,
                            const std::string& library_path) {
  return Update(paths, [&](Entries* entries) {
    for (const auto& name : classes) {
      // Removing before appending leaves one entry per class, even for names repeated in the list:
      // {"A", "a"} ends with just "a".
      Remove(entries, name, nullptr);
      entries->emplace_back(name, library_path);
    }
  });
}

std::string UnregisterClasses(const ClassRegistryPaths& paths,
                              const std::vector<std::string>& classes,
                              const std::string& library_path, KeptClass* kept) {
  KeptClass first;
  std::string error = Update(paths, [&](Entries* entries) {
    for (const auto& name : classes) {
      Remove(entries, name, &library_path);
      // The entries for library_path are already gone, so whatever is found belongs to another
      // library.
      std::string other = Find(*entries, name);
      if (!other.empty() && first.library.empty()) first = {name, other};
    }
  });
  if (kept != nullptr) *kept = first;
  return error;
}

}  // namespace class_registry

}  // namespace com
