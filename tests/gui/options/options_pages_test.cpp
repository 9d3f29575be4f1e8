// The Options sheet's values: how they are read and written, and the lines
// its Set button queues for the engine.
#include "frontend/options/options_pages.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "frontend/base/settings.hpp"

namespace vk::fe {
namespace {

// Each test gets a new fixture object, hence a new temporary folder that is removed with it. Tests
// that build a Profile use this fixture, while the EngineLimits tests call plain functions and
// need no folder.
class OptionsPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // This has to come before the test body constructs its Profile, so that settings are kept in
    // the temporary folder and a stored value can't reach the next test.
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  QTemporaryDir dir_;
};

TEST(EngineLimits, SetQueuesFourLinesSizeBeforePar) {
  // The arguments are PAR first and size second, but the queued text gives size first: 500000 and
  // 20000 become "size 20000" and then "par 500000".
  EXPECT_EQ(EngineLimitLines(500000, 20000),
            "=set nooutput\r\n=size 20000 \r\n=par 500000 \r\n=stop save\r\n");
  struct Case {
    long long par, size;
    // An empty message means both values are accepted. The rows sit on each limit and one step
    // outside it. With 0 and 0 both values are out of range and the PAR message is expected, so
    // PAR is reported first.
    const char* message;
  } cases[] = {{50, 100, ""},
               {1797783552LL, 10000000, ""},
               {49, 100, "Please enter an integer between 50 and 1797783552."},
               {1797783553LL, 100, "Please enter an integer between 50 and 1797783552."},
               {0, 0, "Please enter an integer between 50 and 1797783552."},
               {112400, 99, "Please enter an integer between 100 and 10000000."},
               {112400, 10000001, "Please enter an integer between 100 and 10000000."}};
  for (const Case& c : cases)
    EXPECT_EQ(CheckEngineLimits(c.par, c.size).toStdString(), c.message) << c.par << " " << c.size;
}

TEST_F(OptionsPagesTest, AFreshProfileOpensWithTheSheetsDefaultsAndStoresThem) {
  Profile p;
  OptionValues current;
  current.ConsoleBackColour = "Purple";  // not one of the five: no item selected
  OptionsPages o = LoadOptionsPages(p, current, 112400, 10000);
  EXPECT_EQ(o.graph_size, 2);
  EXPECT_EQ(o.graph_font_size, 1);
  EXPECT_EQ(o.back_colour, -1);
  EXPECT_EQ(o.font_colour, 1);  // "White"
  EXPECT_EQ(o.max_graph, 1);
  EXPECT_EQ(o.alternate_format, 1);
  EXPECT_EQ(o.background, "ffffff");
  EXPECT_EQ(o.par, 112400);
  // The stored files path loses its outer blanks and gains a closing slash, giving "/data/work/".
  // The procedures path already ends in a slash and keeps just that one.
  o.files_path = "  /data/work ";
  o.procedures_path = "/procs/";
  o.window_mode = 1;
  QString files, procedures;
  EXPECT_FALSE(StoreOptionsPages(o, p, current, files, procedures));
  EXPECT_EQ(files, "/data/work/");
  EXPECT_EQ(p.getString("Options\\Paths", "UserDefinedProceduresPath"), "/procs/");
  // List choices are stored as text, not as an index: graph_size 2 is written as "800,600" and
  // graph_font_size 1 as "Small".
  EXPECT_EQ(p.getString("Options\\Graph", "GraphSize"), "800,600");
  EXPECT_EQ(p.getString("Options\\Graph", "GraphFontSize"), "Small");
  EXPECT_EQ(p.getInt("Options\\Graph", "AlternateGraphFormat", 0), 1);
  EXPECT_EQ(p.getString("Options\\Console", "BackColour"), "Purple") << "written back unchanged";
  EXPECT_EQ(current.CurrentGraphSize, "800,600");
  EXPECT_EQ(p.getInt("Options\\Environment", "WindowMode", 0), 1);
  // Read again, every value comes back as written.
  const OptionsPages again = LoadOptionsPages(p, current, 0, 0);
  EXPECT_EQ(again.files_path, "/data/work/");
  EXPECT_EQ(again.window_mode, 1);
  EXPECT_EQ(again.graph_size, 2);
}

TEST(EngineLimits, ThePerformancePageShowsThePARTheEngineStartsWith) {
  EXPECT_EQ(ParLimitLabel(), "Maximum operating memory (PAR): \n  Default: 20480 (20 MB)");
}

TEST_F(OptionsPagesTest, LayoutResetRestoreAndPrecision) {
  Profile p;
  OptionValues current;
  OptionsPages o = LoadOptionsPages(p, current, 0, 0);
  o.window_mode = 1;
  o.window_posn = 2;
  o.vertical_panels = 1;
  o.horizontal_panels = 1;
  // The reset wins over the four layout values set just above, so 1, 2, 1 and 1 are all stored as
  // 0. The reads below use 7 as their default, so a key that was not written fails the check too.
  o.layout_reset = true;
  o.quad_precision = 1;
  QString f, pr;
  EXPECT_TRUE(StoreOptionsPages(o, p, current, f, pr)) << "the precision changed";
  for (const char* name : {"WindowMode", "WindowPosn", "VerticalPanels", "HorizontalPanels"})
    EXPECT_EQ(p.getInt("Options\\Environment", name, 7), 0) << name;
  // The same precision again: no restart.
  OptionsPages same = LoadOptionsPages(p, current, 0, 0);
  EXPECT_EQ(same.quad_precision, 1);
  EXPECT_FALSE(StoreOptionsPages(same, p, current, f, pr));
  // After Restore Defaults nothing is written.
  same.restore_done = true;
  same.graph_size = 4;
  // Precision 0 differs from the stored 1 and would otherwise ask for a restart, so the false
  // result shows that restore_done is honoured before the comparison counts.
  same.quad_precision = 0;
  EXPECT_FALSE(StoreOptionsPages(same, p, current, f, pr));
  EXPECT_EQ(p.getString("Options\\Graph", "GraphSize"), "800,600");
}

}  // namespace
}  // namespace vk::fe
