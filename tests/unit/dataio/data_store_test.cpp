// Series storage: values go where the variable's header says, and a header
// whose words were overwritten stops the run instead of reaching outside the
// work storage.
#include "engine/dataio/data_store.hpp"

#include <gtest/gtest.h>

#include "../interp/interp_fixture.hpp"
#include "engine/core/engine_exit.hpp"
#include "engine/interp/variables.hpp"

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
  struct Case { int word; real value; };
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

}  // namespace
}  // namespace vk
