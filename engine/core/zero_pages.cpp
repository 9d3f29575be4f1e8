#include "engine/core/zero_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace vk {

void zero_words(void* first, void* last) noexcept {
  auto* a = static_cast<unsigned char*>(first);
  auto* b = static_cast<unsigned char*>(last);
  if (a == nullptr || b <= a) return;
  static const std::uintptr_t page = [] {
    long p = ::sysconf(_SC_PAGESIZE);
    return static_cast<std::uintptr_t>(p > 0 ? p : 4096);
  }();
  const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(a) + page - 1) & ~(page - 1);
  const std::uintptr_t hi = reinterpret_cast<std::uintptr_t>(b) & ~(page - 1);
  if (hi > lo) {
    auto* pl = reinterpret_cast<unsigned char*>(lo);
    auto* ph = reinterpret_cast<unsigned char*>(hi);
    // Private anonymous pages read as zero after MADV_DONTNEED; where the
    // advice is refused the words are cleared by hand.
    if (::madvise(pl, hi - lo, MADV_DONTNEED) != 0) std::memset(pl, 0, hi - lo);
    std::memset(a, 0, static_cast<std::size_t>(pl - a));
    std::memset(ph, 0, static_cast<std::size_t>(b - ph));
  } else {
    std::memset(a, 0, static_cast<std::size_t>(b - a));
  }
}

}  // namespace vk
