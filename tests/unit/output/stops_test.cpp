// Hard stops unwind to the caller; pauses and resource messages.
#include "engine/output/stops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_exit.hpp"
#include "engine/core/records.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "front_end_double.hpp"
#include "output_fixture.hpp"

namespace {

using vk::MACOM;
using vk_test::front_end;
using StopsTest = vk_test::OutputTest;

// A stop raised deep inside a command must reach the entry as an engine_exit with its code, leave
// the output written so far in place and let the engine run again. failing_command lists one line
// and calls XXIT, and run_entry turns the exception into a return value, as an entry would. The
// other tests compare pauses and resource messages with exact text. This counter is shared state:
// count_stop_reset raises it when a stop calls the registered reset routine.
int resets = 0;
void count_stop_reset() { ++resets; }

// A command that fails deep inside its work, with a listing half written.
void failing_command(std::int32_t code) {
  vk::outbuf_writer out;
  out.add(" PARTIAL LISTING");
  // Delivering the listing before XXIT puts it ahead of the stop line in the output.
  out.flush();
  vk::XXIT(code);
}

// What the engine entry does: run, catch the stop, return normally.
std::int32_t run_entry(std::int32_t code, int& completed) {
  try {
    failing_command(code);
    // Reached only if XXIT returns, so a count of 0 proves that the command was cut short.
    ++completed;
  } catch (const vk::engine_exit& e) {
    return e.code;
  }
  // This value matches none of the codes under test, so a normal return cannot pass for a stop.
  return 12345;
}

TEST_F(StopsTest, HardStopUnwindsToTheEntryAndTheNextRunWorks) {
  auto screen = open_unit(6, "screen.out");
  struct row {
    std::int32_t code;
    std::vector<std::string> lines;
  };
  // Code 0 stops without a message. Other codes are printed right-aligned in nine columns, so 17
  // follows seven blanks and 5 would follow eight. Code -3 adds a line that explains it.
  const std::vector<row> rows = {
      {0, {" PARTIAL LISTING"}},
      {17, {" PARTIAL LISTING", " ...ERROR..STOP ERROR CODE =       17"}},
      {-3,
       {" PARTIAL LISTING", " ...ERROR..STOP ERROR CODE =       -3",
        " ...ERROR..FORMAT TOO LONG, LIMIT IS 248 CHARACTERS"}},
  };
  // The unit's file grows from row to row, so a row compares just the lines after this position:
  // it moves from 0 to 1, then 3, then 6.
  std::size_t seen = 0;
  for (const row& r : rows) {
    int completed = 0;
    EXPECT_EQ(run_entry(r.code, completed), r.code);
    EXPECT_EQ(completed, 0);
    std::vector<std::string> lines = unit_lines(6, screen);
    ASSERT_EQ(lines.size(), seen + r.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(seen), lines.end()),
              r.lines);
    seen = lines.size();
  }
  // The engine state is usable after the stop.
  vk::print_line(" AFTER");
  EXPECT_EQ(unit_lines(6, screen).back(), " AFTER");
  EXPECT_THROW(vk::quiet_stop(), vk::engine_exit);
}

TEST_F(StopsTest, HardStopInWindowModeResetsTheFrontEnd) {
  front_end fe(51);
  vk::set_callback_handle(51);
  vk::set_reset_routine(count_stop_reset);
  resets = 0;
  MACOM.MOS = vk::mode_window_p;
  int completed = 0;
  EXPECT_EQ(run_entry(5, completed), 5);
  EXPECT_EQ(resets, 1);
  std::vector<std::string> msgs = fe.texts(0x568);
  // The order matters: the front end is told to show pending output before it is told to reset.
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(std::string(vk::trimmed(msgs[0])), "FLUSH_BUFFER");
  EXPECT_EQ(std::string(vk::trimmed(msgs[1])), "RESET");
  // The listing and the stop line went to the front end first.
  std::vector<std::string> shown = fe.texts(0x464);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], " ...ERROR..STOP ERROR CODE =        5");
  // Unregister the routine so that stops in later tests do not reach this counter.
  vk::set_reset_routine(nullptr);
}

