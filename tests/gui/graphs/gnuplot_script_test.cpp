// The text model of graph scripts: finding, removing and inserting lines,
// options, labels, colours, quote normalising and copying with data files.
#include "frontend/graphs/gnuplot_script.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/gui/graphs/graph_test_files.hpp"

namespace vk::fe {
namespace {

namespace gs = GnuplotScript;

using graph_test::read;
using graph_test::write;

TEST(GnuplotText, LinesAreFoundRemovedAndInsertedOnlyAfterALineBreak) {
  // A setting on the first line is found but neither removed nor changed,
  // and a plot on the first line gets nothing in front of it.
  std::string text = "set grid\r\nset key left\r\nplot x\r\n";
  std::string line;
  ASSERT_TRUE(gs::FindLine(text, "set grid", line));
  EXPECT_EQ(line, "set grid");  // no CR: "." stops at the line end
  gs::RemoveLines(text, "set grid");
  EXPECT_EQ(text, "set grid\r\nset key left\r\nplot x\r\n");
  gs::RemoveLines(text, "set key");
  EXPECT_EQ(text, "set grid\r\nplot x\r\n");

  std::string first = "plot x\nset key\n";
  EXPECT_TRUE(gs::InsertBeforePlot(first, "set grid"));
  EXPECT_EQ(first, "plot x\nset key\n");

  // Every plot and splot line of a multiplot gets the line, indented alike.
  std::string multi = "set multiplot\n  plot x\n splot x*y\nunset multiplot\n";
  gs::InsertBeforePlot(multi, "set grid");
  EXPECT_EQ(multi, "set multiplot\n  set grid\n  plot x\n set grid\n splot x*y\nunset multiplot\n");

  // No plot line: unchanged, still a success.
  std::string none = "set grid\nset key\n";
  EXPECT_TRUE(gs::InsertBeforePlot(none, "set border"));
  EXPECT_EQ(none, "set grid\nset key\n");
}

TEST(GnuplotText, SettingsOnOffOptionsAndLetterCase) {
  const std::string both = "\nset grid\nplot x\nunset grid\n";
  EXPECT_FALSE(gs::IsSettingOn(both, "grid"));
  EXPECT_TRUE(gs::IsSettingOn("\nSET GRID\nplot x\n", "grid"));

  const std::string key = "\nset key box linestyle 3 left top\nplot x\n";
  EXPECT_EQ(gs::GetOptionValue(key, "set key", "box linestyle"), "3");
  EXPECT_TRUE(gs::HasOption(key, "set key", "left"));
  EXPECT_FALSE(gs::HasOption(key, "set key", "right"));
  EXPECT_TRUE(gs::HasOptionNumber(key, "set key", "linestyle"));
  EXPECT_TRUE(gs::HasOption("\nSET KEY LEFT\nplot x\n", "set key", "left"));

  // The last occurrence of the option on a line is the one removed.
  std::string twice = "\nset key left box left\nplot x\n";
  gs::RemoveOption(twice, "set key", "left");
  EXPECT_EQ(twice, "\nset key left box\nplot x\n");

  // Upper-case settings are changed by the writers too.
  std::string upper = "\nSET XTICS NOMIRROR\nplot x\n";
  gs::SetOption(upper, "set xtics", "nomirror", "mirror", "set xtics mirror");
  EXPECT_EQ(upper, "\nSET XTICS mirror\nplot x\n");
}

TEST(GnuplotText, SetOptionTakesThreeWays) {
  // Replace the option; append to a found line (matched literally, brackets
  // and parentheses included); insert the whole line.
  std::string t = "\nset xtics (\"a\" 1, \"b\" 2) nomirror\nplot x\n";
  gs::SetOption(t, "set xtics", "nomirror", "mirror", "set xtics mirror");
  EXPECT_EQ(t, "\nset xtics (\"a\" 1, \"b\" 2) mirror\nplot x\n");
  gs::SetOption(t, "set xtics", "rotate", "rotate", "set xtics rotate");
  EXPECT_EQ(t, "\nset xtics (\"a\" 1, \"b\" 2) mirror rotate\nplot x\n");
  std::string u = "\nplot x\n";
  gs::SetOption(u, "set ytics", "out", "in", "set ytics in");
  EXPECT_EQ(u, "\nset ytics in\nplot x\n");
}

TEST(GnuplotText, ReplacementValuesAreInsertedAsTheyAre) {
  // A "$1" in a value is text, not a group.
  std::string t = "\nset title \"Old\"\nplot x\n";
  gs::ReplaceMatches(t, gs::QuotedPattern("set", "title"), "$1$2$3$4$5%s$7", "Cost in $1 & $$");
  EXPECT_EQ(t, "\nset title \"Cost in $1 & $$\"\nplot x\n");
}

TEST(GnuplotText, LabelsAndColoursRead) {
  const struct {
    std::string text;
    int kind;
    std::string label;
  } cases[] = {
      {"\nset title \"Sales\"\nplot x\n", 0, "Sales"},
      {"\nset title 'Sales'\nplot x\n", 0, "Sales"},  // either quote
      {"\nset xlabel \"a\\.b\\$\"\nplot x\n", 1, "a.b$"},
      {"\nset ylabel \"   \"\nplot x\n", 2, ""},
      {"\nset zlabel \" z \"\nplot x\n", 3, "z"},
      {"\nset key title \"Legend\"\nset title \"T\"\nplot x\n", 0, "Legend"},
      {"\nset title\nplot x\n", 0, ""},
      {"\nset title \"T\"\nplot x\n", 4, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gs::ReadLabel(c.text, c.kind), c.label) << c.text;

  const std::string colours =
      "\nset object 1 rectangle from screen 0,0 to screen 1,1 fillcolor rgbcolor \"#112233\" "
      "behind fs noborder\nset object 2 rectangle from graph 0, graph 0 to graph 1, graph 1 "
      "fillcolor rgbcolor \"#aabbcc\" behind fs noborder\nplot x\n";
  EXPECT_EQ(gs::GetBackgroundColour(colours), "112233");
  EXPECT_EQ(gs::GetAreaColour(colours), "aabbcc");
  EXPECT_EQ(gs::GetBackgroundColour("\nplot x\n"), "");
}

TEST(GnuplotText, QuoteNormalisingKeepsTheMeaningOfEveryString) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"set title 'Sales'\n", "set title \"Sales\"\n"},
      {"plot 'a.dat' using 1:2 title 'A'\n", "plot \"a.dat\" using 1:2 title \"A\"\n"},
      // Apostrophes inside double quotes stay.
      {"set title \"Don't\"\n", "set title \"Don't\"\n"},
      // Escapes, double quotes, backquotes and doubled apostrophes would
      // change meaning in double quotes.
      {"set title 'a\\tb'\n", "set title 'a\\tb'\n"},
      {"set title 'say \"hi\"'\n", "set title 'say \"hi\"'\n"},
      {"set title '`date`'\n", "set title '`date`'\n"},
      {"set title 'it''s'\n", "set title 'it''s'\n"},
      // Comments and unterminated strings are left alone.
      {"# it's a comment\nplot x\n", "# it's a comment\nplot x\n"},
      {"set title 'open\nplot x\n", "set title 'open\nplot x\n"},
      {"set label \"#1\" at 1,1 font 'Arial,10'\n", "set label \"#1\" at 1,1 font \"Arial,10\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(gs::NormaliseQuotesText(c.in), c.out) << c.in;
}

TEST(GnuplotText, LongTextsAndLongLines) {
  // A 100,000-character data line is handled; a text past the guard reads as
  // holding nothing and is left unchanged.
  std::string longline(100000, '1');
  std::string text = "\nset grid\nplot '-' using 1\n" + longline + "\ne\n";
  EXPECT_TRUE(gs::GetGrid(text));
  gs::SetKeyOn(text, true);
  EXPECT_NE(text.find("set key box linestyle 0\nplot"), std::string::npos);

  std::string huge = "\nset grid\nplot x\n" + std::string(gs::kMaxScriptText, 'x');
  const std::string before = huge;
  EXPECT_FALSE(gs::GetGrid(huge));
  EXPECT_FALSE(gs::SetBorder(huge, true));
  EXPECT_EQ(huge, before);
}

TEST(GnuplotText, PathsAndDataReferences) {
  EXPECT_EQ(gs::GetPicturePath("/data/Old.gnu.d/Sales.GNU"), "/data/Old.gnu.d/Sales.png");
  EXPECT_EQ(gs::GetPicturePath("g"), "g.png");
  // Saving keeps the script's own name, whatever the case of its extension.
  QTemporaryDir dir;
  ASSERT_TRUE(gs::Save(dir.filePath("C000.GNU"), "plot x\n"));
  ASSERT_TRUE(gs::Save(dir.filePath("g.txt"), "plot y\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"C000.GNU", "g.gnu"}));
  EXPECT_EQ(read(dir.filePath("C000.GNU")), "plot x\n");
  const gs::PathParts p = gs::SplitPath("/a/b/c.tar.gz");
  EXPECT_EQ(p.dir, "/a/b/");
  EXPECT_EQ(p.fname, "c.tar");
  EXPECT_EQ(p.ext, ".gz");
  EXPECT_EQ(gs::GetPathFileName(p), "c.tar.gz");

  std::vector<std::string> refs;
  gs::FindDataReferences("plot \"a.dat\" using 1, \"b.DAT\" using 2\n", refs);
  EXPECT_EQ(refs, (std::vector<std::string>{"a.dat", "b.DAT"}));
  // Once ".gnu" is mentioned, only ".gnu" references count.
  refs.clear();
  gs::FindDataReferences("# made from x.gnu\nplot \"D000.GNU\", \"a.dat\"\n", refs);
  EXPECT_EQ(refs, (std::vector<std::string>{"D000.GNU"}));
  refs.clear();
  gs::FindDataReferences("plot x\n", refs);
  EXPECT_TRUE(refs.empty());
}

TEST(GnuplotText, CopyWithDataGivesDataCopiesFreeNames) {
  QTemporaryDir src, dst;
  write(src, "g.gnu", "set title 'G'\nplot 'g.dat' using 1:2\n");
  write(src, "g.dat", "1 2\n3 4\n");
  write(dst, "g_1.dat", "taken");
  const QString copy = gs::CopyWithDataTo(src.filePath("g.gnu"), dst.filePath("g.gnu"), true);
  EXPECT_EQ(copy, dst.filePath("g_1.gnu"));
  EXPECT_EQ(read(copy), "set title \"G\"\nplot \"g_2.dat\" using 1:2\n");
  EXPECT_EQ(read(dst.filePath("g_2.dat")), "1 2\n3 4\n");
  EXPECT_EQ(read(dst.filePath("g_1.dat")), "taken");

  // Without make-unique into the script's own folder the data would be
  // copied onto itself: refused, the copy removed, the originals intact.
  write(src, "h.gnu", "plot 'g.dat'\n");
  EXPECT_EQ(gs::CopyWithData(src.filePath("h.gnu"), src.filePath("h2.gnu"), false), 0);
  EXPECT_FALSE(QFile::exists(src.filePath("h2.gnu")));
  EXPECT_EQ(read(src.filePath("g.dat")), "1 2\n3 4\n");
  // Nor is a script copied onto itself.
  EXPECT_EQ(gs::CopyWithData(src.filePath("h.gnu"), src.filePath("h.gnu"), false), 0);
  EXPECT_EQ(read(src.filePath("h.gnu")), "plot 'g.dat'\n");
  // A missing data file fails the copy.
  write(src, "m.gnu", "plot 'missing.dat'\n");
  EXPECT_EQ(gs::CopyWithData(src.filePath("m.gnu"), dst.filePath("m.gnu"), false), 0);
  EXPECT_FALSE(QFile::exists(dst.filePath("m.gnu")));
}

TEST(GnuplotText, StringHelpers) {
  EXPECT_EQ(gs::FormatStdString("(%s)(.*)( %s)", "set key", "left"), "(set key)(.*)( left)");
  EXPECT_EQ(gs::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(gs::ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(gs::FindNoCase("Plot X", "x", 0), 5);
  EXPECT_EQ(gs::FindNoCase("ab", "abc", 0), -1);
  EXPECT_EQ(gs::ReverseFindNoCase("a\"b.dat\"", "\"", 4), 2);
  EXPECT_EQ(gs::SplitString(":5", ':'), (std::vector<std::string>{"", "5"}));
  EXPECT_EQ(gs::SplitString("a::b:", ':'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(gs::SplitString("", ':').empty());
  std::string label = "3.5$ (x)";
  gs::EscapePattern(label);
  EXPECT_EQ(label, "3\\.5\\$ (x)");
}

}  // namespace
}  // namespace vk::fe
