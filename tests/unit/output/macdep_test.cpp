// MACDEP operations: front-end exchanges, stored values, folders, files,
// user commands and breakpoints.
#include "engine/output/macdep.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/runtime/units.hpp"
#include "front_end_double.hpp"
#include "output_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using vk::MACOM;
using vk_test::front_end;
using MacdepTest = vk_test::OutputTest;

// Brings a text to exactly n characters, cutting longer ones. Comparing with a padded text
// therefore also checks that the rest of the buffer is blank.
std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string trim(const std::string& s) { return std::string(vk::trimmed(s)); }

// The hook is a plain function without arguments, so its calls are counted in a variable outside
// it, which the test sets to zero first.
int reset_calls = 0;
void count_reset() { ++reset_calls; }

TEST_F(MacdepTest, WindowLineRequestWaitsForALineAndCutsAtTheCarriageReturn) {
  // The double is registered for handle 31 while fe lives; set_callback_handle has to name the
  // same number for the engine's messages to reach it.
  front_end fe(31);
  vk::set_callback_handle(31);
  MACOM.MOS = vk::mode_window_p;
  fe.empty_replies = 2;  // nothing queued for the first two requests
  fe.lines.push_back("SHOW");
  std::string text = padded("old", 130);
  std::int32_t code = 12;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, 5);
  // The double replies with SHOW, CR, LF and two blanks, then NULs; everything from the CR on must
  // have become blanks. Two empty replies and the one with the line make the three requests.
  EXPECT_EQ(text, padded("SHOW", 130));
  EXPECT_EQ(fe.texts(0x496).size(), 3u);

  // Run mode 29 reads nothing.
  MACOM.MOS = vk::mode_log;
  text = padded("x", 40);
  code = 12;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, padded("", 40));
}

TEST_F(MacdepTest, StopPollResetsTheRunAfterStopReset) {
  front_end fe(32);
  vk::set_callback_handle(32);
  vk::set_reset_routine(count_reset);
  reset_calls = 0;
  MACOM.MOS = vk::mode_window;
  // These settings start out different from what a reset leaves, so the checks after the second
  // call show that it changed them.
  vk::OSCOM.OTALK = vk::F_;
  vk::OSCOM.OBAT = vk::T_;
  vk::IOCOM.IN = 80;
  std::string text = padded("", 10);
  std::int32_t code = 15;
  vk::MACDEP(code, text);  // no stop asked: nothing changes
  EXPECT_EQ(code, 15);
  EXPECT_EQ(reset_calls, 0);
  fe.stop_requested = true;
  // code still holds 15 from the first poll. The double answers STOP RESET once and clears its
  // flag; MACDEP turns that into 151, blanks the text and runs the reset routine.
  vk::MACDEP(code, text);
  EXPECT_EQ(code, 151);
  EXPECT_EQ(text, padded("", 10));
  EXPECT_EQ(reset_calls, 1);
  EXPECT_EQ(vk::IOCOM.IN, vk::IOCOM.L55);
  EXPECT_TRUE(vk::on(vk::OSCOM.OTALK));
  EXPECT_FALSE(vk::on(vk::OSCOM.OBAT));
  vk::set_reset_routine(nullptr);
}

