// STOP at the end of a command file in a whole windowed run: the program's
// Run hands the engine its script as a command file that ends with a STOP
// line. STOP HOLD and STOP RESET give input back to the front end with the
// script's variables kept; a bare STOP resets. The engine must stay alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "../output/windowed_run.hpp"
#include "engine/output/callbacks.hpp"

namespace {

constexpr std::int32_t handle = 6262;

class CommandFileStop : public vk_test::windowed_run {
 protected:
  CommandFileStop() : windowed_run(handle) {}
};

std::string upto_blanks(const std::string& s) {
  const auto e = s.find_last_not_of(std::string(" \0", 2));
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

TEST_F(CommandFileStop, InputReturnsToTheFrontEndWithOrWithoutTheVariables) {
  struct row {
    std::string stop_line;
    std::vector<std::string> active;  // what DUMP DATANAME lists afterwards
  };
  const std::vector<row> rows = {
      {"=STOP RESET", {"Y", "X"}},
      {"STOP HOLD", {"Y", "X"}},
      {"STOP", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.stop_line);
    const auto file = dir_ / "run.tmp";
    {
      std::ofstream f(file);
      f << "SMPL 1 3\r\nGENR Y = 1\r\nGENR X = 2\r\n\r\n=SET NOOUTPUT\r\n"
        << r.stop_line << "\r\n=SET OUTPUT\r\n";
    }
    vk_test::front_end fe(handle);
    // Twice through the file: the second run reads it anew.
    fe.lines = {"=?file input " + file.string(), "=?DUMP DATANAME", "=?file input " + file.string(),
                "=?DUMP DATANAME", "PRINT X"};
    run(fe);
    // The engine started once and ended only when the front end said so.
    int starts = 0;
    std::vector<std::vector<std::string>> lists;
    for (const auto& m : fe.texts(vk::WM_ENGINE_PUTMSG)) {
      const std::string t = upto_blanks(m);
      if (t.rfind("SET_VERSION=", 0) == 0) ++starts;
      if (t == "SM_PUTACTIVE=...CLEAR") lists.emplace_back();
      if (t.rfind("SM_PUTACTIVE=", 0) == 0 && t.find("...") == std::string::npos)
        lists.back().push_back(t.substr(13));
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(fe.auto_stops, 1);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], r.active);
    EXPECT_EQ(lists[1], r.active);
    // Commands typed after the run print as usual.
    const auto lines = fe.texts(vk::WM_ENGINE_PUTLINE);
    const bool printed = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind(" X ", 0) == 0 && l.find(':') != std::string::npos;
    });
    EXPECT_EQ(printed, !r.active.empty());
    vk::rt::close_all();
    vk::reset_records();
  }
}

}  // namespace
