// Files written whole: a reader (the calling application, a printer
// spooler) never sees half of one, and a run cut short leaves the earlier
// file or none. The private key is one too, and only its owner may read
// it: mode 0600 on Linux, on Windows an access list of the user alone.
#ifndef VANDREL_PLATFORM_WHOLE_FILE_H_
#define VANDREL_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Writes `bytes` beside `path`, then renames the new file over it. (Not
// "ReplaceFile": <windows.h> takes that name for a macro.) Raises
// EInOutError naming `path` on failure, leaving no temporary file behind.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Writes `bytes` as the new file `path`, whole and owner-only from its
// first byte. An existing `path` is never replaced: false, and nothing
// written. Raises EInOutError naming `path` on any other failure.
bool CreatePrivateFile(const std::string& path, const std::string& bytes);

// Creates the folder `path` when it is missing; its parent must exist.
// Raises EInOutError naming `path` when it cannot be made.
void MakeFolder(const std::string& path);

// The names (UTF-8, in no order) of the files in the folder `path`,
// without its subfolders; none when there is no such folder.
std::vector<std::string> FileNames(const std::string& path);

// Removes the file `path` when it is there; a file that cannot be removed
// stays, unreported.
void RemoveFile(const std::string& path);

// Reads the whole file `path` into `bytes`; false when there is no such
// file. Raises EInOutError naming `path` when it is there but cannot be
// read, or holds more than `limit` bytes.
bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes);

}  // namespace platform

#endif  // VANDREL_PLATFORM_WHOLE_FILE_H_
