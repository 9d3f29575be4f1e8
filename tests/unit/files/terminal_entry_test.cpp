// Lines typed at the terminal in whole windowed runs: READ takes its data
// through the front end's line requests after its prompt, and a keyboard
// file (FILE KEYBOARD) stands in for the typed lines until it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../output/windowed_run.hpp"
#include "engine/core/entry.hpp"
#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/runtime/units.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t handle = 6161;

class TerminalEntry : public vk_test::windowed_run {
 protected:
  TerminalEntry() : windowed_run(handle) {}
};

std::string strip(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The output lines the front end was sent, without their outer blanks.
std::vector<std::string> shown(const vk_test::front_end& fe) {
  std::vector<std::string> out;
  for (const std::string& t : fe.texts(0x464)) out.push_back(strip(t));
  return out;
}

bool has(const std::vector<std::string>& lines, const std::string& want) {
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

// The printed rows of PRINT X Y: the lines of numbers after the heading
// that names both, with single blanks between the numbers.
std::vector<std::string> print_rows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.size() > 1 && l.front() == 'X' && l.back() == 'Y';
  });
  if (it == lines.end()) return rows;
  for (++it;
       it != lines.end() && !it->empty() && std::isdigit(static_cast<unsigned char>((*it)[0]));
       ++it) {
    std::string r;
    std::istringstream in(*it);
    std::string w;
    while (in >> w) r += (r.empty() ? "" : " ") + w;
    rows.push_back(r);
  }
  return rows;
}

// READ from the terminal asks the front end for each data line after its
// prompt; the line tag is dropped and "$END" ends the data.
TEST_F(TerminalEntry, ReadTakesTypedLinesFromTheFrontEnd) {
  vk_test::front_end fe(handle);
  fe.lines = {"READ X Y", "1 2", "<00003>3 4", "5,6", "$END", "PRINT X Y"};
  run(fe);
  const std::vector<std::string> lines = shown(fe);
  ASSERT_TRUE(has(lines, "TYPE IN YOUR DATA FOR")) << ::testing::PrintToString(lines);
  // The prompt reached the front end before the first data line was asked.
  std::size_t prompt = 0, first_data = 0, requests = 0;
  for (std::size_t i = 0; i < fe.log.size(); ++i) {
    if (fe.log[i].msg == 0x464 && strip(fe.log[i].text) == "TYPE IN YOUR DATA FOR") prompt = i;
    if (fe.log[i].msg == 0x496 && fe.log[i].a != -1 && ++requests == 2) first_data = i;
  }
  EXPECT_GT(prompt, 0u);
  EXPECT_LT(prompt, first_data);
  const std::vector<std::string> rows = print_rows(lines);
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_NE(rows[0].find("1.000000 2.000000"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("3.000000 4.000000"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("5.000000 6.000000"), std::string::npos) << rows[2];
  // Every queued line was taken: none went to a console read.
  EXPECT_TRUE(fe.lines.empty());
}

// With SET NOTALK the windowed run still has no console: the data lines
// come from the front end all the same.
TEST_F(TerminalEntry, ReadWithoutTalkStillAsksTheFrontEnd) {
  vk_test::front_end fe(handle);
  fe.lines = {"SET NOTALK", "READ X Y", "1 2", "3 4", "$END", "PRINT X Y"};
  run(fe);
  const std::vector<std::string> lines = shown(fe);
  const std::vector<std::string> rows = print_rows(lines);
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_NE(rows[0].find("1.000000 2.000000"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("3.000000 4.000000"), std::string::npos) << rows[1];
}

// FILE KEYBOARD: the typed lines (commands and data) come from the file;
// when it ends, the front end is asked again. A file that does not exist
// becomes the input log until the answers file is named.
TEST_F(TerminalEntry, KeyboardFileAnswersUntilItEnds) {
  std::ofstream(dir_ / "answers.txt") << "READ X Y\n7 8\n9 10\n";
  vk_test::front_end fe(handle);
  fe.lines = {"FILE KEYBOARD missing.txt", "FILE KEYBOARD answers.txt", "11 12", "$END",
              "PRINT X Y"};
  run(fe);
  const std::vector<std::string> lines = shown(fe);
  EXPECT_TRUE(has(lines, "...WARNING..FILE DOES NOT EXIST:missing.txt"))
      << ::testing::PrintToString(lines);
  const std::vector<std::string> rows = print_rows(lines);
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_NE(rows[0].find("7.000000 8.000000"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("9.000000 10.00000"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("11.00000 12.00000"), std::string::npos) << rows[2];
  // The used-up answers file was released and is left as it was.
  EXPECT_EQ(vk::IOCOM.KEYIN, 0);
  EXPECT_EQ(vk::MACOM.INLOG, 0);
  std::ifstream in(dir_ / "answers.txt");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "READ X Y\n7 8\n9 10\n");
  std::ifstream log(dir_ / "missing.txt");
  std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged, "FILE KEYBOARD answers.txt \n");
}

// The input log in the window modes: each line of the front end as long as
// the line request said (up to its end mark, so trailing blanks are kept,
// the line tag too); "$END" ends the data and is not copied.
TEST_F(TerminalEntry, InputLogKeepsTheFrontEndsLines) {
  vk_test::front_end fe(handle);
  fe.lines = {"FILE KEYBOARD typed.log", "READ X", "<00003>5,  ", "6", "$END",
              "FILE CLOSE typed.log",    "PRINT X"};
  run(fe);
  std::ifstream in(dir_ / "typed.log");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "READ X \n<00003>5,   \n6 \nFILE CLOSE typed.log \n");
  const std::vector<std::string> lines = shown(fe);
  EXPECT_TRUE(has(lines, "...WARNING..FILE DOES NOT EXIST:typed.log"))
      << ::testing::PrintToString(lines);
}

}  // namespace
