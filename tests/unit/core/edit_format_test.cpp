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

// Counts and indices are printed whole: a number wider than its field
// widens it instead of turning into asterisks; real fields still overflow.
TEST(EditFormat, IntegerFieldsWidenForLargeCounts) {
  struct {
    std::string got, want;
  } cases[] = {
      {vk::ed::I(9999999, 7), "9999999"},
      {vk::ed::I(10000000, 7), "10000000"},
      {vk::ed::I(2147483647, 6), "2147483647"},
      {vk::ed::I(-1234567, 7), "-1234567"},
      {vk::ed::I(42, 7), "     42"},
      {" ...NOTE..SAMPLE RANGE SET TO:" + vk::ed::I(1, 7) + "," + vk::ed::I(12000000, 7),
       " ...NOTE..SAMPLE RANGE SET TO:      1,12000000"},
      {vk::ed::F(vk::real(123456.5), 6, 1), "******"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
