// In the windowed mode the questions of GAMES and of the primes
// demonstration reach the output window and the answers come from the front
// end's queued lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/entry.hpp"
#include "tests/unit/output/front_end_double.hpp"
#include "tests/unit/output/output_fixture.hpp"

namespace {

using WindowedAnswersTest = vk_test::OutputTest;

bool shown(const vk_test::front_end& fe, const std::string& line) {
  std::vector<std::string> lines = fe.texts(0x464);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(WindowedAnswersTest, QuestionsShownAndAnsweredByTheFrontEnd) {
  vk_test::front_end fe(911);
  fe.stop_when_empty = true;
  fe.lines = {"SET RANSEED=5", "GAMES EXTRA", "1 2 3 4", "2", "FILE PRIME", "13"};
  std::int32_t code = 337, handle = 911, word_size = 64;
  vk::engine_entry(&code, &handle, &word_size);
  EXPECT_TRUE(fe.lines.empty());
  EXPECT_TRUE(shown(fe, " TYPE YOUR  4 DIFFERENT NUMBERS:"));
  EXPECT_TRUE(shown(fe, " HOW MANY GAMES DO YOU WISH TO PLAY?"));
  std::vector<std::string> lines = fe.texts(0x464);
  const auto games = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find(" HITS: NUMS:") != std::string::npos;
  });
  EXPECT_EQ(games, 2);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind(" HITS  4 TOTAL=", 0) == 0; }));
  EXPECT_TRUE(shown(fe, " ENTER A NUMBER TO CHECK FOR PRIME OR FACTORS:"));
  EXPECT_TRUE(shown(fe, " 13 T 3 3 1 T 7 7"));
}

// A jackpot run of KENO with 5 picks can never stop by itself; Stop, polled
// every 100,000 games, ends it with the games played so far.
TEST_F(WindowedAnswersTest, StopEndsALongSimulation) {
  vk_test::front_end fe(912);
  fe.stop_when_empty = true;
  fe.lines = {"GAMES KENO QUICK JACKPOT", "5"};
  fe.stop_at_poll = 2;  // the first poll comes before the command
  std::int32_t code = 337, handle = 912, word_size = 64;
  vk::engine_entry(&code, &handle, &word_size);
  long long total = 0;
  for (const std::string& l : fe.texts(0x464))
    if (l.rfind(" HITS", 0) == 0 && l.find("TOTAL=") != std::string::npos)
      total += std::stoll(l.substr(l.find("TOTAL=") + 6, 10));
  EXPECT_EQ(total, 99999);
}

}  // namespace