TEST_F(MacdepTest, NamedMessagesAndQueriesReachTheFrontEndOnlyInWindowModes) {
  front_end fe(33);
  vk::set_callback_handle(33);
  struct row {
    std::int32_t code;
    std::string text;
    std::int32_t msg;
    std::string sent;  // first characters of what arrives
  };
  // Operation 17 puts the 15 characters SM_VOSKETTITLE= in front, so 115 of the 200 letters fit
  // into the 130 of the message.
  const std::string long_title(200, 'T');
  // A plain named message arrives whole: a path deep in a folder tree, and a
  // blank-padded 255-character text, lose nothing past the 130th character.
  const std::string deep_path = "/home/user" + std::string(230, 'd') + "/C000.GNU";
  // The deep path has 249 characters, 259 with FILE_PLOT= in front. The padded SET_PAR text loses
  // its trailing blanks on the way: 255 characters go in and 16 arrive.
  const std::vector<row> rows = {
      {23, "FILE_WRITE=data.txt", 0x568, "FILE_WRITE=data.txt"},
      {23, "FILE_PLOT=" + deep_path, 0x568, "FILE_PLOT=" + deep_path},
      {23, padded("SET_PAR=    4000", 255), 0x568, "SET_PAR=    4000"},
      {17, long_title, 0x568, "SM_VOSKETTITLE=" + long_title.substr(0, 115)},
      {16, "note", 0x568, "SM_PUTINFO_1=note"},
      {19, "note2", 0x568, "SM_PUTINFO_2=note2"},
      {33, "NAME1", 0x568, "SM_PUTACTIVE=NAME1"},
      {1, "BUSY", 0x4FF, "BUSY"},
      {18, "IDLE", 0x4FF, "IDLE"},
  };
  for (int mode : {vk::mode_console, vk::mode_window}) {
    MACOM.MOS = mode;
    for (const row& r : rows) {
      fe.log.clear();
      std::string text = r.text;
      std::int32_t code = r.code;
      vk::MACDEP(code, text);
      EXPECT_EQ(code, r.code);
      if (mode == vk::mode_console) {
        EXPECT_TRUE(fe.log.empty()) << r.code;
        continue;
      }
      ASSERT_EQ(fe.log.size(), 1u) << r.code;
      EXPECT_EQ(fe.log[0].msg, r.msg);
      // Plain named messages arrive up to their NUL, the others fill 130.
      EXPECT_EQ(fe.log[0].text, r.code == 23 ? r.sent : padded(r.sent, 130)) << r.code;
    }
  }
  // The window-state query comes back with the front end's answer.
  std::string query = padded("GET_WINSTATE=", 130);
  // The loop ended in window mode, which this query needs in order to reach the double.
  std::int32_t code = 24;
  vk::MACDEP(code, query);
  EXPECT_EQ(trim(query), "Multiple");
}

TEST_F(MacdepTest, StoredValuesRoundTripThroughTheKeyStore) {
  // Operation 21 takes name?value and returns in code the position, counted from 1, of the first
  // character after the question mark: 5 in ABC?1. Operation 20 takes the name alone and puts the
  // value in its place.
  std::string text = padded("ABC?1", 40);
  std::int32_t code = 21;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, 5);
  text = padded("ABC", 40);
  code = 20;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, padded("1", 40));

  // A START value of the user root, written and read back.
  text = padded("SOFTWARE\\QUOR\\VOSKET110\\START\\IPAR?4000", 80);
  code = 21;
  vk::MACDEP(code, text);
  // The question mark is character 35 of the text, so the value starts at 36.
  EXPECT_EQ(code, 36);
  // The last part of the name picks the root: under the same START key, IPAR belongs to the user
  // and VSYS to the machine.
  EXPECT_EQ(vk::registry_root_for("SOFTWARE\\QUOR\\VOSKET110\\START\\IPAR"),
            VOSK_ROOT_CURRENT_USER);
  EXPECT_EQ(vk::registry_root_for("SOFTWARE\\QUOR\\VOSKET110\\START\\VSYS"),
            VOSK_ROOT_LOCAL_MACHINE);
  text = padded("SOFTWARE\\QUOR\\VOSKET110\\START\\IPAR", 80);
  code = 20;
  vk::MACDEP(code, text);
  EXPECT_EQ(trim(text), "4000");

  // Operation 28 removes the stored settings; a missing value reads blank.
  code = 28;
  vk::MACDEP(code, text);
  text = padded("SOFTWARE\\QUOR\\VOSKET110\\START\\IPAR", 80);
  code = 20;
  vk::MACDEP(code, text);
  EXPECT_NE(code, 0);
  EXPECT_EQ(text, padded("", 80));
}

