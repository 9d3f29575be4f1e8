// Test fixture: a small variable table and work array, commands run through
// the expression controller, and the printed lines captured from an
// alternate output unit.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/expr/program.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/variables.hpp"

namespace vk::test {

// Gives each test fresh engine records with a small variable table and work array, and turns
// printed output into lines that can be compared. SetUp prepares the global records and directs
// output to this unit; make_var then fills variables, run passes a command line to the controller,
// and values reads the results back. captured empties the output file each time, so a test sees
// only what was printed since the last call.
inline constexpr int capture_unit = 77;

class ExprFixture : public ::testing::Test {
 protected:
  void SetUp() override { setup(10000); }
  void TearDown() override {
    rt::close(capture_unit);
    std::remove(capture_path_.c_str());
  }

  void setup(int limit) {
    // Comes before the assignments below, so that the limits, the sample and the output unit set
    // there are the ones that hold.
    reset_records();
    DATCOM.MAXVAR = limit;
    GENCOM.MXCOL = 2 * limit;
    WS.w.assign(400000, VK_R(0.0));
    WS.kadd.assign(static_cast<std::size_t>(limit + 11), 0);
    WS.names.assign(static_cast<std::size_t>(limit + 11) * name_len, ' ');
    WS.vlist.assign(static_cast<std::size_t>(2 * limit), 0);
    ADDCOM.LASADD = 0;
    // Taken from the array itself, so the limit follows when the size above changes.
    ADDCOM.MAXADD = static_cast<std::int64_t>(WS.w.size());
    for (real& r : TEMCOM.TEMVAR) r = VK_R(-9999999.0);
    OSCOM.OECHO = F_;
    sample(1, 5);
    // The process number keeps test programs running at the same time from sharing one file.
    capture_path_ = "/tmp/vk_expr_capture_" + std::to_string(::getpid()) + ".txt";
    std::remove(capture_path_.c_str());
    rt::open(capture_unit, capture_path_);
    IOCOM.LOUT = capture_unit;
  }

  static void sample(int first, int last) {
    DATCOM.IBEG = first;
    DATCOM.IEND = last;
  }

  // Creates (or replaces) a data vector with the given values.
  static int make_var(const std::string& name, const std::vector<real>& values, int cols = 1) {
    std::int32_t ref = 0;
    NEWVAR(name, 1, cols > 1 ? vt_matrix : vt_data, static_cast<std::int64_t>(values.size()), cols,
           ref);
    std::int32_t r = ref;
    std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
    int type = 0;
    INFO(r, start, spacing, type, length, columns);
    // The cells are filled in the order given, so a matrix is listed column by column: six values
    // with cols = 3 make two rows.
    for (std::size_t i = 0; i < values.size(); ++i)
      WK(start + 4 + static_cast<std::int64_t>(i)) = values[i];
    return ref;
  }

  static std::vector<real> values(const std::string& name) {
    std::int32_t r = NAMLOC(name);
    // An unknown name gives an empty vector, which differs from any expected list with values in
    // it.
    if (r <= 0) return {};
    std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
    int type = 0;
    INFO(r, start, spacing, type, length, columns);
    std::vector<real> out;
    for (std::int64_t i = 1; i <= length; ++i) out.push_back(WK(start + (3 + i) * spacing));
    return out;
  }

  // Runs one command line (command number, the text after the command word)
  // and returns the lines it printed.
  std::vector<std::string> run(int command, const std::string& text) {
    // The prefix is four characters long and ISTART below is 4, so the two must change together.
    const std::string line = "CMD " + text;
    set_text(VCOM.line, linmax, line);
    INPCOM.LENGTH = static_cast<std::int32_t>(line.size());
    INPCOM.IKOD = command;
    SCNCOM.ISTART = 4;
    // Cleared here so that a flag found on afterwards comes from this command.
    OCOM.ODONT = F_;
    OSCOM.OSCAN = F_;
    GENC();
    return captured();
  }

  std::vector<std::string> captured() {
    rt::close(capture_unit);
    std::vector<std::string> lines;
    std::ifstream in(capture_path_);
    // Trailing blanks are dropped, so expected texts carry none; a blank line stays in the list as
    // an empty string.
    for (std::string l; std::getline(in, l);) {
      while (!l.empty() && l.back() == ' ') l.pop_back();
      lines.push_back(l);
    }
    std::remove(capture_path_.c_str());
    rt::open(capture_unit, capture_path_);  // a fresh, empty capture
    return lines;
  }

  std::string capture_path_;
};

}  // namespace vk::test
