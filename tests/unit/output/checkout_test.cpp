// CHECKOUT's file of random numbers and its test of the free work array.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/commands/checkout/checkout_command.hpp"
#include "engine/core/records.hpp"
#include "engine/output/private_temp.hpp"
#include "output_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using CheckoutTest = vk_test::OutputTest;

void set_word(const std::string& w) {
  vk::set_text(vk::VLCOM.arg(1), w);
  vk::SCNCOM.NOPS = 1;
  vk::SCNCOM.NWORDS = 1;
}

TEST_F(CheckoutTest, RandomFileGoesToThePrivateFolderAndLeavesWithIt) {
  auto screen = open_unit(6, "screen.out");
  fs::current_path(dir_);
  set_word("random");
  vk::CHECK();
  const fs::path file = vk::private_temp_file("RANDOM.ASC");
  EXPECT_FALSE(fs::exists(dir_ / "RANDOM.ASC"));
  std::vector<std::string> lines = vk_test::file_lines(file);
  ASSERT_EQ(lines.size(), 300000u);
  const std::regex hex("[0-9A-F]{80}");
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, lines.size() - 1})
    EXPECT_TRUE(std::regex_match(lines[i], hex)) << lines[i];
  // The values are spread over both signs of 32 bits (first hexadecimal
  // digit 8-F for negative ones) in roughly equal numbers.
  int negative = 0;
  for (std::size_t i = 0; i < 1000; ++i)
    for (std::size_t k = 0; k < 80; k += 8) negative += lines[i][k] >= '8' ? 1 : 0;
  EXPECT_GT(negative, 4500);
  EXPECT_LT(negative, 5500);
  std::vector<std::string> shown = unit_lines(6, screen);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "    3000000 RANDOM NUMBERS FOR DIEHARD IN RANDOM.ASC");
  vk::remove_private_temp_dir();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CheckoutTest, FreeWordsTestedAndGivenBackVariablesKept) {
  auto screen = open_unit(6, "screen.out");
  vk::WS.w.assign(4096, 0);
  vk::ADDCOM.MAXADD = 4096;
  vk::ADDCOM.LASADD = 100;
  for (int i = 1; i <= 100; ++i) vk::WK(i) = VK_R(0.5) * i;
  set_word("TESTALL");
  vk::CHECK();
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(vk::WK(i), VK_R(0.5) * i);
  for (int i = 101; i <= 4096; ++i) ASSERT_EQ(vk::WK(i), 0) << i;
  std::vector<std::string> shown = unit_lines(6, screen);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], " ...ERROR..ALL DATA TESTED FROM        101 TO            4096");
  EXPECT_NE(shown[1].find("SEC. ACTUAL TIME"), std::string::npos);
  // The report goes on with the largest integer and the arithmetic tests.
  EXPECT_EQ(shown[3], " LARGEST DEFAULT INTEGER:          2147483647");
  vk::WS = vk::workspace_t{};
}

}  // namespace
