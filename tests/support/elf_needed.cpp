/*
 * Lists the libraries an ELF file asks for by reading its bytes directly, without running a tool
 * or loading the file. The whole file is held in memory, and headers and entries are copied out of
 * it by offset.
 */
#include "tests/support/elf_needed.h"

#include <elf.h>

#include <cstring>

#include "tests/support/process.h"

namespace testing_support {

// Read from the section headers: the .dynamic section and the string table
// it links to.
std::vector<std::string> NeededLibraries(const std::string& path) {
  const std::string image = ReadFile(path);
  std::vector<std::string> needed;
  if (image.size() < sizeof(Elf64_Ehdr)) return needed;
  const char* base = image.data();
  Elf64_Ehdr eh;
  std::memcpy(&eh, base, sizeof eh);
  // Anything but a 64-bit ELF file whose section table lies within the file gives the empty list.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shoff + eh.e_shnum * sizeof(Elf64_Shdr) > image.size())
    return needed;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), base + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    // sh_link is the index of the section holding the names.
    if (s.sh_type != SHT_DYNAMIC || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    for (size_t at = s.sh_offset; at + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      std::memcpy(&d, base + at, sizeof d);
      // DT_NULL ends the list even when the section has room for more entries.
      if (d.d_tag == DT_NULL) break;
      // d_val is an offset into the string table, where the name runs up to its NUL.
      if (d.d_tag == DT_NEEDED && d.d_un.d_val < strings.sh_size)
        needed.push_back(base + strings.sh_offset + d.d_un.d_val);
    }
  }
  return needed;
}

}  // namespace testing_support
