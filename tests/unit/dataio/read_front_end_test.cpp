// READ in a windowed run: the front end is told that a read starts, and a
// typed line that does not convert is asked for again after the warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../output/windowed_run.hpp"
#include "engine/core/entry.hpp"
#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/runtime/units.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t handle = 6262;

std::string strip(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

class ReadFrontEnd : public vk_test::windowed_run {
 protected:
  ReadFrontEnd() : windowed_run(handle) {}
};

TEST_F(ReadFrontEnd, StartIsAnnouncedAndABadLineIsTypedAgain) {
  vk_test::front_end fe(handle);
  fe.lines = {"READ X Y", "1 2", "3 x", "3 4", "$END", "PRINT X Y $N"};
  run(fe);
  // One start message for the one READ, sent before its prompt.
  std::size_t start = 0, starts = 0, prompt = 0, warning = 0, retyped = 0, requests = 0;
  for (std::size_t i = 0; i < fe.log.size(); ++i) {
    const auto& r = fe.log[i];
    if (r.msg == vk::WM_ENGINE_PUTMSG && r.text.compare(0, 19, "%%%%%STARTING_READ.") == 0)
      start = i, ++starts;
    if (r.msg == 0x464 && strip(r.text) == "TYPE IN YOUR DATA FOR") prompt = i;
    if (r.msg == 0x464 && strip(r.text) == "...WARNING..RE-ENTER ALL DATA FOR ROW   2") warning = i;
    // Line requests: READ X Y, 1 2, 3 x, then the line typed again.
    if (r.msg == 0x496 && r.a != -1 && ++requests == 4) retyped = i;
  }
  EXPECT_EQ(starts, 1u);
  EXPECT_GT(start, 0u);
  EXPECT_LT(start, prompt);
  // The warning reached the front end before the line was asked for again.
  EXPECT_GT(warning, 0u);
  EXPECT_LT(warning, retyped);
  std::vector<std::string> lines;
  for (const std::string& t : fe.texts(0x464)) lines.push_back(strip(t));
  auto has = [&](const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
  };
  EXPECT_TRUE(has("...ERROR..READ ERROR IN ROW       2")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("1.000000       3.000000")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("2.000000       4.000000")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("$N        2.000000")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(fe.lines.empty());
}

}  // namespace
