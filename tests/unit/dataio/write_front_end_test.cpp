// WRITE in a windowed run: the front end hears of each file written, by the
// file's full path, and the file holds the values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../output/windowed_run.hpp"
#include "engine/output/callbacks.hpp"

namespace {

constexpr std::int32_t handle = 6363;

class WriteFrontEnd : public vk_test::windowed_run {
 protected:
  WriteFrontEnd() : windowed_run(handle) {}
};

TEST_F(WriteFrontEnd, FileWrittenIsAnnouncedByItsFullPath) {
  vk_test::front_end fe(handle);
  fe.lines = {"SAMPLE 1 3", "READ X", "1.5", "2.5", "3.5", "WRITE(out.txt) X / FORMAT=FREE"};
  run(fe);
  const std::string want = "FILE_WRITE=" + (std::filesystem::canonical(dir_) / "out.txt").string();
  int announced = 0;
  for (const auto& r : fe.log)
    if (r.msg == vk::WM_ENGINE_PUTMSG && r.text.compare(0, 11, "FILE_WRITE=") == 0) {
      ++announced;
      EXPECT_EQ(r.text.substr(0, r.text.find_last_not_of(std::string(" \0", 2)) + 1), want);
    }
  std::string shown;
  for (const auto& t : fe.texts(0x464)) shown += t + "|\n";
  EXPECT_EQ(announced, 1) << shown;
  std::ifstream in(dir_ / "out.txt");
  std::stringstream got;
  got << in.rdbuf();
  double a = 0, b = 0, c = 0;
  std::istringstream values(got.str());
  std::string name;
  values >> name;  // the names line
  ASSERT_TRUE(values >> a >> b >> c) << got.str();
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2.5);
  EXPECT_EQ(c, 3.5);
}

}  // namespace
