// Strings written into gnuplot command files, read back by gnuplot itself,
// and the simple axis ranges of the character plots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/commands/plots/plot_record.hpp"
#include "engine/output/gnuplot_files.hpp"

namespace {

namespace fs = std::filesystem;

// Each text has to stay on one line and hold no tab: the read-back test compares one line of
// output per text, and gnuplot_quoted turns a tab into a blank, which would not read back as
// itself.
const std::vector<std::string> awkward_texts = {
    "plain title",
    "a \"quoted\" word",
    "back`echo RAN`quote",
    "ends with a backslash \\",
    "\\\" backslash then quote",
    "single ' quote and @macro and $1",
};

TEST(GnuplotStrings, QuotesBackquotesAndBackslashesAreEscaped) {
  EXPECT_EQ(vk::gnuplot_quoted("a \"b\""), "\"a \\\"b\\\"\"");
  // gnuplot runs what stands between backquotes even inside double quotes, so the backquote goes
  // out as its octal code: 140 octal is 96, the ASCII backquote.
  EXPECT_EQ(vk::gnuplot_quoted("x`date`y"), "\"x\\140date\\140y\"");
  EXPECT_EQ(vk::gnuplot_quoted("c:\\dir"), "\"c:\\\\dir\"");
  EXPECT_EQ(vk::gnuplot_quoted("tab\there"), "\"tab here\"");
}

// gnuplot reads each string back as the text it stands for, and runs no
// backquoted command.
TEST(GnuplotStrings, GnuplotReadsTheTextBack) {
  if (std::system("gnuplot --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no gnuplot";
  const fs::path dir =
      fs::temp_directory_path() / ("vk_gnuplot_strings_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "strings.gp", out = dir / "out.txt";
  {
    // The inner block ends the stream's life, so the script is flushed and closed before gnuplot
    // opens it.
    std::ofstream f(script);
    f << "set print \"" << out.string() << "\"\n";
    for (const std::string& t : awkward_texts) f << "print " << vk::gnuplot_quoted(t) << "\n";
    // Were the backquotes live, gnuplot would run touch and leave a file RAN in dir; its absence
    // is checked after the run.
    f << "set title " << vk::gnuplot_quoted("title `touch " + (dir / "RAN").string() + "`") << "\n";
  }
  ASSERT_EQ(std::system(("cd " + dir.string() + " && gnuplot strings.gp").c_str()), 0);
  std::ifstream in(out);
  for (const std::string& t : awkward_texts) {
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, t);
  }
  EXPECT_FALSE(fs::exists(dir / "RAN"));
  fs::remove_all(dir);
}

TEST(AxisScaling, RangesWidenToSimpleSteps) {
  struct row {
    double a, b;
    int n;
    double a1, b1, step;
  };
  // [-7, 3] by 5: step 2 from -8 ends at 2, short of 3; the second attempt
  // from -8 takes step 3 from -9.
  for (const row& r : std::vector<row>{{1, 100, 4, 0, 120, 30},
                                       {2, 6, 4, 2, 6, 1},
                                       {0.013, 0.087, 4, 0, 0.12, 0.03},
                                       {-7, 3, 5, -9, 6, 3}}) {
    // AXSCAL widens a and b in place, hence the copies. n counts the steps, so there are n + 1
    // ticks: 1 to 100 by 4 becomes 0, 30, 60, 90, 120.
    vk::real a = r.a, b = r.b;
    std::vector<vk::real> ticks;
    ASSERT_TRUE(vk::plots::AXSCAL(a, b, ticks, r.n)) << r.a << " " << r.b;
    EXPECT_NEAR(static_cast<double>(a), r.a1, 1e-12);
    EXPECT_NEAR(static_cast<double>(b), r.b1, 1e-12);
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(r.n) + 1);
    EXPECT_NEAR(static_cast<double>(ticks[1] - ticks[0]), r.step, 1e-12);
  }
}

}  // namespace
