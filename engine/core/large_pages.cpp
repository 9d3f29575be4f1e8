/*
 * Turns byte ranges into page-aligned madvise calls, rounding inward to ask for large pages and
 * outward to return to small ones; the call results are discarded, so a refusal goes unreported.
 */
#include "engine/core/large_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace vk {

void advise_large_pages(void* p, std::size_t bytes) noexcept {
  // Only blocks that hold several large pages: in a smaller one the rounding
  // of each page used up to a large page would cost more than it saves.
  constexpr std::size_t large = std::size_t{2} << 20;
  if (bytes >= 4 * large) advise_large_pages_inside(p, bytes);
}

void advise_large_pages_inside(void* p, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
  if (p == nullptr) return;
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  // Rounding inward spares neighbouring memory: a block from 3 MiB to 7 MiB gives lo = 4 MiB and
  // hi = 6 MiB, one page.
  const std::uintptr_t lo = (a + large - 1) & ~(large - 1);
  const std::uintptr_t hi = (a + bytes) & ~(large - 1);
  // A block inside one large page can give hi below lo, and the unsigned length would wrap.
  if (hi > lo) (void)::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void advise_small_pages(void* p, std::size_t bytes) noexcept {
#ifdef MADV_NOHUGEPAGE
  if (p == nullptr || bytes == 0) return;
  const long size = ::sysconf(_SC_PAGESIZE);
  const auto page = static_cast<std::uintptr_t>(size > 0 ? size : 4096);
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  // madvise rejects a start that is not page-aligned.
  const std::uintptr_t lo = a & ~(page - 1);
  (void)::madvise(reinterpret_cast<void*>(lo), a + bytes - lo, MADV_NOHUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void* allocate_large_pages(std::size_t bytes) noexcept {
  constexpr std::size_t large = std::size_t{2} << 20;
  const std::size_t rounded = (bytes + large - 1) / large * large;
  // Zero bytes still get one large page, since a zero-size request may return nullptr, which
  // callers read as out of memory.
  void* p = std::aligned_alloc(large, rounded == 0 ? large : rounded);
#ifdef MADV_HUGEPAGE
  if (p != nullptr) (void)::madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

}  // namespace vk
