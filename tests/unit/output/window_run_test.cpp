// Whole runs of the windowed run mode through the engine entry: every line
// reaches the front end's handler, commands come from its line queue, and a
// hard stop inside a command ends the run without ending the host; the next
// call of the entry runs again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/entry.hpp"
#include "front_end_double.hpp"
#include "output_fixture.hpp"

namespace {

using WindowRunTest = vk_test::OutputTest;

bool shown(const vk_test::front_end& fe, const std::string& line) {
  std::vector<std::string> lines = fe.texts(0x464);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::int32_t run_window(std::int32_t handle) {
  std::int32_t code = 337, word_size = 64;
  vk::engine_entry(&code, &handle, &word_size);
  return code;
}

TEST_F(WindowRunTest, HardStopEndsTheRunAndTheNextRunWorks) {
  vk_test::front_end fe(909);
  fe.stop_when_empty = true;
  // Batch mode: the fifth unknown command stops the run (XXIT).
  fe.lines = {"$echo first run", "SET NOTALK", "ZZBOGUS", "ZZBOGUS",
              "ZZBOGUS",         "ZZBOGUS",    "ZZBOGUS", "$echo never run"};
  std::int32_t code = run_window(909);
  EXPECT_EQ(code, 33);
  EXPECT_EQ(fe.auto_stops, 0);  // the run ended by itself
  EXPECT_TRUE(shown(fe, " first run"));
  EXPECT_TRUE(shown(fe, " ...ERROR..NO MORE COMMANDS WILL BE READ"));
  EXPECT_FALSE(shown(fe, " never run"));
  // Requests that only show the output (no line wanted) left the queue alone.
  EXPECT_EQ(fe.lines, std::deque<std::string>{"$echo never run"});
  // The front end was told to reset, after the output was flushed to it.
  std::vector<std::string> named;
  for (const std::string& m : fe.texts(0x568)) named.emplace_back(vk::trimmed(m));
  ASSERT_GE(named.size(), 2u);
  EXPECT_EQ(named[named.size() - 2], "FLUSH_BUFFER");
  EXPECT_EQ(named.back(), "RESET");
  // The window state was asked at start-up.
  EXPECT_FALSE(fe.texts(0x55E).empty());

  fe.log.clear();
  fe.lines = {"$echo second run", "STOP STOP"};
  fe.stop_requested = true;  // the user pressed Stop: the run resets and goes on
  code = run_window(909);
  EXPECT_FALSE(fe.stop_requested);
  EXPECT_FALSE(fe.texts(0x4C8).empty());
  EXPECT_EQ(code, 33);
  EXPECT_EQ(fe.auto_stops, 0);
  EXPECT_TRUE(fe.lines.empty());
  EXPECT_TRUE(shown(fe, " second run"));
  EXPECT_TRUE(shown(fe, " ...NOTE..STOPPED"));
}

}  // namespace