TEST_F(StopsTest, PauseCodesByRunMode) {
  front_end fe(52);
  vk::set_callback_handle(52);
  struct row {
    std::int32_t code;
    std::vector<std::string> window_messages;  // named messages after FLUSH_BUFFER
    std::string console_prompt;                // "" when no console pause
  };
  // In a window message the text follows the name and an equals sign, so the "====" of code 1
  // gives five signs in a row. Codes 6 and 9 print nothing on the console, although they do send
  // window messages.
  const std::vector<row> rows = {
      {1, {"MSG_STOPKILL=====", "MSG_INFO====="}, "===="},
      {2,
       {"MSG_STOPKILL=Save your work and then VOSKET will restart.",
        "MSG_INFO=PLEASE SAVE YOUR WORK, EXIT VOSKET AND RESTART"},
       "PLEASE SAVE YOUR WORK, EXIT VOSKET AND RESTART"},
      {6, {"RESET"}, ""},
      {7, {"MSG_INFO=BREAKPOINT"}, "BREAKPOINT"},
      {9,
       {"MSG_STOPKILL=MISSING SOME VERSION 10 FILES BYE",
        "MSG_INFO=MISSING SOME VERSION 10 FILES!"},
       ""},
  };
  auto screen = open_unit(6, "screen.out");
  for (const row& r : rows) {
    MACOM.MOS = vk::mode_window;
    fe.log.clear();
    vk::PAUSEM(r.code);
    ASSERT_FALSE(fe.log.empty());
    EXPECT_EQ(fe.log[0].msg, 0x496);  // the front end shows the gathered output first
    std::vector<std::string> msgs;
    for (const std::string& m : fe.texts(0x568)) msgs.emplace_back(vk::trimmed(m));
    // The comparison below starts at the second message, which needs at least one to be there.
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0], "FLUSH_BUFFER");
    EXPECT_EQ(std::vector<std::string>(msgs.begin() + 1, msgs.end()), r.window_messages) << r.code;

    MACOM.MOS = vk::mode_console;
    // The handle stays registered in console mode, so the empty log shows that the pause sends no
    // message there.
    fe.log.clear();
    std::size_t before = unit_lines(6, screen).size();
    vk::PAUSEM(r.code);
    EXPECT_TRUE(fe.log.empty());
    std::vector<std::string> lines = unit_lines(6, screen);
    if (r.console_prompt.empty()) {
      EXPECT_EQ(lines.size(), before) << r.code;
    } else {
      ASSERT_EQ(lines.size(), before + 1) << r.code;
      // Just the start of the line is compared; anything after the prompt is left open.
      EXPECT_EQ(lines.back().find(" PAUSE " + r.console_prompt), 0u) << lines.back();
    }
  }
}

TEST_F(StopsTest, MemoryAndInversionMessages) {
  auto screen = open_unit(6, "screen.out");
  // The figures fit together: 131072 words of 8 bytes are 1048576 bytes, or PAR 1024 in units of
  // 1024 bytes. Another 1000 words add 7.8 units, shown as 1032. The later need of 200000 words is
  // 1562.5 units, shown as 1563.
  MACOM.NAR = 1048576;
  MACOM.NBYTES = 8;
  vk::ADDCOM.MAXADD = 131072;
  vk::ADDCOM.NEED = 131072 + 1000;
  vk::DATCOM.NDL = 2;
  vk::OSCOM.OTALK = vk::F_;
  vk::NOCORE();
  // Besides printing, NOCORE leaves both of these switches on.
  EXPECT_TRUE(vk::on(vk::OCOM.ODONT));
  EXPECT_TRUE(vk::on(vk::OSCOM.OSCAN));
  vk::ADDCOM.NEED = 200000;
  vk::PARMSG();
  // A note longer than 50 characters is shown whole.
  vk::set_inversion_label(" ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX");
  // A positive code names the failing row in one line, while a negative one reports lost precision
  // and puts the row on a line of its own. The label set beforehand is printed after either
  // message.
  vk::INVERR(4);
  vk::set_inversion_label("SECOND");
  vk::INVERR(-3);
  std::vector<std::string> expected = {
      " ...ERROR..INSUFFICIENT MEMORY. AT LEAST     1000 MORE WORDS NEEDED",
      "    THIS REQUIRES AT LEAST PAR=    1032 CURRENT PAR=    1024",
      " ...NOTE..TRY COMPRESS COMMAND TO RECOVER UNUSED SPACE",
      " ",
      " REQUIRED MEMORY IS PAR=    1563 CURRENT PAR=    1024",
      " ...ERROR..MATRIX INVERSION FAILED IN ROW    4",
      " ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX",
      " ...ERROR..MATRIX ERROR. BELOW MACHINE PRECISION",
      " IN ROW    -3.",
      " ",
      "    THIS IS USUALLY CAUSED BY SINGULAR MATRIX.",
      "SECOND",
  };
  EXPECT_EQ(unit_lines(6, screen), expected);
  // The label is blank again after use, so an old note cannot follow a later failure.
  EXPECT_EQ(std::string(vk::trimmed(std::string_view(vk::inversion_label(), vk::outbuf_width))),
            "");
}

}  // namespace
