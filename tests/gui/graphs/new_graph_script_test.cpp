// The new-graph wizard's checks, data file and script.
#include "frontend/graphs/new_graph_script.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "frontend/graphs/graph_render.hpp"

namespace vk::fe {
namespace {

// Checks the new-graph wizard's three products without opening its window: the gnuplot script, the
// data file and the message for bad answers. Each test fills a NewGraphAnswers by hand and
// compares the text it gives, either with literal lines or with a stored file read through this
// helper, whose "<missing>" shows up in the failed comparison when the file can't be opened. The
// last test writes script and data side by side and renders them, so it also needs gnuplot on the
// machine.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(NewGraph, TwoColumnsGiveTheStoredScript) {
  NewGraphAnswers a;
  a.line_style = 2;
  a.chosen = {"YEAR", "GNP"};
  const std::string script = NewGraphScript(a, NewGraphDataName(0));
  EXPECT_EQ(QByteArray::fromStdString(script),
            read(VK_GRAPH_TEST_DATA "/new_graph_two_columns.gnu"));
}

TEST(NewGraph, MoreColumnsThreeDimensionsAndHeadings) {
  NewGraphAnswers a;
  a.chosen = {"t", "y1", "y2"};
  // Script number 10 is named W010.gnu; swapping the suffix gives the W010.vkd expected in the
  // plot lines.
  const std::string s = NewGraphScript(a, NewGraphScriptName(10).replace(".gnu", ".vkd"));
  // The first chosen column is the x axis and each later one is a curve against it: y1 is column 2
  // and y2 column 3.
  EXPECT_NE(s.find("set xlabel \"t\"\r\nset style data points\r\n"
                   "plot \"W010.vkd\" using 1: 2 lw 2 title \"y1\",\\\r\n"
                   " \"W010.vkd\" using 1: 3 lw 2 title \"y2\"\r\nquit\r\n"),
            std::string::npos)
      << s;
  // With two curves no single heading fits the y axis; the two-column case below does set a
  // ylabel.
  EXPECT_EQ(s.find("set ylabel"), std::string::npos);

  a.graph_type = 2;
  a.line_style = 5;
  const std::string d3 = NewGraphScript(a, "W01.vkd");
  EXPECT_NE(d3.find("set style data boxes\r\nsplot \"W01.vkd\" notitle\r\nquit\r\n"),
            std::string::npos);

  // Headings cannot end the label's string or run a command.
  NewGraphAnswers odd;
  odd.chosen = {"a\"b", "c`id`\\"};
  const std::string e = NewGraphScript(odd, "W02.vkd");
  // The quote inside a"b is escaped, so the label's string goes on to its real end.
  EXPECT_NE(e.find("set xlabel \"a\\\"b\"\r\n"), std::string::npos) << e;
  // gnuplot runs backquoted text inside double quotes as a command, so a backquote is written as
  // its octal code \140; the closing backslash is doubled so that it can't escape the quote after
  // it.
  EXPECT_NE(e.find("set ylabel \"c\\140id\\140\\\\\"\r\n"), std::string::npos) << e;
  EXPECT_NE(e.find("title \"c\\140id\\140\\\\\"\r\n"), std::string::npos) << e;
}

TEST(NewGraph, FinishChecksInOrder) {
  // The rows fix which message wins when several would fit. Begin 12 with end 5 and a maximum of
  // 10 reports the start, not the order of the two. A maximum of -1 lifts the limit, so end 11
  // passes, and "2abc" is read as 2.
  const struct {
    int type;
    QStringList chosen;
    QString begin, end;
    int max;
    QString message;
  } cases[] = {
      {1, {"x"}, "1", "5", 10, "Please select at least two variables to graph."},
      {2, {"x", "y"}, "1", "5", 10, "3D Graphs require 3 variables."},
      {2, {"x", "y", "z", "w"}, "1", "5", 10, "3D Graphs require 3 variables."},
      {2, {"x", "y", "z"}, "1", "5", 10, ""},
      {1, {"x", "y"}, "", "5", 10, "Please specify a sample beginning"},
      {1, {"x", "y"}, "1", "", 10, "Please specify a sample end"},
      {1,
       {"x", "y"},
       "1",
       "11",
       10,
       "Sample end exceeds that maximum number of data observations."},
      {1,
       {"x", "y"},
       "12",
       "5",
       10,
       "Sample start exceeds that maximum number of data observations."},
      {1, {"x", "y"}, "5", "5", 10, "Sample end must be greater than sample beginning."},
      {1, {"x", "y"}, "1", "11", -1, ""},
      {1, {"x", "y"}, "2abc", "9", 10, ""},
  };
  for (const auto& c : cases) {
    NewGraphAnswers a;
    a.graph_type = c.type;
    a.chosen = c.chosen;
    EXPECT_EQ(CheckNewGraphAnswers(a, c.begin, c.end, c.max), c.message)
        << c.chosen.join(",").toStdString() << " " << c.begin.toStdString();
  }
  NewGraphAnswers a;
  a.chosen = {"x", "y"};
  // The check also stores the parsed range in the answers, which the data text later uses.
  CheckNewGraphAnswers(a, "2abc", "9", 10);
  EXPECT_EQ(a.begin, 2);
  EXPECT_EQ(a.end, 9);
}

TEST(NewGraph, DataFileInChosenOrderAndItRenders) {
  NewGraphAnswers a;
  a.chosen = {"X", "Y"};
  a.begin = 2;
  a.end = 4;
  const std::vector<QStringList> rows = {
      {"10", "1"}, {"20", "2"}, {"35", "3"}, {"38", "4"}, {"50", "5"}};
  // The grid has Y first; X is chosen first.
  const std::string data = NewGraphDataText(a, rows, {1, 0});
  // Observations 2 to 4 are kept, counted from 1 and both ends included. The order {1, 0} takes X
  // from grid column 1 and Y from column 0, so the second row {"20", "2"} becomes "2   20".
  EXPECT_EQ(data, "X   Y   \r\n2   20   \r\n3   35   \r\n4   38   \r\n");
  a.graph_type = 2;
  // Data for a 3D graph has no heading line; rfind with position 0 matches at the very start only.
  EXPECT_EQ(NewGraphDataText(a, rows, {1, 0}).rfind("2   20   \r\n", 0), 0u);

  if (QStandardPaths::findExecutable("gnuplot").isEmpty()) GTEST_SKIP() << "no gnuplot";
  QTemporaryDir dir;
  // The data text above was made for type 1, with headings, so the script must be of that type
  // too.
  a.graph_type = 1;
  for (const auto& [name, text] :
       {std::pair{NewGraphDataName(0), data},
        std::pair{NewGraphScriptName(0), NewGraphScript(a, "W00.vkd")}}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
  }
  GraphRenderRequest r;
  r.script = dir.filePath("W00.gnu");
  r.temp_folder = dir.path();
  r.picture_size = "Small";
  r.time_limit_ms = 120000;
  r.trusted = true;
  const GraphRenderResult result = RenderGnuplotScript(r);
  ASSERT_FALSE(result.failed) << result.error.toStdString();
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngSize(result.picture, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

}  // namespace
}  // namespace vk::fe
