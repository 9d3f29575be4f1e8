// Series storage: values go where the variable's header says, and a header
// whose words were overwritten stops the run instead of reaching outside the
// work storage.
#include "engine/dataio/data_store.hpp"

#include <gtest/gtest.h>

#include "../interp/interp_fixture.hpp"
#include "engine/core/engine_exit.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

TEST(DataStore, ValuesRoundTripThroughTheHeader) {
  test::fresh_run();
  std::int32_t x = data_store::create("X", vt_data, 4, 1, 0);
  ASSERT_GT(x, 0);
  const real values[] = {VK_R(1.5), VK_R(-2.25), VK_R(0.1), VK_R(3.0)};
  data_store::set_range(x, 1, values, 4);
  data_store::set(x, 2, VK_R(7.0));
  EXPECT_TRUE(data_store::get(x, 1) == VK_R(1.5));
  EXPECT_TRUE(data_store::get(x, 2) == VK_R(7.0));
  EXPECT_TRUE(data_store::get(x, 3) == VK_R(0.1));
  EXPECT_EQ(data_store::length_of(x), 4);
}

TEST(DataStore, DamagedHeaderStopsTheRun) {
  // Element spacing or length words overwritten with values that point far
  // outside the work array (what DUMP's word writes can do).
  struct Case {
    int word;
    real value;
  };
  const Case cases[] = {{0, VK_R(-100000000.0)}, {0, VK_R(-2.0)}, {2, VK_R(1.0e9)}};
  for (const auto& c : cases) {
    test::fresh_run();
    std::int32_t x = data_store::create("X", vt_data, 3, 1, 0);
    ASSERT_GT(x, 0);
    WK(KADD(x) + c.word) = c.value;
    bool stopped = false;
    try {
      (void)data_store::get(x, 1);
    } catch (const engine_exit& e) {
      stopped = !e.quiet;
    }
    EXPECT_TRUE(stopped) << "header word " << c.word;
    EXPECT_EQ(WS.w.size(), 2000u);
  }
}

TEST(DataStore, RemoveGivesStorageBackOnlyFromTheEnd) {
  test::fresh_run();
  std::int32_t a = data_store::create("A", vt_data, 5, 1, 0);
  const std::int64_t end_a = ADDCOM.LASADD;
  std::int32_t b = data_store::create("B", vt_data, 7, 1, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const std::int64_t end_b = ADDCOM.LASADD;
  for (int i = 1; i <= 7; ++i) data_store::set(b, i, VK_R(2.5));
  // A is not last: only its slot is marked deleted, its storage stays.
  data_store::remove(a);
  EXPECT_EQ(NAMLOC("A"), 0);
  EXPECT_EQ(DATCOM.NDL, 1);
  EXPECT_EQ(ADDCOM.LASADD, end_b);
  EXPECT_EQ(DATCOM.NVARS, 2);
  data_store::remove(a);  // a second removal changes nothing
  EXPECT_EQ(DATCOM.NDL, 1);
  // B is last: its slot and words are given back, and the words read zero.
  const std::int64_t first_b = KADD(b);
  data_store::remove(b);
  EXPECT_EQ(NAMLOC("B"), 0);
  EXPECT_EQ(DATCOM.NDL, 1);
  EXPECT_EQ(ADDCOM.LASADD, end_a);
  EXPECT_EQ(DATCOM.NVARS, 1);
  for (std::int64_t w = first_b; w <= end_b; ++w) EXPECT_TRUE(WK(w) == 0) << w;
  // The next variable takes the same storage.
  std::int32_t c = data_store::create("C", vt_data, 7, 1, 0);
  EXPECT_EQ(c, b);
  EXPECT_EQ(KADD(c), first_b);
}

TEST(DataStore, RoomForCountsSlotsAndWords) {
  test::fresh_run(6, 400);
  ASSERT_GT(data_store::create("A", vt_data, 10, 1, 0), 0);
  const std::int64_t free_words = ADDCOM.MAXADD - ADDCOM.LASADD;
  const int free_slots = DATCOM.MAXVAR - DATCOM.NVARS;
  struct Case {
    int count;
    std::int64_t length;
    bool fits;
  };
  const Case cases[] = {
      {0, 1000000, true},
      {1, free_words - 4, true},
      {1, free_words - 3, false},
      {2, free_words / 2 - 4, true},
      {2, free_words / 2 - 3, false},
      {free_slots, 1, true},
      {free_slots + 1, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(data_store::room_for(c.count, c.length), c.fits) << c.count << " x " << c.length;
}

}  // namespace
}  // namespace vk
