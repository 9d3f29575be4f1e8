// Edit descriptors of printed layouts.
#include "engine/core/edit_format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/real_format.hpp"

namespace {

TEST(EditFormat, GeneralFieldOfValuesThatAreNotFinite) {
  volatile vk::real zero = 0;
  const vk::real inf = 1 / zero;
  const vk::real nan = inf - inf;
  // One text whatever edits them, right-aligned in the field (no exception);
  // "Inf" where the long form does not fit.
  struct {
    std::string got, want;
  } cases[] = {
      {vk::ed::G(inf, 13, 5), "     Infinity"},
      {vk::ed::G(-inf, 13, 5), "    -Infinity"},
      {vk::ed::G(nan, 13, 5), "          NaN"},
      {vk::ed::E(inf, 12, 4), "    Infinity"},
      {vk::ed::F(-inf, 10, 3), " -Infinity"},
      {vk::ed::F(-inf, 6, 3), "  -Inf"},
      {vk::ed::E(-nan, 5, 2), "  NaN"},
      {vk::format_real(inf, 'g', 6), "Infinity"},
      {vk::format_real(-nan, 'e', 6, 5), "  NaN"},
      {vk::format_real(inf, 'f', 2, 10, "+-"), "+Infinity "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(vk::ed::G(vk::real(2.5), 13, 5), "   2.5000    ");
}

}  // namespace
