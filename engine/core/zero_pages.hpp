// Storage for the work array that costs memory only where it is used.
//
// Blocks come from calloc: large blocks are fresh anonymous pages, which the
// system maps to one shared zero page until they are first written, so an
// array of many megabytes that a run barely uses stays small in memory.
// Elements made without a value (resize, a size-only constructor) keep the
// zero bytes of the fresh block instead of being written one by one; zero
// bits are the value 0 of both real types. Resizing a vector back up inside
// its old capacity would expose stale bytes, so such a vector is sized from
// empty (the start-up driver replaces the whole vector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace vk {

template <class T>
struct zero_page_allocator {
  using value_type = T;

  zero_page_allocator() noexcept = default;
  template <class U>
  zero_page_allocator(const zero_page_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) throw std::bad_alloc();
    void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  // Default-initialisation: a real keeps the zero bytes of its fresh block.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }

  template <class U>
  bool operator==(const zero_page_allocator<U>&) const noexcept {
    return true;
  }
};

// Sets words [first, last) to zero. The whole pages inside the range are
// handed back to the system (they read as zero again and cost nothing until
// written); the partial pages at the ends are cleared in place. first must
// point into a block of anonymous memory from the C allocator.
void zero_words(void* first, void* last) noexcept;

}  // namespace vk
