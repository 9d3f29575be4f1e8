// Strings written into gnuplot command files.
#include <gtest/gtest.h>

#include <string>

#include "engine/output/gnuplot_files.hpp"

namespace {

TEST(GnuplotQuoting, PathsAndNamesAreEscaped) {
  EXPECT_EQ(vk::gnuplot_quoted("D000.GNU"), "\"D000.GNU\"");
  EXPECT_EQ(vk::gnuplot_quoted("/tmp/a \"b\"/D001.GNU"), "\"/tmp/a \\\"b\\\"/D001.GNU\"");
  EXPECT_EQ(vk::gnuplot_quoted("x\\y"), "\"x\\\\y\"");
  // A quote cannot end the string early and start a gnuplot command.
  EXPECT_EQ(vk::gnuplot_quoted("a\"; system \"rm x"), "\"a\\\"; system \\\"rm x\"");
}

}  // namespace
