// The work storage between runs: a release hands the array's pages back and
// keeps it, and the next allocation of the same size takes it over reading
// as a fresh one (all words 0, names blank), so no run sees another's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/core/records.hpp"
#include "engine/interp/startup.hpp"

namespace {

bool all_zero() {
  return std::all_of(vk::WS.w.begin(), vk::WS.w.end(), [](vk::real x) { return x == 0; });
}

void scribble() {
  std::fill(vk::WS.w.begin(), vk::WS.w.end(), vk::real(7));
  std::fill(vk::WS.kadd.begin(), vk::WS.kadd.end(), 9);
  std::fill(vk::WS.names.begin(), vk::WS.names.end(), 'x');
  std::fill(vk::WS.vlist.begin(), vk::WS.vlist.end(), 5);
}

TEST(WorkStorage, ARunAfterAReleaseStartsFromFreshStorage) {
  struct step {
    std::int64_t reals, limit;
    bool same_block;  // the kept array is taken over
  };
  // 70000 words span many pages (the pages handed back) and partial ones at
  // both ends; 5 words lie inside one page.
  const step steps[] = {{70000, 100, false}, {70000, 100, true}, {70000, 40, true},
                        {5, 10, false},      {5, 10, true},      {90001, 100, false}};
  const vk::real* last = nullptr;
  for (const step& s : steps) {
    ASSERT_TRUE(vk::allocate_work_storage(s.reals, s.limit));
    ASSERT_EQ(vk::WS.w.size(), static_cast<std::size_t>(s.reals));
    EXPECT_EQ(vk::ADDCOM.MAXADD, s.reals);
    if (s.same_block) EXPECT_EQ(vk::WS.w.data(), last) << s.reals;
    EXPECT_TRUE(all_zero()) << s.reals;
    EXPECT_EQ(vk::WS.names.size(),
              static_cast<std::size_t>((s.limit + vk::n_reserved_names) * vk::name_len));
    EXPECT_TRUE(
        std::all_of(vk::WS.names.begin(), vk::WS.names.end(), [](char c) { return c == ' '; }));
    EXPECT_TRUE(
        std::all_of(vk::WS.kadd.begin(), vk::WS.kadd.end(), [](std::int64_t k) { return k == 0; }));
    EXPECT_TRUE(std::all_of(vk::WS.vlist.begin(), vk::WS.vlist.end(),
                            [](std::int32_t k) { return k == 0; }));
    last = vk::WS.w.data();
    scribble();
    vk::release_work_storage();
    EXPECT_TRUE(vk::WS.w.empty());
    EXPECT_TRUE(vk::WS.names.empty());
  }
}

// A re-allocation inside a run (PARM/SIZE) releases the array in use first.
TEST(WorkStorage, ReallocationInsideARunClearsTheArrayInUse) {
  ASSERT_TRUE(vk::allocate_work_storage(3000, 50));
  scribble();
  ASSERT_TRUE(vk::allocate_work_storage(3000, 60));
  EXPECT_TRUE(all_zero());
  EXPECT_EQ(vk::WS.vlist.size(), 122u);
  vk::release_work_storage();
}

}  // namespace
