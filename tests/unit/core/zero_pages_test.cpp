// The work array's storage: a fresh array reads as zero without taking
// memory, and zeroed word ranges give their whole pages back.
#include "engine/core/zero_pages.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "engine/core/large_pages.hpp"
#include "engine/core/real.hpp"

namespace vk {
namespace {

using work_vector = std::vector<real, zero_page_allocator<real>>;

// Resident pages among those wholly inside [first, last).
std::size_t resident_pages(const void* first, const void* last) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(first) + page - 1) & ~(page - 1);
  const std::uintptr_t hi = reinterpret_cast<std::uintptr_t>(last) & ~(page - 1);
  if (hi <= lo) return 0;
  std::vector<unsigned char> flags((hi - lo) / page);
  if (::mincore(reinterpret_cast<void*>(lo), hi - lo, flags.data()) != 0) return SIZE_MAX;
  std::size_t n = 0;
  for (unsigned char f : flags) n += f & 1;
  return n;
}

TEST(ZeroPages, FreshArrayIsZeroAndTakesNoMemoryUntilWritten) {
  // Larger than any block the C allocator keeps in its heap, so the block
  // is always fresh pages.
  const std::size_t n = (std::size_t{64} << 20) / sizeof(real);
  work_vector w;
  w.resize(n);
  ASSERT_EQ(w.size(), n);
  EXPECT_EQ(resident_pages(w.data(), w.data() + n), 0u);
  // Writing takes memory only where written (up to one huge page more where
  // the system backs memory with those).
  const std::size_t quarter = n / 4;
  for (std::size_t i = 0; i < quarter; ++i) w[i] = VK_R(1.5);
  const std::size_t page_words = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / sizeof(real);
  const std::size_t used = resident_pages(w.data(), w.data() + n);
  EXPECT_GE(used, quarter / page_words - 1);
  EXPECT_LE(used, quarter / page_words + (std::size_t{2} << 20) / (page_words * sizeof(real)) + 1);
  // The rest reads as zero.
  for (std::size_t i = quarter; i < n; i += 97) ASSERT_TRUE(w[i] == 0) << i;
  EXPECT_TRUE(w[n - 1] == 0);
}

TEST(ZeroPages, ZeroedRangeReadsZeroAndGivesItsPagesBack) {
  const std::size_t n = (std::size_t{64} << 20) / sizeof(real);
  work_vector w;
  w.resize(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<real>(i % 1000 + 1);
  // Ranges that start and end inside pages, a range inside one page, and an
  // empty one.
  struct Case {
    std::size_t first, last;
  };
  const Case cases[] = {
      {3, n / 2 + 5}, {n / 2 + 7, n / 2 + 9}, {n - 100, n - 100}, {n / 2 + 1000, n}};
  for (const auto& c : cases) {
    zero_words(w.data() + c.first, w.data() + c.last);
    // Residency first: reading a dropped page maps the shared zero page.
    EXPECT_EQ(resident_pages(w.data() + c.first, w.data() + c.last), 0u) << c.first;
    for (std::size_t i = c.first; i < c.last; i += 97)
      ASSERT_TRUE(w[i] == 0) << c.first << " " << i;
    if (c.last > c.first) EXPECT_TRUE(w[c.last - 1] == 0) << c.first;
    if (c.first > 0) EXPECT_TRUE(w[c.first - 1] != 0) << c.first;
    if (c.last < n) EXPECT_TRUE(w[c.last] != 0) << c.last;
  }
  // Words before the first range are untouched.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(w[i] == static_cast<real>(i + 1));
}

TEST(ZeroPages, BlockMarkedForLargePagesStillTakesMemoryOnlyWhereWrittenAndGivesItBack) {
  const std::size_t n = (std::size_t{64} << 20) / sizeof(real);
  work_vector w;
  w.resize(n);
  advise_large_pages(w.data(), n * sizeof(real));
  EXPECT_EQ(resident_pages(w.data(), w.data() + n), 0u);
  // A written quarter takes its own pages and at most one large page more.
  const std::size_t quarter = n / 4;
  for (std::size_t i = 0; i < quarter; ++i) w[i] = static_cast<real>(i % 1000 + 1);
  const std::size_t page_words = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / sizeof(real);
  const std::size_t large_pages = (std::size_t{2} << 20) / (page_words * sizeof(real));
  const std::size_t used = resident_pages(w.data(), w.data() + n);
  EXPECT_GE(used, quarter / page_words - 1);
  EXPECT_LE(used, quarter / page_words + large_pages + 1);
  // Zeroing a range that splits large pages gives its whole pages back and
  // keeps the words on either side.
  const std::size_t first = 1001, last = quarter - 777;
  zero_words(w.data() + first, w.data() + last);
  EXPECT_EQ(resident_pages(w.data() + first, w.data() + last), 0u);
  for (std::size_t i = first; i < last; i += 97) ASSERT_TRUE(w[i] == 0) << i;
  EXPECT_TRUE(w[first - 1] == static_cast<real>((first - 1) % 1000 + 1));
  EXPECT_TRUE(w[last] == static_cast<real>(last % 1000 + 1));
  for (std::size_t i = quarter; i < n; i += 97) ASSERT_TRUE(w[i] == 0) << i;
}

}  // namespace
}  // namespace vk
