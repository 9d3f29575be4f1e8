// A whole window-mode run (call code 337) with a handler playing the front
// end: it serves tagged script lines on request, holds at a breakpoint,
// asks for a variable and lets the run go on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/entry.hpp"
#include "engine/output/callbacks.hpp"
#include "platform/voskextern/voskextern.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int32_t handle = 9001;

struct script_front_end {
  std::deque<std::string> lines;
  std::deque<std::string> requests;
  std::string breakpoint;
  std::vector<std::string> output, tags, data;
};

std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void handler(void* context, std::int32_t, std::int32_t msg, std::int32_t* a, std::int32_t* b,
             char* text) {
  auto& fe = *static_cast<script_front_end*>(context);
  switch (msg) {
    case vk::WM_ENGINE_PUTLINE:
      fe.output.emplace_back(text, ::strnlen(text, vk::callback_text_width));
      break;
    case vk::WM_ENGINE_GETLINE: {
      if (*a == vk::no_line_wanted) break;
      std::string l = fe.lines.empty() ? "STOP STOP" : fe.lines.front();
      if (!fe.lines.empty()) fe.lines.pop_front();
      l.resize(vk::callback_text_width, ' ');
      std::memcpy(text, l.data(), l.size());
      break;
    }
    case vk::WM_ENGINE_LINETAG:
      fe.tags.emplace_back(text, 7);
      *b = fe.tags.back() == fe.breakpoint ? 1 : 0;
      break;
    case vk::WM_ENGINE_NEXTNAME:
      if (fe.requests.empty()) {
        *b = 1;
      } else {
        std::string r = fe.requests.front();
        fe.requests.pop_front();
        r.resize(24, ' ');
        std::memcpy(text, r.data(), 24);
        *b = 0;
      }
      break;
    case vk::WM_ENGINE_PUTDATA:
      fe.data.push_back(trim(std::string(text, 23)));
      break;
    default:
      break;
  }
}

TEST(DebuggerRun, BreakpointHoldsTheRunAndAnswersRequests) {
  char tmpl[] = "/tmp/vkdebug.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  fs::create_directories(dir / "cfg" / "vosket");
  fs::permissions(dir / "cfg" / "vosket", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);

  script_front_end fe;
  fe.lines = {"SET DEBUG", "<00001>SAMPLE 1 2", "<00002>GENR X=TIME(0)", "<00003>GENR Y=X*10",
              "<00004>PRINT Y"};
  fe.breakpoint = "<00003>";
  fe.requests = {"X"};
  VoskRegisterHandler(handle, handler, &fe);
  VoskSetCommandLine("");
  std::int32_t code = 337, h = handle, size = 64;
  vk::engine_entry(&code, &h, &size);
  VoskUnregisterHandler(handle);
  fs::current_path(old_cwd);
  fs::remove_all(dir);

  EXPECT_EQ(fe.tags, (std::vector<std::string>{"<00001>", "<00002>", "<00003>", "<00004>"}));
  // Held before GENR Y ran: X is known, its two values are sent.
  EXPECT_EQ(fe.data, (std::vector<std::string>{"2", "1.00000000000", "2.00000000000"}));
  // The stripped lines ran: PRINT Y shows 10 and 20.
  bool printed = false;
  for (const std::string& l : fe.output)
    if (l.find("10.00000") != std::string::npos && l.find("20.00000") != std::string::npos)
      printed = true;
  EXPECT_TRUE(printed);
  for (const std::string& l : fe.output) EXPECT_EQ(l.find("<0000"), std::string::npos) << l;
}

}  // namespace

