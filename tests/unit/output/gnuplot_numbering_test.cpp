// Names of the numbered gnuplot files: a windowed session never writes over
// a file an earlier session left (a graph a workspace may keep); the
// console starts again at C000.GNU and D000.GNU.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/records.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "output_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using GnuplotNumbering = vk_test::OutputTest;

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text << "\n"; }

// Opens a command file and a data file as a plot does; returns the data
// file's name.
std::string open_plot_files() {
  std::int32_t status = 0;
  std::string out = "PLOT", device, port, comm = "COMM.GNU", data = "DATA.GNU";
  vk::PLOTGX(0, status, out, device, port, comm);
  EXPECT_EQ(status, 0);
  std::string d1 = "", d2 = "", d3 = "";
  vk::PLOTGX(2, status, data, d1, d2, d3);
  EXPECT_EQ(status, 0);
  vk::rt::close(vk::IOCOM.L83);
  vk::rt::close(vk::IOCOM.L84);
  return data;
}

TEST_F(GnuplotNumbering, WindowedSessionPassesOverFilesOfEarlierSessions) {
  struct row {
    int mode;
    const char* command_file;  // what the first plot opens
    const char* data_file;
  };
  const row rows[] = {{vk::mode_window, "C002.GNU", "D001.GNU"},
                      {vk::mode_window_p, "C002.GNU", "D001.GNU"},
                      {vk::mode_console, "C000.GNU", "D000.GNU"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    const fs::path folder = dir_ / ("mode" + std::to_string(r.mode));
    fs::create_directories(folder);
    fs::current_path(folder);
    vk::reset_records();
    vk::plotgx_reset();
    vk::MACOM.MOS = r.mode;
    // What an earlier session left: two graphs with one data file.
    write_file(folder / "C000.GNU", "kept graph 0");
    write_file(folder / "C001.GNU", "kept graph 1");
    write_file(folder / "D000.GNU", "kept data");
    EXPECT_EQ(open_plot_files(), r.data_file);
    EXPECT_TRUE(fs::exists(folder / r.command_file));
    if (r.mode != vk::mode_console) {
      EXPECT_EQ(vk_test::file_lines(folder / "C000.GNU").at(0), "kept graph 0");
      EXPECT_EQ(vk_test::file_lines(folder / "C001.GNU").at(0), "kept graph 1");
      EXPECT_EQ(vk_test::file_lines(folder / "D000.GNU").at(0), "kept data");
      // The session's next plot takes the next free numbers.
      EXPECT_EQ(open_plot_files(), "D002.GNU");
      EXPECT_TRUE(fs::exists(folder / "C003.GNU"));
    }
  }
}

}  // namespace
