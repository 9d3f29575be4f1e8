// Shell lines and the engine's own file, date and listing words.
#include "engine/output/syscmd.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/private_temp.hpp"
#include "front_end_double.hpp"
#include "output_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using SyscmdTest = vk_test::OutputTest;

// Command lines go through SYSCMD, and the tests look for the effect in unit 6, in the front end's
// log or on disk. Some words, such as COPY, DEL and DATE, are carried out by the engine itself,
// while unknown ones go to the shell. Tests with relative file names first move into the scratch
// folder, and the fixture moves back afterwards. The last test covers the private temporary folder
// and runs without the fixture.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SyscmdTest, ShellLineOutputAppearsInTheEngineOutput) {
  auto screen = open_unit(6, "screen.out");
  fs::current_path(dir_);
  const std::string long_word(200, 'w');
  vk::SYSCMD("echo hello; echo oops 1>&2; echo " + long_word + "; printf 'no newline'");
  std::vector<std::string> lines = unit_lines(6, screen);
  // Output and error text arrive in the order written, with a blank put before them. A line holds
  // 128 columns, so the word of 200 letters is split into 127 and 73. Text without a final line
  // end is delivered too.
  const std::vector<std::string> expected = {" hello", " oops", " " + long_word.substr(0, 127),
                                             " " + long_word.substr(127), " no newline"};
  EXPECT_EQ(lines, expected);
  // No scratch file is left in the working folder.
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_NE(e.path().filename(), "JUNK.TMP");
}

TEST_F(SyscmdTest, ShellOutputReachesTheFrontEndLineByLine) {
  vk_test::front_end fe(61);
  vk::set_callback_handle(61);
  vk::MACOM.MOS = vk::mode_window;
  vk::SYSCMD("i=1; while [ $i -le 500 ]; do echo line$i; i=$((i+1)); done");
  std::vector<std::string> shown = fe.texts(0x464);
  // Stop here on a wrong count, since front and back need a list that is not empty.
  ASSERT_EQ(shown.size(), 500u);
  EXPECT_EQ(shown.front(), " line1");
  EXPECT_EQ(shown.back(), " line500");
}

TEST_F(SyscmdTest, FileWordsWorkWithoutAShell) {
  auto screen = open_unit(6, "screen.out");
  fs::current_path(dir_);
  // PATH without a shell or tools: the engine's own words still work.
  const char* old_path = std::getenv("PATH");
  // Copy the value now, because setenv may invalidate the pointer that getenv returned.
  std::string saved = old_path != nullptr ? old_path : "";
  setenv("PATH", "/nonexistent", 1);
  fs::create_directory("sub");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // copied.
  std::ofstream("src.txt") << "data\n";
  vk::SYSCMD("COPY src.txt one.txt");
  // Lower case and repeated blanks are accepted as well.
  vk::SYSCMD("copy  src.txt two.txt");
  vk::SYSCMD("rename one.txt three.txt");
  std::ofstream("a.tmp") << "1";
  std::ofstream("b.tmp") << "2";
  vk::SYSCMD("DEL *.tmp");
  vk::SYSCMD("del two.txt");
  vk::SYSCMD("date anything after the word");
  vk::SYSCMD("Time");
  vk::SYSCMD("DIR");
  // Restore PATH before the checks: a failed ASSERT leaves the test at once and would pass the
  // broken PATH on to later tests.
  setenv("PATH", saved.c_str(), 1);

  EXPECT_EQ(slurp("three.txt"), "data\n");
  EXPECT_FALSE(fs::exists("one.txt"));
  EXPECT_FALSE(fs::exists("two.txt"));
  EXPECT_FALSE(fs::exists("a.tmp"));
  EXPECT_FALSE(fs::exists("b.tmp"));
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(" [A-Z][a-z]{2} [0-9]{2}/[0-9]{2}/[0-9]{4}")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(" [0-9]{2}:[0-9]{2}"))) << lines[1];
  // The heading shows the resolved path, which differs from dir_ when the temporary folder is
  // reached through a link.
  EXPECT_EQ(lines[2], " Directory of " + fs::canonical(dir_).string());
  std::string listing;
  // Directory order is not fixed, so the entries are joined and searched. The added line end makes
  // a match cover the end of the name.
  for (std::size_t i = 3; i < lines.size(); ++i) listing += lines[i] + "\n";
  EXPECT_NE(listing.find(" src.txt\n"), std::string::npos);
  EXPECT_NE(listing.find(" three.txt\n"), std::string::npos);
  EXPECT_NE(listing.find("         <DIR> sub\n"), std::string::npos);
}