namespace {

// Stop pressed while a loop runs: the poll of the command loop answers
// "STOP RESET" after a few turns; the run is reset and the loop ends.
struct stopping_front_end {
  std::deque<std::string> lines;
  int polls_before_stop = 0;
  int polls = 0;
  std::vector<std::string> output;
};

void stopping_handler(void* context, std::int32_t, std::int32_t msg, std::int32_t* a, std::int32_t*,
                      char* text) {
  auto& fe = *static_cast<stopping_front_end*>(context);
  if (msg == vk::WM_ENGINE_PUTLINE) fe.output.emplace_back(text, ::strnlen(text, 130));
  if (msg == vk::WM_ENGINE_STOPPOLL) ++fe.polls;
  if (msg == vk::WM_ENGINE_STOPPOLL && --fe.polls_before_stop == 0)
    std::memcpy(text, "STOP RESET", 10);
  if (msg == vk::WM_ENGINE_GETLINE && *a != vk::no_line_wanted) {
    std::string l = fe.lines.empty() ? "STOP STOP" : fe.lines.front();
    if (!fe.lines.empty()) fe.lines.pop_front();
    l.resize(vk::callback_text_width, ' ');
    std::memcpy(text, l.data(), l.size());
  }
}

class StopRun : public ::testing::TestWithParam<const char*> {};

// Runs the lines through a window-mode run whose front end answers Stop at
// the given poll; returns what the run printed.
std::vector<std::string> run_until_stop(std::deque<std::string> lines, int polls_before_stop,
                                        int* polls = nullptr) {
  std::vector<std::string> none;
  char tmpl[] = "/tmp/vkstop.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return none;
  const fs::path dir = tmpl;
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  fs::create_directories(dir / "cfg" / "vosket");
  fs::permissions(dir / "cfg" / "vosket", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);

  stopping_front_end fe;
  fe.lines = std::move(lines);
  fe.polls_before_stop = polls_before_stop;
  VoskRegisterHandler(handle, stopping_handler, &fe);
  VoskSetCommandLine("");
  std::int32_t code = 337, h = handle, size = 64;
  vk::engine_entry(&code, &h, &size);
  VoskUnregisterHandler(handle);
  fs::current_path(old_cwd);
  fs::remove_all(dir);
  if (polls != nullptr) *polls = fe.polls;
  return fe.output;
}

// The loop ended with the warning, the run went on (AFTER was made), the
// loop never reached its last index and its variables went with the reset.
void expect_loop_stopped(const std::vector<std::string>& output) {
  bool warned = false, after = false;
  for (const std::string& l : output) {
    if (l == " ...WARNING..EXECUTION OF DO LOOP TERMINATED") warned = true;
    if (l.find("AFTER") != std::string::npos) after = true;
    // The run's folder has a random name, which may hold "X1" itself.
    if (l.find("CURRENT WORKING DIRECTORY") != std::string::npos) continue;
    EXPECT_EQ(l.find("X5000"), std::string::npos);
    EXPECT_EQ(l.find("X1"), std::string::npos) << "the reset removes the loop's variables";
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(after);
}

// Under SET DEBUG the command loop hands the line to the debugger before it
// reads the next one and again after reading it, besides the call made by
// the input routine: three calls a turn (the developer trace of SET ZUL
// shows each).
TEST(StopPolls, DebugHandsEachLineToTheDebuggerFromTheCommandLoop) {
  const std::vector<std::string> output =
      run_until_stop({"SET ZUL", "SET DEBUG", "SAMPLE 1 1", "GENR A=1"}, -1);
  int calls = 0;
  for (const std::string& l : output)
    if (l == " ENTERING DEBUGIT") ++calls;
  // The turns after SET DEBUG: SAMPLE, GENR and the closing STOP.
  EXPECT_GE(calls, 3 * 3);
}

// Under SET DEBUG the command loop polls for Stop a second time in each turn,
// after the line is read and before it runs.
TEST(StopPolls, DebugAddsAPollAfterEachLineIsRead) {
  int plain = 0, debug = 0;
  run_until_stop({"SET NODEBUG", "SAMPLE 1 1", "GENR A=1"}, -1, &plain);
  run_until_stop({"SET DEBUG", "SAMPLE 1 1", "GENR A=1"}, -1, &debug);
  // The turns after SET DEBUG: SAMPLE, GENR and the closing STOP.
  EXPECT_EQ(debug - plain, 3);
}

// Under SET DEBUG the Stop may come at the poll after a line is read (an
// odd poll here): the loop ends as well.
TEST_P(StopRun, StopUnderDebugEndsARunningLoop) {
  const std::vector<std::string> output =
      run_until_stop({"SET DEBUG", GetParam(), "SAMPLE 1 1", "DO #=1,5000", "GENR X#=#", "ENDO",
                      "SAMPLE 1 1", "GENR AFTER=1", "NAMES"},
                     21);
  expect_loop_stopped(output);
}

TEST_P(StopRun, StopEndsARunningLoop) {
  const std::vector<std::string> output =
      run_until_stop({GetParam(), "SAMPLE 1 1", "DO #=1,5000", "GENR X#=#", "ENDO", "SAMPLE 1 1",
                      "GENR AFTER=1", "NAMES"},
                     20);
  expect_loop_stopped(output);
}

INSTANTIATE_TEST_SUITE_P(LoopForms, StopRun, ::testing::Values("SET OLDDO", "SET NOOLDDO"));

}  // namespace

namespace {

struct message_front_end {
  std::deque<std::string> lines;
  std::vector<std::string> messages, output;
};

void message_handler(void* context, std::int32_t, std::int32_t msg, std::int32_t* a, std::int32_t*,
                     char* text) {
  auto& fe = *static_cast<message_front_end*>(context);
  if (msg == vk::WM_ENGINE_PUTMSG) fe.messages.push_back(trim(std::string(text, 130)));
  if (msg == vk::WM_ENGINE_PUTLINE) fe.output.emplace_back(text, ::strnlen(text, 130));
  if (msg == vk::WM_ENGINE_GETLINE && *a != vk::no_line_wanted) {
    std::string l = fe.lines.empty() ? "STOP STOP" : fe.lines.front();
    if (!fe.lines.empty()) fe.lines.pop_front();
    l.resize(vk::callback_text_width, ' ');
    std::memcpy(text, l.data(), l.size());
  }
}

TEST(HelpRun, IntroInWindowModeAsksTheFrontEndToOpenThePage) {
  char tmpl[] = "/tmp/vkhelp.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  fs::create_directories(dir / "cfg" / "vosket");
  fs::permissions(dir / "cfg" / "vosket", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  message_front_end fe;
  fe.lines = {"HELP intro"};
  VoskRegisterHandler(handle, message_handler, &fe);
  VoskSetCommandLine("");
  std::int32_t code = 337, h = handle, size = 64;
  vk::engine_entry(&code, &h, &size);
  VoskUnregisterHandler(handle);
  fs::current_path(old_cwd);
  fs::remove_all(dir);
  int asked = 0;
  for (const std::string& m : fe.messages)
    if (m.rfind("MSG_GOHTTPEXT=", 0) == 0) ++asked;
  EXPECT_EQ(asked, 1);
  for (const std::string& l : fe.output) EXPECT_EQ(l.find("HELP FILE"), std::string::npos) << l;
}

}  // namespace
