// The text a script run hands the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/base/line_wrap.hpp"
#include "frontend/editor/script_run.hpp"

using namespace vk::fe;

namespace {

// Checks the text built from a range of editor lines: startup commands, the lines themselves with
// optional line tags, and closing commands. The tag string goes in with the wanted breakpoints and
// comes back without those that cannot hold, so tests compare it after the call. A table covers
// which lines can hold a breakpoint, and further tests cover how long lines are cut and continued.
// Most expectations are assembled from the shared folders and the two shared blocks below, so a
// change there reaches several tests.
const RunFolders kFolders{"/home/u/data/", "/home/u/procs/", ""};

// The startup block for a run without breakpoints. The first two folders of kFolders appear in it;
// the empty third one adds no line.
const std::string kStartup =
    "=DUMP WELCOME\r\n"
    "=FILE CD /home/u/data/\r\n"
    "=FILE PROCPATH /home/u/procs/\r\n"
    "=SET ECHO\r\n=SET NOBYVAR\r\n=SET BATCH\r\n"
    "=SET NOOUTPUT\r\n=SET OUTPUT\r\n";
// The leading line end is additional to the one that closes the last script line, so an empty line
// separates the two.
const std::string kClosing = "\r\n=SET NOOUTPUT\r\n=STOP RESET\r\n=SET OUTPUT\r\n";

TEST(RunFile, ScriptWithoutBreakpointsHasNoTagsAndTheClosingLines) {
  std::string tags;
  // The range counts from 0 and excludes its end, so 0 to 4 takes all four lines. Leading blanks
  // are removed, while the empty line is kept.
  auto p = PrepareScript({"  READ X Y", "1 2", "", "OLS Y X"}, 0, 4, true, tags, kFolders);
  EXPECT_FALSE(p.debug);
  EXPECT_EQ(p.text, kStartup + "READ X Y\r\n1 2\r\n\r\nOLS Y X\r\n" + kClosing);
}

TEST(RunFile, BreakpointsTagEveryCommandLineAndDropImpossibleOnes) {
  std::string tags = line_tag(2) + line_tag(4) + line_tag(5);
  auto p =
      PrepareScript({"READ X Y", "1 2", "3 4", "OLS Y X", "* note"}, 0, 5, true, tags, kFolders);
  EXPECT_TRUE(p.debug);
  EXPECT_EQ(p.removed_breakpoints, (std::vector<int>{2, 5}));
  EXPECT_EQ(tags, "<00004>");
  // The first 15 characters are "=DUMP WELCOME" and its line end; the debug command has to come
  // directly after them.
  const std::string startup_debug = "=DUMP WELCOME\r\n=SET DEBUG\r\n" + kStartup.substr(15);
  // One remaining breakpoint is enough to tag the other lines too, data included, but the comment
  // line stays untagged.
  EXPECT_EQ(p.text,
            startup_debug +
                "<00001>READ X Y\r\n<00002>1 2\r\n<00003>3 4\r\n<00004>OLS Y X\r\n* note\r\n" +
                kClosing);
}

struct BreakpointCase {
  const char* name;
  std::vector<std::string> lines;
  int line;  // 0-based
  bool can;
};

// Lines after an inline READ count as data until one looks like a command or is a comment. The
// test for a command is loose: a first word that ends some command word is enough, so "A B" and "s
// 2" can hold a breakpoint while "J K" cannot. A trailing ampersand blocks the next line even when
// it stands in a comment.
const BreakpointCase kBreakpointCases[] = {
    {"command line", {"OLS Y X"}, 0, true},
    {"blank line", {"OLS Y X", "   "}, 1, false},
    {"comment line", {"* remark"}, 0, false},
    {"after a continued line", {"OLS Y &", "X"}, 1, false},
    {"after & inside a comment", {"* a & b", "OLS Y X"}, 1, false},
    {"starts with a digit", {"12 OLS"}, 0, false},
    {"starts with a sign", {"-1"}, 0, false},
    {"starts with a point", {".5"}, 0, false},
    {"starts with a quote", {"\"x\""}, 0, false},
    {"inline READ data", {"READ X Y", "J K"}, 1, false},
    {"data word that ends a command word", {"READ X Y", "A B"}, 1, true},
    {"READ line itself", {"READ X Y"}, 0, true},
    {"command after READ data", {"READ X Y", "1 2", "OLS Y X"}, 2, true},
    {"word ending a command word ends READ data", {"READ X Y", "s 2"}, 1, true},
    {"comment ends READ data", {"READ X Y", "* end", "Q 3"}, 2, true},
    {"command after a READ from a file",
     {"READ(data.txt) / NAMES", "STATS Y X", "OLSQ Y X"},
     2,
     true},
    {"SMPL after READ", {"READ X Y", "1 2", "SMPL 1 1"}, 2, true},
    {"abbreviated command after READ", {"READ X Y", "1 2", "NONP Y X"}, 2, true},
};

class Breakpoints : public ::testing::TestWithParam<BreakpointCase> {};

TEST_P(Breakpoints, CanHold) {
  const auto& c = GetParam();
  EXPECT_EQ(can_hold_breakpoint(c.lines, c.line), c.can) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Breakpoints, ::testing::ValuesIn(kBreakpointCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "blank
                           // line" becomes "blank_line". The cast is needed because isalnum is
                           // undefined for negative char values.
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(RunFile, BreakpointsAfterAReadFromAFileStay) {
  // The example script's lines: a READ from a file, then commands the engine
  // knows only by their catalogue words.
  const std::vector<std::string> lines = {"* Longley's employment data",
                                          "READ(longley.txt) / NAMES",
                                          "STATS EMPLOY GNP UNEMPLOY",
                                          "OLSQ EMPLOY PRICEDEF GNP UNEMPLOY / ANOVA RSTAT",
                                          "* Is the price deflator needed?",
                                          "TEST PRICEDEF=0",
                                          "STOP"};
  // READ names a file here, so the lines below it are commands and not data; STATS, OLSQ and TEST
  // must all keep their tags.
  std::string tags = line_tag(3) + line_tag(4) + line_tag(6);
  auto p = PrepareScript(lines, 0, 7, true, tags, kFolders);
  EXPECT_TRUE(p.removed_breakpoints.empty());
  EXPECT_EQ(tags, line_tag(3) + line_tag(4) + line_tag(6));
  EXPECT_NE(p.text.find("<00004>OLSQ EMPLOY"), std::string::npos);
}

TEST(RunFile, LongLinesAreContinuedWithAmpersand) {
  std::string tags = line_tag(1);
  const std::string solid(400, 'A');
  auto p = PrepareScript({solid}, 0, 1, false, tags, kFolders);
  // 400 characters are cut into 150, 150 and 100. The tag stands before the first piece only,
  // since the pieces form one command, and the last piece has no ampersand.
  const std::string expected_body = "<00001>" + std::string(150, 'A') + "&\r\n" +
                                    std::string(150, 'A') + "&\r\n" + std::string(100, 'A') +
                                    "\r\n";
  EXPECT_EQ(p.text.substr(p.text.find("<00001>"), expected_body.size()), expected_body);

  std::string none;
  // Exactly 150 characters still fit, so the limit itself must not cause a cut.
  auto whole = PrepareScript({std::string(150, 'B')}, 0, 1, false, none, kFolders);
  EXPECT_NE(whole.text.find(std::string(150, 'B') + "\r\n"), std::string::npos);
  EXPECT_EQ(whole.text.find('&'), std::string::npos);
}

// The blank at a cut stays with the piece before it, so joining the pieces gives the text back. At
// width 8, "OLS Y X1 X2" is cut after "OLS Y ", as the next blank would be the ninth character.
// Text with no usable blank is cut hard at the width.
TEST(LineWrap, CutsOnlyAtBlanksOutsideQuotes) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> pieces;
  } cases[] = {
      {"OLS Y X1 X2", 11, {"OLS Y X1 X2"}},
      {"OLS Y X1 X2", 8, {"OLS Y ", "X1 X2"}},
      {"TITLE \"A B C\" D", 10, {"TITLE ", "\"A B C\" D"}},
      {"ABCDEFGHIJ", 4, {"ABCD", "EFGH", "IJ"}},
      {"PRINT \"A B\" C D", 13, {"PRINT \"A B\" ", "C D"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_long_line(c.text, c.width), c.pieces) << c.text;
}

TEST(RunFile, LongFolderIsWrappedAtSeventyCharacters) {
  // 92 characters with the slashes, so after the cut behind "=FILE CD " the folder itself splits
  // into 70 and 22.
  const std::string folder = "/" + std::string(90, 'd') + "/";
  bool debug = false;
  auto text = WriteStartupCommands({folder, "/p/", ""}, "", debug);
  // The cut falls on the blank after the word; the folder itself has none.
  EXPECT_NE(
      text.find("=FILE CD &\r\n" + folder.substr(0, 70) + "&\r\n" + folder.substr(70) + "\r\n"),
      std::string::npos);
}

TEST(RunFile, StepRangeWithoutStartupAndWithoutClosing) {
  std::string tags;
  // The range ends before the last line, so no closing commands follow; the next call reaches the
  // end of the script and gets them.
  auto p = PrepareScript({"OLS Y X", "STAT Y", "PRINT Y"}, 1, 2, false, tags, kFolders);
  EXPECT_EQ(p.text, "STAT Y\r\n");
  auto last = PrepareScript({"OLS Y X", "STAT Y", "PRINT Y"}, 2, 3, false, tags, kFolders);
  EXPECT_EQ(last.text, "PRINT Y\r\n" + kClosing);
}

}  // namespace
