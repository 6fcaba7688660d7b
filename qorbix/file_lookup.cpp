/*
 * Probes the disk without opening anything, so callers must still handle a failed open.
 */
#include "qorbix/file_lookup.h"

#include "qorbix/utf8_files.h"

namespace qorbix {

std::string ResolveFile(const std::string& name) {
  // An empty name would otherwise resolve to the folder itself.
  if (name.empty() || IsAbsolutePath(name)) return name;
  std::string here = CurrentFolder() + kPathSeparator + name;
  if (PathExists(here)) return here;
  std::string program = ProgramFolder();
  if (!program.empty() && PathExists(program + kPathSeparator + name))
    return program + kPathSeparator + name;
  return here;
}

}  // namespace qorbix
