// Delivery of the output line buffer in each run mode.
#include "engine/output/outbuf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/runtime/units.hpp"
#include "front_end_double.hpp"
#include "output_fixture.hpp"

namespace {

using vk::IOCOM;
using vk::MACOM;
using vk::OSCOM;
using vk::outbuf_set;
using vk_test::front_end;
using OutbufTest = vk_test::OutputTest;

// Tests choose a run mode and switches in the shared records, fill the line buffer, deliver it
// with OUTBUF or print_line, and then read back where the lines went: standard output, a unit's
// scratch file or the log of the front end double. The fixture resets the records and the buffer
// before a test, so a test sets just what differs. Captured text is complete only after unit 6 is
// flushed, which is why the flush here comes before the capture ends.
std::string captured_stdout() {
  vk::rt::flush(6);
  return testing::internal::GetCapturedStdout();
}

TEST_F(OutbufTest, ConsoleLinesGoToStandardOutput) {
  MACOM.MOS = vk::mode_console;
  testing::internal::CaptureStdout();
  outbuf_set(1, " FIRST LINE   ");
  outbuf_set(2, "");
  outbuf_set(3, " THIRD");
  // The count tells OUTBUF how many lines are waiting. Trailing blanks are cut on the way out, but
  // an empty line still yields one blank on the console, hence the " \n" in the middle of the
  // expected text.
  IOCOM.IVL = 3;
  vk::OUTBUF();
  EXPECT_EQ(IOCOM.IVL, 1);
  // A count of 0 delivers nothing and stays 0.
  outbuf_set(1, " NOT SENT");
  IOCOM.IVL = 0;
  vk::OUTBUF();
  EXPECT_EQ(IOCOM.IVL, 0);
  EXPECT_EQ(captured_stdout(), " FIRST LINE\n \n THIRD\n");
  // The undelivered line keeps its text, so blanking belongs to delivery and not to the call
  // itself.
  EXPECT_EQ(std::string(vk::outbuf_line(1), 9), " NOT SENT");
  // Delivered lines are blanked.
  EXPECT_EQ(std::string(vk::outbuf_line(3), vk::outbuf_width), std::string(vk::outbuf_width, ' '));
}

TEST_F(OutbufTest, TildeMarkStopsDeliveryAndKeepsTheRest) {
  MACOM.MOS = vk::mode_console;
  auto out = open_unit(6, "screen.out");
  outbuf_set(1, " L1");
  outbuf_set(2, " L2");
  outbuf_set(3, " L3");
  outbuf_set(4, "~");
  outbuf_set(5, " L5");
  outbuf_set(6, " L6");
  IOCOM.IVL = 6;
  vk::OUTBUF();
  EXPECT_EQ(IOCOM.IVL, 1);
  EXPECT_EQ(unit_lines(6, out), (std::vector<std::string>{" L1", " L2", " L3"}));
  EXPECT_EQ(vk::outbuf_line(4)[0], '~');
  EXPECT_EQ(std::string(vk::outbuf_line(5), 3), " L5");
  // Index 1 held the "L" of " L1"; a blank there shows that the delivered line was cleared.
  EXPECT_EQ(vk::outbuf_line(1)[1], ' ');
}

TEST_F(OutbufTest, LogModeWritesOnlyTheScreenCopy) {
  MACOM.MOS = vk::mode_log;
  auto screen = open_unit(6, "screen.out");
  auto log = open_unit(86, "VOSKET.LOG");
  struct row {
    bool screen_switch;
    std::vector<std::string> expected_log;
  };
  // The row with the switch off has to come first. The log file is not emptied between passes, so
  // in the other order the three lines would still be there when none are expected.
  for (const row& r : {row{false, {}}, row{true, {" ONE", "", " THREE"}}}) {
    OSCOM.OSCR = vk::lg(r.screen_switch);
    outbuf_set(1, " ONE");
    outbuf_set(2, "");
    outbuf_set(3, " THREE");
    IOCOM.IVL = 3;
    vk::OUTBUF();
    EXPECT_EQ(unit_lines(86, log), r.expected_log);
  }
  EXPECT_TRUE(unit_lines(6, screen).empty());
  // An output file named in mode 29 without an alternate unit drops the line too.
  vk::OCOM.O6 = vk::T_;
  vk::print_line(" DROPPED");
  EXPECT_TRUE(unit_lines(6, screen).empty());
}

TEST_F(OutbufTest, AlternateUnitTakesOutputInEveryModeWithoutPaging) {
  front_end fe(77);
  vk::set_callback_handle(77);
  OSCOM.OSCR = vk::T_;  // no log copy while an alternate unit is set
  auto log = open_unit(86, "VOSKET.LOG");
  for (int mode : {vk::mode_console, vk::mode_log, vk::mode_window, vk::mode_window_p}) {
    MACOM.MOS = mode;
    // Starting from 5 rather than 0 lets the check below catch a reset of the line counter as well
    // as an increment.
    MACOM.ILINE = 5;
    // A new file per mode keeps the expected content at exactly one line.
    auto alt = open_unit(40, "alt" + std::to_string(mode) + ".out");
    IOCOM.LOUT = 40;
    vk::print_line(" TO THE ALTERNATE UNIT");
    EXPECT_EQ(unit_lines(40, alt), std::vector<std::string>{" TO THE ALTERNATE UNIT"}) << mode;
    EXPECT_EQ(MACOM.ILINE, 5) << mode;
    vk::rt::close(40);
  }
  // The double's handle was registered throughout, so an empty log means that the window modes
  // sent it nothing either.
  EXPECT_TRUE(fe.log.empty());
  EXPECT_TRUE(unit_lines(86, log).empty());
}

TEST_F(OutbufTest, WindowModesSendEveryLineToTheFrontEnd) {
  front_end fe(4242);
  vk::set_callback_handle(4242);
  auto screen = open_unit(6, "screen.out");
  for (int mode : {vk::mode_window, vk::mode_window_p}) {
    fe.log.clear();
    MACOM.MOS = mode;
    MACOM.ILINE = 0;
    outbuf_set(1, " PLAIN LINE   ");
    outbuf_set(2, "");
    outbuf_set(3, " C:\\/X and a\\b");  // backslash before a slash is doubled, others kept
    IOCOM.IVL = 3;
    vk::OUTBUF();
    ASSERT_EQ(fe.log.size(), 3u) << mode;
    // The number sent with a line is its trimmed length plus one: " PLAIN LINE" has 11 characters
    // and gives 12, an empty line gives 1. The third text grows from 14 to 15 characters by the
    // doubled backslash and gives 16.
    const std::vector<std::pair<std::string, int>> expected = {
        {" PLAIN LINE", 12}, {"", 1}, {" C:\\\\/X and a\\b", 16}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(fe.log[i].msg, 0x464);
      EXPECT_EQ(fe.log[i].text, expected[i].first);
      EXPECT_EQ(fe.log[i].a, expected[i].second);
    }
    EXPECT_EQ(MACOM.ILINE, 3);
  }
  EXPECT_TRUE(unit_lines(6, screen).empty());
}

TEST_F(OutbufTest, FlushSwitchEndsEveryFlushWithALineMessage) {
  front_end fe(4243);
  vk::set_callback_handle(4243);
  MACOM.MOS = vk::mode_window;
  OSCOM.OFLUSH = vk::T_;
  outbuf_set(1, " A");
  outbuf_set(2, " B");
  IOCOM.IVL = 2;
  vk::OUTBUF();
  // Two lines and one closing message. The closing message repeats the last line, " B".
  ASSERT_EQ(fe.log.size(), 3u);
  EXPECT_EQ(fe.log[2].msg, 0x496);
  EXPECT_EQ(fe.log[2].a, -1);  // no command line wanted
  EXPECT_EQ(fe.log[2].text.substr(0, 2), " B");
  // A queued command line is not taken by the flush.
  fe.lines.push_back("GENR X=1");
  vk::print_line(" D");
  EXPECT_EQ(fe.lines.size(), 1u);
  // Also in console mode (sent to whatever handles the handle).
  MACOM.MOS = vk::mode_console;
  auto screen = open_unit(6, "screen.out");
  fe.log.clear();
  vk::print_line(" C");
  ASSERT_EQ(fe.log.size(), 1u);
  EXPECT_EQ(fe.log[0].msg, 0x496);
  EXPECT_EQ(fe.log[0].a, -1);
  // In console mode the closing message carries 130 blanks, since the line itself goes to unit 6.
  EXPECT_EQ(fe.log[0].text, std::string(130, ' '));
  EXPECT_EQ(unit_lines(6, screen), std::vector<std::string>{" C"});
}

TEST_F(OutbufTest, PausesEveryTwentyLinesUnderPauseAndTerminal) {
  MACOM.MOS = vk::mode_console;
  auto screen = open_unit(6, "screen.out");
  OSCOM.OPAUSE = vk::T_;
  OSCOM.OTERM = vk::T_;
  vk::outbuf_writer out;
  for (int i = 1; i <= 45; ++i) out.add(" LINE " + std::to_string(i));
  // The writer is still alive when the file is read, so its remaining lines must be pushed out
  // here.
  out.flush();
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 47u);
  EXPECT_EQ(lines[20].find(" PAUSE"), 0u);
  EXPECT_EQ(lines[41].find(" PAUSE"), 0u);
  EXPECT_EQ(lines[46], " LINE 45");
  EXPECT_EQ(MACOM.ILINE, 5);
}

TEST_F(OutbufTest, LongListingLosesNothing) {
  MACOM.MOS = vk::mode_console;
  auto screen = open_unit(6, "screen.out");
  {
    // The inner block ends the writer's life before the file is read, so this test relies on its
    // destructor to deliver what is left, without an explicit flush.
    vk::outbuf_writer out;
    for (int i = 1; i <= 1000; ++i) out.add(" ROW " + std::to_string(i));
  }
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 1000u);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(lines[static_cast<std::size_t>(i)], " ROW " + std::to_string(i + 1));
}

}  // namespace
