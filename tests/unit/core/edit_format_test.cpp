// Edit descriptors of printed layouts.
#include "engine/core/edit_format.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EditFormat, GeneralFieldOfValuesThatAreNotFinite) {
  volatile vk::real zero = 0;
  const vk::real inf = 1 / zero;
  const vk::real nan = inf - inf;
  // Right-aligned in the field, as the run time writes them (no exception).
  EXPECT_EQ(vk::ed::G(inf, 13, 5), "          inf");
  EXPECT_EQ(vk::ed::G(-inf, 13, 5), "         -inf");
  EXPECT_EQ(vk::ed::G(nan, 13, 5).size(), 13u);
  EXPECT_EQ(vk::ed::G(vk::real(2.5), 13, 5), "   2.5000    ");
}

}  // namespace
