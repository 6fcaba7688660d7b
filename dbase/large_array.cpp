#include "dbase/large_array.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

constexpr size_t kLargeBytes = size_t{512} << 10;
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

#if defined(__linux__)

void* AllocateLarge(size_t bytes) {
  if (bytes < kLargeBytes) return ::operator new(bytes);
  // Whole huge pages, aligned: a part of one would take small pages.
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePage, rounded) != 0) throw std::bad_alloc();
  madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: refused, small pages serve
  return memory;
}

void FreeLarge(void* memory, size_t bytes) {
  if (bytes < kLargeBytes) return ::operator delete(memory);
  free(memory);
}

#else

void* AllocateLarge(size_t bytes) { return ::operator new(bytes); }
void FreeLarge(void* memory, size_t) { ::operator delete(memory); }

#endif

}  // namespace vandrel::dbase