TEST_F(SyscmdTest, BuiltInWordsMatchWholeWordsOnly) {
  auto screen = open_unit(6, "screen.out");
  fs::current_path(dir_);
  std::ofstream("keep.txt") << "x";
  // DELTREE is not DEL: it goes to the shell, which does not know it.
  vk::SYSCMD("DELTREE keep.txt");
  // Had the word been taken for DEL, the file would be gone.
  EXPECT_TRUE(fs::exists("keep.txt"));
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("not found"), std::string::npos) << lines[0];
  // DATEX is not DATE.
  vk::SYSCMD("DATEX");
  EXPECT_NE(unit_lines(6, screen).back().find("not found"), std::string::npos);
}

TEST_F(SyscmdTest, EditorStartsWithoutWaiting) {
  auto screen = open_unit(6, "screen.out");
  const char* old = std::getenv("EDITOR");
  std::string saved = old != nullptr ? old : "";
  // The editor waits for a gate that opens only after NOTEPAD has returned;
  // a NOTEPAD that waited would return only when the editor gave up, with
  // its marker written.
  const std::filesystem::path gate = dir_ / "gate", marker = dir_ / "edited";
  const std::filesystem::path editor = dir_ / "editor.sh";
  // The script gives up after 1200 waits of 0.1 seconds, about two minutes, so it cannot run on
  // for good if the gate never opens.
  std::ofstream(editor) << "i=0; while [ ! -e " << gate.string()
                        << " ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; touch "
                        << marker.string() << "\n";
  // Naming the shell lets the script run without execute permission.
  setenv("EDITOR", ("/bin/sh " + editor.string()).c_str(), 1);
  vk::SYSCMD("NOTEPAD 2");
  // The gate is still closed, so a missing marker shows that NOTEPAD came back while the editor
  // was waiting or not yet started.
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::ofstream(gate).put('\n');
  for (int i = 0; i < 1200 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(std::filesystem::exists(marker));
  // An unset EDITOR is not the same as an empty one, so the two cases are restored differently.
  if (old != nullptr)
    setenv("EDITOR", saved.c_str(), 1);
  else
    unsetenv("EDITOR");
  EXPECT_TRUE(unit_lines(6, screen).empty());
}

TEST_F(SyscmdTest, GnuplotLineRunsFromTheGnuplotFolder) {
  if (!fs::exists("/usr/bin/gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
  auto screen = open_unit(6, "screen.out");
  vk::set_text(vk::VTECOM.VGNU, "/usr/bin");
  vk::SYSCMD("gnuplot -e \"print 6*7\"");
  // gnuplot prints to standard error by default, so this also depends on error text being
  // collected.
  EXPECT_EQ(unit_lines(6, screen), std::vector<std::string>{" 42"});
}

TEST(PrivateTemp, OnePrivateFolderPerRun) {
  const std::string dir = vk::private_temp_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(vk::private_temp_dir(), dir);
  // The mask leaves out special bits such as set-group-ID; the rest must give access to the owner
  // alone.
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  // A file inside makes the removal below deal with a folder that is not empty.
  std::ofstream(vk::private_temp_file("VOSK_2")) << "scratch";
  EXPECT_TRUE(fs::exists(fs::path(dir) / "VOSK_2"));
  vk::remove_private_temp_dir();
  EXPECT_FALSE(fs::exists(dir));
  // After a removal the next call has to create a folder again and not hand back the old, deleted
  // one.
  const std::string next = vk::private_temp_dir();
  EXPECT_NE(next, "");
  EXPECT_TRUE(fs::is_directory(next));
  vk::remove_private_temp_dir();
}

}  // namespace
