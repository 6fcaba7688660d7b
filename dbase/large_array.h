// Room for the arrays an index is made with: a few bytes a record, so
// megabytes for a large table. Every fresh 4 KB page costs a fault, and
// on a virtual machine a fault costs far more than filling its page.
// Where the system gives huge pages on request (Linux's transparent huge
// pages), an array of half a megabyte or more takes them: one fault
// every 2 MB. Elsewhere, and for smaller arrays, it is ordinary memory.
#ifndef VANDREL_DBASE_LARGE_ARRAY_H_
#define VANDREL_DBASE_LARGE_ARRAY_H_

#include <cstddef>
#include <vector>

#include "dbase/layer.h"

namespace vandrel::dbase {

void* AllocateLarge(size_t bytes);
void FreeLarge(void* memory, size_t bytes);

template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const LargeAllocator<U>&) const {
    return false;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_LARGE_ARRAY_H_
