// The script debugger through a registered callback handler playing the
// front end: line tags, breakpoints, variable requests and Stop.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "../interp/interp_fixture.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/session/variables.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk {
namespace {

constexpr std::int32_t handle = 4711;

// Breakpoints are whole seven-character tags, brackets included, such as "<00003>". The test fills
// the first three members before calling DEBUGIT; the handler fills the others for the checks
// afterwards.
struct front_end {
  std::set<std::string> breakpoints;
  std::deque<std::string> requests;  // answered to 0x5C6 in turn, then "continue"
  bool stop = false;                 // answer the first stop poll with STOP RESET
  std::vector<std::string> tags;
  std::vector<std::string> data;
  int polls = 0;
};

// Answers go back in place, through b and text; a is only read here.
void handler(void* context, std::int32_t, std::int32_t msg, std::int32_t* a, std::int32_t* b,
             char* text) {
  auto& fe = *static_cast<front_end*>(context);
  switch (msg) {
    case WM_ENGINE_LINETAG:
      // The length 8 counts the seven characters of the tag and the closing NUL checked next.
      EXPECT_EQ(*a, 8);
      EXPECT_EQ(text[7], '\0');
      fe.tags.emplace_back(text, 7);
      *b = fe.breakpoints.count(fe.tags.back()) ? 1 : 0;
      break;
    case WM_ENGINE_STOPPOLL:
      ++fe.polls;
      // Ten characters without a NUL; when stop is false the text is left untouched, which means
      // no Stop.
      if (fe.stop) std::memcpy(text, "STOP RESET", 10);
      break;
    case WM_ENGINE_NEXTNAME:
      if (fe.requests.empty()) {
        *b = 1;
      } else {
        std::string r = fe.requests.front();
        fe.requests.pop_front();
        // Names travel blank-padded to 24 characters with *b = 0, so an empty request arrives as
        // 24 blanks and is not the same as *b = 1, which lets the run continue.
        r.resize(24, ' ');
        std::memcpy(text, r.data(), 24);
        *b = 0;
      }
      break;
    case WM_ENGINE_PUTDATA: {
      EXPECT_EQ(text[23], '\0');
      std::string t(text, 23);
      // A value of blanks only becomes empty: the first erase clears it, and npos + 1 is 0 in the
      // second.
      t.erase(0, t.find_first_not_of(' '));
      t.erase(t.find_last_not_of(' ') + 1);
      fe.data.push_back(t);
      break;
    }
    default:
      break;
  }
}

// Each test gets its own fixture, so fe starts empty, while the engine's state is global and has
// to be set and put back.
class Debugger : public ::testing::Test {
 protected:
  front_end fe;
  void SetUp() override {
    test::fresh_run();
    MACOM.MOS = mode_window_p;
    OSCOM.ODEB = T_;
    set_callback_handle(handle);
    VoskRegisterHandler(handle, handler, &fe);
  }
  void TearDown() override {
    // The handler holds a pointer to fe, so it must be unregistered before the fixture goes away.
    VoskUnregisterHandler(handle);
    MACOM.MOS = mode_console;
    OSCOM.ODEB = F_;
  }
  // The blank fill removes the rest of a longer earlier line; the line may have at most 2048
  // characters.
  static void put_line(const std::string& line) {
    std::memset(VCOM.line, ' ', 2048);
    std::memcpy(VCOM.line, line.data(), line.size());
    INPCOM.LENGTH = static_cast<std::int32_t>(line.size());
  }
  static std::string line() {
    std::string l(VCOM.line, 2048);
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  }
};

TEST_F(Debugger, TagIsStrippedAndReported) {
  put_line("<00012>GENR X=1");
  DEBUGIT();
  EXPECT_EQ(line(), "GENR X=1");
  // 15 characters came in and the tag took 7.
  EXPECT_EQ(INPCOM.LENGTH, 8);
  ASSERT_EQ(fe.tags.size(), 1u);
  EXPECT_EQ(fe.tags[0], "<00012>");
  EXPECT_EQ(text_of(VLCOM.VTAIL[3]), std::string_view("<00012> ", 8));
  EXPECT_EQ(fe.polls, 0);  // not a breakpoint: no hold
}

TEST_F(Debugger, LinesLeftAlone) {
  struct row {
    const char* line;
    int mode;
    bool debug;
    const char* after;
    std::size_t tags;
  };
  // In the second row the first '<' is at index 1 and index 7 holds '0', not '>', so the real tag
  // further on is not looked for.
  const row rows[] = {
      {"<00012>", mode_window_p, true, "", 1},  // a tag that is the whole line
      {"X<12 <00012>GENR", mode_window_p, true, "X<12 <00012>GENR", 0},  // only the first '<'
      {"<00012>GENR X=1", mode_window_p, false, "<00012>GENR X=1", 0},   // SET DEBUG off
      {"<00012>GENR X=1", mode_console, true, "<00012>GENR X=1", 0},     // console mode
      {"<00012GENR X=1", mode_window, true, "<00012GENR X=1", 0},        // no '>' at k + 6
  };
  for (const row& r : rows) {
    fe.tags.clear();
    MACOM.MOS = r.mode;
    OSCOM.ODEB = lg(r.debug);
    put_line(r.line);
    DEBUGIT();
    EXPECT_EQ(line(), r.after) << r.line;
    EXPECT_EQ(fe.tags.size(), r.tags) << r.line;
  }
}

TEST_F(Debugger, HeldRunAnswersVariableRequests) {
  std::int32_t ref = 0;
  NEWVAR("X", 1, vt_data, 4, 1, ref);
  ASSERT_GT(ref, 0);
  // Element i lies at KADD(ref) + 3 + i, so X holds 0.5, 1, 1.5 and 2.
  for (int i = 1; i <= 4; ++i) WK(KADD(ref) + 3 + i) = VK_R(0.5) * i;
  TEMCOM.at(res_err) = 2001;
  fe.breakpoints = {"<00003>"};
  fe.requests = {"X(3)", "X", "NOPE", "X(9)", "$TEMVAR", ""};
  put_line("<00003>GENR Y=X");
  DEBUGIT();
  EXPECT_EQ(line(), "GENR Y=X");  // continue: the stripped line runs
  std::vector<std::string> expected = {"3",
                                       "1.50000000000",  // X(3): count, element 3
                                       "4",
                                       "0.500000000000",
                                       "1.00000000000",
                                       "1.50000000000",
                                       "2.00000000000",  // X: all four
                                       "missing",
                                       "9",
                                       "ERROR"};  // unknown name; X(9) past the end
  // Checked before the indexing below, which would otherwise read past the end. $TEMVAR accounts
  // for 81 entries: the count 80, then 80 values.
  ASSERT_GE(fe.data.size(), expected.size() + 81);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(fe.data[i], expected[i]) << i;
  EXPECT_EQ(fe.data[expected.size()], "80");
  // The count sits at expected.size(), so value number res_err is that many places after it.
  EXPECT_EQ(fe.data[expected.size() + res_err], "2001.00000000");
  // The exact size shows that the blank request sent nothing.
  EXPECT_EQ(fe.data.size(), expected.size() + 81);
  EXPECT_EQ(fe.polls, 7);  // one stop poll before every request and the continue
}

TEST_F(Debugger, StopDuringTheHoldResetsTheRun) {
  fe.breakpoints = {"<00001>"};
  fe.stop = true;
  // These three start at values that differ from what the reset leaves, so the checks below can't
  // pass by themselves.
  OSCOM.OTALK = F_;
  OSCOM.OBAT = T_;
  IOCOM.IN = 82;
  put_line("<00001>GENR X=1");
  DEBUGIT();
  EXPECT_EQ(line(), "<00001>GENR X=1");  // handed back as it came in
  EXPECT_TRUE(on(OSCOM.OTALK));
  EXPECT_FALSE(on(OSCOM.OBAT));
  EXPECT_EQ(IOCOM.IN, IOCOM.L55);
  EXPECT_EQ(IOCOM.L5, IOCOM.L55);
  EXPECT_TRUE(fe.data.empty());
}

}  // namespace
}  // namespace vk
