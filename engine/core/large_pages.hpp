// Large pages for big blocks of fresh memory.
//
// Writing fresh anonymous memory costs one page fault per page, and with
// small pages that is most of the cost of filling a block of many megabytes
// (the work array's variables, written once as they are read). Marking such
// a block for large pages lets the system map it a large page at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace vk {

// Asks the system to back the whole large pages inside [p, p + bytes) with
// large pages where it can. Advice only: nothing changes where it is refused
// or the block is too small to hold several of them.
void advise_large_pages(void* p, std::size_t bytes) noexcept;

// The same advice for a block however small, for one that is written whole:
// only the large pages it holds entirely are asked for.
void advise_large_pages_inside(void* p, std::size_t bytes) noexcept;

// Asks for small pages again in [p, p + bytes) (rounded out to whole small
// pages), for storage written thinly in many places: a large page for each
// place would take far more memory than the words written.
void advise_small_pages(void* p, std::size_t bytes) noexcept;

// Work space of at least `bytes`, uninitialised, starting on a large-page
// boundary and rounded up to whole large pages, which the system is asked to
// back with large pages where it grants them on request; nullptr when memory
// runs out. Freed with std::free. For buffers of hundreds of megabytes that
// are filled before they are read: touching them a small page at a time
// would cost more than filling them.
void* allocate_large_pages(std::size_t bytes) noexcept;

// Room for n values in v, what it holds kept. Where it needs fresh room,
// the large pages of the part past its values are asked for before anything
// is written there: for a vector of one value an observation that a command
// fills over millions of rows.
template <class T>
void reserve_large_pages(std::vector<T>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  v.reserve(n);
  advise_large_pages_inside(v.data() + v.size(), (n - v.size()) * sizeof(T));
}

}  // namespace vk
