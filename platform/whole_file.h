// Files written whole: a reader (the calling application, a printer
// spooler) never sees half of one, and a run cut short leaves the earlier
// file or none.
#ifndef VANDREL_PLATFORM_WHOLE_FILE_H_
#define VANDREL_PLATFORM_WHOLE_FILE_H_

#include <string>

// Writes `bytes` beside `path`, then renames the new file over it. (Not
// "ReplaceFile": <windows.h> takes that name for a macro.) Raises
// EInOutError naming `path` on failure, leaving no temporary file behind.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Creates the folder `path` when it is missing; its parent must exist.
// Raises EInOutError naming `path` when it cannot be made.
void MakeFolder(const std::string& path);

// Removes the file `path` when it is there; a file that cannot be removed
// stays, unreported.
void RemoveFile(const std::string& path);

#endif  // VANDREL_PLATFORM_WHOLE_FILE_H_
