// DUMP TIMC: the timer words, whose start value is the clock at the start
// of the run (so the script tests cannot show it), five to a line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"
#include "interp_fixture.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DumpTimer, ListsTheFourTimerWords) {
  vk::test::fresh_run();
  vk::outbuf_clear();
  std::string tmpl = (fs::temp_directory_path() / "vk-dump-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  vk::rt::open_options o;
  o.status = vk::rt::file_status::unknown;
  ASSERT_EQ(vk::rt::open(6, (dir / "out.txt").string(), o), 0);
  vk::TIMC.T0 = vk::real(30251000);
  vk::TIMC.T1 = vk::real(1.5);
  vk::TIMC.T3 = vk::real(-0.25);
  vk::test::scan("DUMP TIMC", 23, false);
  vk::DUMPIT();
  vk::rt::close(6);
  std::ifstream in(dir / "out.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  fs::remove_all(dir);
  vk::reset_records();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "DUMP OF COMMON BLOCK: TIMC");
  EXPECT_EQ(lines[1], "  0.30251E+08   1.5000       0.0000     -0.25000");
}

}  // namespace