TEST_F(MacdepTest, PassPhrasePieceIsAStableStoredSetting) {
  std::string first = padded("", 20);
  std::int32_t code = 35;
  vk::MACDEP(code, first);
  EXPECT_EQ(trim(first).size(), 16u);
  EXPECT_EQ(first.substr(16), "    ");
  // A fresh blank buffer, so that equality means the stored piece was delivered again and not left
  // over from the first call.
  std::string second = padded("", 20);
  vk::MACDEP(code, second);
  EXPECT_EQ(first, second);
  // The value lives in the user's private store, not in the code.
  std::ifstream in(dir_ / "config" / "vosket" / "user.ini");
  std::string store((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(store.find(trim(first)), std::string::npos);
}

TEST_F(MacdepTest, FolderOperationsPrintTheWorkingDirectory) {
  auto screen = open_unit(6, "screen.out");
  // A working directory of exactly 100 characters.
  std::string base = fs::canonical(dir_).string();
  // The name is sized to bring the path to 100: with a base of 30 characters, 30 + 1 for the slash
  // + 69. The base has to be shorter than 99 characters, as the subtraction is unsigned.
  fs::path deep = base + "/" + std::string(100 - base.size() - 1, 'd');
  fs::create_directory(deep);
  ASSERT_EQ(deep.string().size(), 100u);
  std::string text = padded(deep.string(), 255);
  std::int32_t code = 9;
  vk::MACDEP(code, text);
  EXPECT_EQ(trim(text), deep.string());
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 2u);
  // The heading takes 40 characters and 85 of the path follow; the other 15 go to a second line
  // after one blank.
  EXPECT_EQ(lines[0], " ...NOTE..CURRENT WORKING DIRECTORY IS: " + deep.string().substr(0, 85));
  EXPECT_EQ(lines[1], " " + deep.string().substr(85));

  // A folder that does not exist: the error, the name, then the directory.
  text = padded(base + "/missing", 255);
  code = 9;
  vk::MACDEP(code, text);
  lines = unit_lines(6, screen);
  // unit_lines returns everything written so far: the two lines from before, the error, the name,
  // and again two for the directory, which is still the deep one.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], " ...ERROR..DIRECTORY BELOW DOES NOT EXIST:");
  EXPECT_EQ(lines[3], " " + base + "/missing");

  // PLOTGNU returns the directory without printing.
  text = padded("PLOTGNU", 255);
  code = 10;
  vk::MACDEP(code, text);
  EXPECT_EQ(trim(text), deep.string());
  EXPECT_EQ(unit_lines(6, screen).size(), 6u);
}

TEST_F(MacdepTest, SmallOperations) {
  auto screen = open_unit(6, "screen.out");
  std::string text = padded("no backslash here", 30);
  std::int32_t code = 26;
  vk::MACDEP(code, text);
  EXPECT_EQ(text, padded("no backslash here", 30));
  text = padded("C:\\DATA\\X.TXT", 30);
  vk::MACDEP(code, text);
  EXPECT_EQ(text, padded("C:/DATA/X.TXT", 30));

  fs::path file = dir_ / "present.txt";
  std::ofstream(file) << "x";
  for (const auto& [path, expected] : std::vector<std::pair<std::string, int>>{
           {file.string(), 11}, {(dir_ / "absent.txt").string(), -11}}) {
    text = padded(path, 255);
    // Set for each path because the answer comes back in code: 11 for a file that exists, -11 for
    // one that does not.
    code = 11;
    vk::MACDEP(code, text);
    EXPECT_EQ(code, expected) << path;
  }

  setenv("VK_MACDEP_VALUE", "forty two", 1);
  text = padded("VK_MACDEP_VALUE", 255);
  code = 32;
  vk::MACDEP(code, text);
  EXPECT_EQ(trim(text), "forty two");

  text = padded("", 10);
  code = 25;
  vk::MACDEP(code, text);
  EXPECT_TRUE(std::regex_match(text, std::regex(" 0\\.[0-9]{7}"))) << text;
  code = 34;
  vk::MACDEP(code, text);
  EXPECT_TRUE(std::regex_match(text, std::regex("1[0-9]{7}  "))) << text;

  // Codes outside the table: the error line, code -1.
  for (std::int32_t bad : {0, 22, 38}) {
    text = padded("kept", 10);
    code = bad;
    vk::MACDEP(code, text);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(text, padded("kept", 10));
  }
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_EQ(l, " ...ERROR.ILLEGAL IND IN MACDEP");
}

int conversions = 0;
void count_conversion() { ++conversions; }

TEST_F(MacdepTest, BinaryConversionRunsTheConverterOrSaysItIsMissing) {
  auto screen = open_unit(6, "screen.out");
  vk::INPCOM.IKOD = 63;
  std::string text = padded("DATA.BIN", 30);
  std::int32_t code = 3;
  vk::set_binary_conversion_routine(nullptr);
  vk::MACDEP(code, text);
  EXPECT_TRUE(vk::on(vk::OCOM.ODONT));
  // The error number is the command code times 1000 plus 999: 63 * 1000 + 999.
  EXPECT_EQ(vk::TEMCOM.at(vk::res_err), 63999);
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " ...ERROR..BINARY FILE CONVERSION IS NOT AVAILABLE IN THIS BUILD");

  vk::OCOM.ODONT = vk::F_;
  vk::set_binary_conversion_routine(&count_conversion);
  code = 3;
  vk::MACDEP(code, text);
  vk::set_binary_conversion_routine(nullptr);
  EXPECT_EQ(conversions, 1);
  EXPECT_FALSE(vk::on(vk::OCOM.ODONT));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(unit_lines(6, screen).size(), 1u);
}

