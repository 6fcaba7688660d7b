/*
 * Reads a whole file into a string, in blocks of 4096 bytes.
 */
#include "qorbix/utf8_files.h"

namespace qorbix {

bool ReadSmallFile(const std::string& path, std::string* bytes) {
  std::FILE* f = OpenFile(path, "rb");
  if (f == nullptr) return false;
  bytes->clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  // fread gives 0 both at the end and on an error; ferror tells them apart.
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace qorbix
