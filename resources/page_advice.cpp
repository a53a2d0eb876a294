/*
 * Tells the kernel, except on Windows, that memory will be read in no particular order, covering
 * only the whole pages inside the given range.
 */
#include "resources/page_advice.h"

#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kelvora::look {

void AdviseRandomAccess([[maybe_unused]] const void* bytes, [[maybe_unused]] std::size_t size) {
#ifndef _WIN32
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0 || bytes == nullptr) return;
  const auto pageSize = static_cast<std::uintptr_t>(page);
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
  // With 4096-byte pages, a range from 100 to 9000 shrinks to 4096 to 8192.
  const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t end = (begin + size) / pageSize * pageSize;
  if (end <= first) return;
  // madvise takes no pointer to const, though this advice writes nothing.
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_RANDOM);
#endif
}

}  // namespace kelvora::look