TEST_F(MacdepTest, CloseAndDeleteByNameAndByUnit) {
  fs::path a = open_unit(41, "a.dat");
  vk::rt::write_record(41, "x");
  std::string text = padded(a.string(), 255);
  std::int32_t code = 30;
  vk::MACDEP(code, text);
  // -1 comes back in every case of this test, so the file's existence and the unit's state have to
  // tell what happened.
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(vk::rt::is_open(41));

  fs::path b = open_unit(42, "b.dat");
  text = padded("42", 10);
  code = 31;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(fs::exists(b));
  // A unit that is not open: -1, nothing else happens.
  code = 31;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, -1);
  // An existing file on no unit is left alone.
  fs::path c = dir_ / "c.dat";
  std::ofstream(c) << "keep";
  text = padded(c.string(), 255);
  code = 30;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(fs::exists(c));
}

TEST_F(MacdepTest, UserCommandLookupTakesTheLastFileThatDefinesTheWord) {
  // The user-command files live beside the engine library (here: this program).
  fs::path folder = fs::path(vk::engine_module_folder());
  ASSERT_EQ(folder, fs::read_symlink("/proc/self/exe").parent_path());
  fs::path f1 = folder / "VOSKET1.SUM";
  fs::path f2 = folder / "VOSKET2.SUM";
  // The test creates both files and removes them again, so it stops here rather than overwrite and
  // delete ones that were already there.
  ASSERT_FALSE(fs::exists(f1));
  ASSERT_FALSE(fs::exists(f2));
  // The word is in lower case here and looked up in upper case. A VOSKETn slot maps to code 111 +
  // n, so vosket1 gives 112 and VOSKET3 in the second file 114.
  std::ofstream(f1) << "* comment\nmycmd vosket1 menu newv\nother VOSKET2\n";
  std::ofstream(f2)
      << "FORMAT1 skipped\nbadline without slot\nMYCMD VOSKET3 TITLE DIRECT VARS ONLYN\n";
  auto screen = open_unit(6, "screen.out");
  std::string text = padded("MYCMD", 8);
  std::int32_t code = 29;
  vk::MACDEP(code, text);
  std::vector<std::string> lines = unit_lines(6, screen);
  // Removed before the first check that can end the test after the lookup, so that a failure
  // leaves no files behind for the next run.
  fs::remove(f1);
  fs::remove(f2);
  EXPECT_EQ(code, 114);
  EXPECT_EQ(vk::INPCOM.IKOD, 114);
  const vk::user_command_flags& u = vk::user_command(114);
  EXPECT_EQ(std::string(u.word, 8), "MYCMD   ");
  EXPECT_EQ(u.kind, 2);
  EXPECT_EQ(u.style, 3);
  EXPECT_EQ(u.vars, 2);
  EXPECT_EQ(u.onlyn, 1);
  EXPECT_EQ(vk::user_command(112).kind, 1);  // the first file's match stays in its own slot
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " ...ERROR..BAD VOSKET2.SUM FILE");
  // No file defines the word.
  text = padded("NOSUCH", 8);
  code = 29;
  vk::MACDEP(code, text);
  EXPECT_EQ(code, 0);
}

TEST_F(MacdepTest, BreakpointWaitsUntilTheFrontEndContinues) {
  front_end fe(34);
  vk::set_callback_handle(34);
  MACOM.MOS = vk::mode_window;
  fe.breakpoint_tag = "<00012>";
  // MACDEP asks again as long as the answer is 0, so these give three messages; with the queue
  // used up the double answers 1, which also ends a wait.
  fe.continue_answers = {0, 0, 1};
  std::string text = padded("<00012>GENR X=1", 40);
  std::int32_t code = 36;
  vk::MACDEP(code, text);
  EXPECT_EQ(text, padded("GENR X=1", 40));
  EXPECT_EQ(fe.texts(0x5C2), std::vector<std::string>{"<00012>"});
  std::vector<std::string> cont = fe.texts(0x5C6);
  ASSERT_EQ(cont.size(), 3u);
  // The double records the tag message up to its NUL but this one at the full 130 characters, so
  // only the seven of the tag are compared.
  EXPECT_EQ(cont[0].substr(0, 7), "<00012>");
  // A line without a breakpoint is only tagged.
  fe.log.clear();
  text = padded("<00013>PRINT X", 40);
  vk::MACDEP(code, text);
  // This tag is not breakpoint_tag, so the double answers 0 and MACDEP goes on without waiting.
  EXPECT_EQ(fe.texts(0x5C2).size(), 1u);
  EXPECT_TRUE(fe.texts(0x5C6).empty());
  // An untagged line sends nothing.
  fe.log.clear();
  text = padded("PRINT X", 40);
  vk::MACDEP(code, text);
  EXPECT_TRUE(fe.log.empty());
}

}  // namespace
