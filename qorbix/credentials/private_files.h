// Folders and files only their owner may read: kept access tickets let
// anyone holding them invoice in the shop's name. POSIX modes on Linux,
// an owner-only access list on Windows.
#ifndef QORBIX_CREDENTIALS_PRIVATE_FILES_H_
#define QORBIX_CREDENTIALS_PRIVATE_FILES_H_

#include <string>

namespace qorbix {

// Makes every missing level owner-only and narrows an existing folder of
// ours to its owner. False when the folder is not there afterwards.
bool MakePrivateFolder(const std::string& folder);

// Writes `data` owner-only to a temporary name beside `file`, flushed to
// disk, then renames it over `file`: a reader sees the old or the new
// content, never half of one. False (and no temporary left) on failure.
bool ReplacePrivateFile(const std::string& file, const std::string& data);

void RemoveFile(const std::string& file);

}  // namespace qorbix

#endif  // QORBIX_CREDENTIALS_PRIVATE_FILES_H_
