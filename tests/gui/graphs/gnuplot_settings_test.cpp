// The setting readers and writers: each change touches only its own lines,
// and writing back what was read leaves a script as it was.
#include <gtest/gtest.h>

#include <functional>

#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe {
namespace {

namespace gs = GnuplotScript;

// Checks the setting functions of gs on scripts held in strings, with no files read and no gnuplot
// run. The table tests pair a script with a change and the whole script expected after it, so a
// stray edit elsewhere fails just as a missing one does. The readers are checked on literal
// scripts, and the last two tests bring readers and writers together on the full script kFull.
// That constant is the only data the tests share, and they edit copies of it. The short scripts
// begin with a line break because the writers leave a setting on the very first line alone.
struct Change {
  // Printed on failure: the rows of a table share one EXPECT_EQ, so its source line alone would
  // not tell which row broke.
  const char* what;
  std::string before;
  // Edits the text in place. The result of a writer is dropped unless the lambda checks it itself,
  // as the rows for refused values do.
  std::function<void(std::string&)> change;
  // The full text and not a fragment, so the place of an inserted line, its blanks and its line
  // break count too.
  std::string after;
};

// Runs each row on its own copy of the text, so rows can be added or reordered freely. A failed
// EXPECT_EQ does not stop the loop, and the later rows still report.
void expect_changes(const std::vector<Change>& cases) {
  for (const auto& c : cases) {
    std::string text = c.before;
    c.change(text);
    EXPECT_EQ(text, c.after) << c.what;
  }
}

// The axis argument is 0 for x, 1 for y and 3 for the tics of all axes together. Switching the
// grid off keeps its set line and adds an unset line, so switching it on again only has to drop
// the unset line and the line style survives.
TEST(AxisSettings, WritersChangeOnlyTheirLines) {
  // A tics word or number goes in by one of three ways: it replaces the old one, is appended to
  // the axis's line, or comes as a new line before the plot. The increment 10 shows all three:
  // "set ytics 5" becomes "set ytics 10", "set ytics border" becomes "set ytics border 10", and a
  // script without the line gets "set ytics 10".
  expect_changes({
      {"grid on inserts its line", "\nset key\nplot x\n", [](auto& t) { gs::SetGrid(t, true); },
       "\nset key\nset grid back linestyle 81\nplot x\n"},
      {"grid off adds the unset line and keeps the set line",
       "\nset grid back linestyle 81\nplot x\n", [](auto& t) { gs::SetGrid(t, false); },
       "\nset grid back linestyle 81\nunset grid\nplot x\n"},
      {"grid on again removes only the unset line",
       "\nset grid back linestyle 81\nunset grid\nplot x\n", [](auto& t) { gs::SetGrid(t, true); },
       "\nset grid back linestyle 81\nplot x\n"},
      {"border on", "\nplot x\n", [](auto& t) { gs::SetBorder(t, true); },
       "\nset border 3 back linestyle 80\nplot x\n"},
      {"tics direction for all axes without a tics line", "\nplot x\n",
       [](auto& t) { gs::SetTicsDirection(t, 3, true); }, "\nset tics in\nplot x\n"},
      {"tics direction drops the axis's unset line", "\nunset xtics\nset xtics in\nplot x\n",
       [](auto& t) { gs::SetTicsDirection(t, 0, false); }, "\nset xtics out\nplot x\n"},
      {"mirror replaces nomirror", "\nset xtics nomirror\nplot x\n",
       [](auto& t) { gs::SetTicsMirror(t, 0, true); }, "\nset xtics mirror\nplot x\n"},
      {"nomirror already there", "\nset xtics nomirror\nplot x\n",
       [](auto& t) { gs::SetTicsMirror(t, 0, false); }, "\nset xtics nomirror\nplot x\n"},
      {"rotate appended", "\nset ytics border\nplot x\n",
       [](auto& t) { gs::SetTicsRotate(t, 1, true); }, "\nset ytics border rotate\nplot x\n"},
      {"increment replaced", "\nset ytics 5\nplot x\n",
       [](auto& t) { gs::SetTicsIncrement(t, 1, "10"); }, "\nset ytics 10\nplot x\n"},
      {"increment appended", "\nset ytics border\nplot x\n",
       [](auto& t) { gs::SetTicsIncrement(t, 1, "10"); }, "\nset ytics border 10\nplot x\n"},
      {"increment inserted", "\nplot x\n", [](auto& t) { gs::SetTicsIncrement(t, 1, "10"); },
       "\nset ytics 10\nplot x\n"},
      {"log scale leaves one line", "\nset autoscale x\nset logscale x\nplot x\n",
       [](auto& t) { gs::SetAxisScale(t, 0, "logscale"); }, "\nset logscale x\nplot x\n"},
      {"removing the x log scale takes xy and unset lines",
       "\nset logscale xy\nunset logscale x\nset logscale y\nplot x\n",
       [](auto& t) { gs::RemoveLogScale(t, 0); }, "\nset logscale y\nplot x\n"},
      {"range reverse appended", "\nset yrange [0:5]\nplot x\n",
       [](auto& t) { gs::SetRangeReverse(t, 1, true); }, "\nset yrange [0:5] reverse\nplot x\n"},
      {"range reverse replaces noreverse", "\nset yrange [0:5] noreverse\nplot x\n",
       [](auto& t) { gs::SetRangeReverse(t, 1, true); }, "\nset yrange [0:5] reverse\nplot x\n"},
      {"range reverse inserted with an empty range", "\nplot x\n",
       [](auto& t) { gs::SetRangeReverse(t, 0, true); }, "\nset xrange [] reverse\nplot x\n"},
      {"range removed", "\nset xrange [0:1]\nplot x\n", [](auto& t) { gs::RemoveRange(t, 0); },
       "\nplot x\n"},
  });
}

TEST(AxisSettings, Readers) {
  EXPECT_FALSE(gs::GetTicsShown("\nplot x\n"));
  // Asks whether a direction is given at all, not which one: "out" and "in" both count.
  EXPECT_FALSE(gs::HasTicsDirection("\nplot x\n", 3));
  EXPECT_TRUE(gs::HasTicsDirection("\nset tics out\nplot x\n", 3));
  EXPECT_TRUE(gs::HasTicsDirection("\nset tics in\nplot x\n", 3));
  // A start, step and end list comes back whole, while a list of positions in parentheses is no
  // increment and reads as empty.
  EXPECT_EQ(gs::GetTicsIncrement("\nset xtics 0,1,10\nplot x\n", 0), "0,1,10");
  EXPECT_EQ(gs::GetTicsIncrement("\nset xtics 0.5\nplot x\n", 0), "0");
  EXPECT_EQ(gs::GetTicsIncrement("\nset xtics (1,2)\nplot x\n", 0), "");
  // "nomirror" holds "mirror" as its tail, so the reader has to tell the whole word from a part of
  // it.
  EXPECT_FALSE(gs::GetTicsMirror("\nset xtics nomirror\nplot x\n", 0));
  EXPECT_TRUE(gs::GetTicsMirror("\nset xtics mirror\nplot x\n", 0));
  // A combined "xy" line counts for x as well, which is why removing the x log scale in the table
  // above takes the "xy" line with it.
  EXPECT_TRUE(gs::GetLogScale("\nset logscale xy\nplot x\n", 0));
  EXPECT_FALSE(gs::GetLogScale("\nset logscale x\nplot x\n", 1));
  EXPECT_TRUE(gs::GetRangeReverse("\nset yrange [] reverse\nplot x\n", 1));
  EXPECT_TRUE(gs::GetGrid("\nset grid back linestyle 81\nplot x\n"));
  // With both lines present the unset line wins, although the set line is still there.
  EXPECT_FALSE(gs::GetBorder("\nset border 3\nunset border\nplot x\n"));
}

// The kind argument is 0 for the title, 1 for the x label and 2 for the y label. A new label goes
// between the existing quotes, so what follows them, such as an offset or a font, stays. A label
// line without quotes is not touched, and no second line is added for it.
TEST(LabelSettings, TitlesLabelsAndFonts) {
  expect_changes({
      {"x label inserted", "\nplot x\n", [](auto& t) { gs::SetLabel(t, 1, "Price"); },
       "\nset xlabel \"Price\"\nplot x\n"},
      {"x label replaced between the quotes", "\nset xlabel \"Price\" offset 1\nplot x\n",
       [](auto& t) { gs::SetLabel(t, 1, "Cost"); }, "\nset xlabel \"Cost\" offset 1\nplot x\n"},
      {"title beginning with a digit stays quoted behind a blank", "\nset title \"Old\"\nplot x\n",
       [](auto& t) { gs::SetLabel(t, 0, "2024 sales"); }, "\nset title \" 2024 sales\"\nplot x\n"},
      {"a full stop is escaped", "\nplot x\n", [](auto& t) { gs::SetLabel(t, 0, "v1.5"); },
       "\nset title \"v1\\.5\"\nplot x\n"},
      {"a title line without a quoted text is left", "\nset title\nplot x\n",
       [](auto& t) { gs::SetLabel(t, 0, "New"); }, "\nset title\nplot x\n"},
      {"a label that would end its string is refused", "\nplot x\n",
       [](auto& t) {
         // The label is written inside double quotes, so a quote within it would end the string
         // and gnuplot would run the rest as commands. The row expects the text unchanged, so a
         // refusal must come before any edit.
         EXPECT_FALSE(gs::SetLabel(t, 0, "a\" ; system(\"rm x\") ; \""));
         // gnuplot runs a backquoted part of a double-quoted string as a shell command and puts
         // its output there.
         EXPECT_FALSE(gs::SetLabel(t, 0, "`date`"));
         EXPECT_FALSE(gs::SetLabel(t, 0, "two\nlines"));
         // A final backslash would escape the closing quote and leave the string open.
         EXPECT_FALSE(gs::SetLabel(t, 0, "ends in \\"));
       },
       "\nplot x\n"},
      {"font appended to the label line", "\nset ylabel \"Y\"\nplot x\n",
       [](auto& t) { gs::SetFont(t, 2, "Courier", "10"); },
       "\nset ylabel \"Y\" font \"Courier,10\"\nplot x\n"},
      {"font inserted with an empty label", "\nplot x\n",
       [](auto& t) { gs::SetFont(t, 2, "Courier", "10"); },
       "\nset ylabel \"\" font \"Courier,10\"\nplot x\n"},
      {"font replaced", "\nset title \"T\" font \"Arial,14\"\nplot x\n",
       [](auto& t) { gs::SetFont(t, 0, "Courier", "9"); },
       "\nset title \"T\" font \"Courier,9\"\nplot x\n"},
      {"an empty font size changes nothing", "\nplot x\n",
       [](auto& t) { EXPECT_TRUE(gs::SetFont(t, 0, "Courier", "")); }, "\nplot x\n"},
  });
  // Reading back: the padding blank and the backslash are gone.
  std::string t = "\nplot x\n";
  // Meets both rewriting rules at once: the leading digit gets a blank in front and the full stop
  // a backslash, so the script holds " 2024 v1\.5" and the reader has to undo both.
  gs::SetLabel(t, 0, "2024 v1.5");
  EXPECT_EQ(gs::ReadLabel(t, 0), "2024 v1.5");

  std::string face, size;
  EXPECT_TRUE(gs::GetFont("\nset title \"T\" font \"Courier,10\"\nplot x\n", 0, face, size));
  EXPECT_EQ(face + "|" + size, "Courier|10");
  // A font without a size is not accepted, but the outputs are still set. They held Courier and 10
  // from the call before, so this also shows that old values are overwritten by the defaults,
  // Arial 14 for the title.
  EXPECT_FALSE(gs::GetFont("\nset title \"T\" font \"Courier\"\nplot x\n", 0, face, size));
  EXPECT_EQ(face + "|" + size, "Arial|14");
  // Three parts do not make a face and a size. The default size for an axis label is 12, not the
  // 14 of the title.
  EXPECT_FALSE(gs::GetFont("\nset xlabel \"T\" font \"a,b,c\"\nplot x\n", 1, face, size));
  EXPECT_EQ(face + "|" + size, "Arial|12");
}

// Words for the key are put on its line, and where there is none a "set key box linestyle 0" line
// is made first. New position and orientation words go to the end of the line and the old ones are
// taken out: "set key horizontal left" made vertical becomes "set key left vertical". An "unset
// key" line counts as a key line here and takes the word too.
TEST(KeySettings, PositionOrientationBoxAndSwitch) {
  expect_changes({
      {"key on inserts the key line before every plot", "\nplot x\nsplot x*y\n",
       [](auto& t) { gs::SetKeyOn(t, true); },
       "\nset key box linestyle 0\nplot x\nset key box linestyle 0\nsplot x*y\n"},
      {"key on with a key line only drops unset lines", "\nset key left\nunset key\nplot x\n",
       [](auto& t) { gs::SetKeyOn(t, true); }, "\nset key left\nplot x\n"},
      {"key off without a key line changes nothing", "\nplot x\n",
       [](auto& t) { gs::SetKeyOn(t, false); }, "\nplot x\n"},
      {"position replaces the old words at the end of the line", "\nset key box left top\nplot x\n",
       [](auto& t) { gs::SetKeyPosition(t, "bottom right"); },
       "\nset key box bottom right\nplot x\n"},
      {"horizontal without a key line", "\nplot x\n",
       [](auto& t) { gs::SetKeyHorizontal(t, true); },
       "\nset key box linestyle 0 horizontal\nplot x\n"},
      {"vertical replaces horizontal", "\nset key horizontal left\nplot x\n",
       [](auto& t) { gs::SetKeyHorizontal(t, false); }, "\nset key left vertical\nplot x\n"},
      {"outside", "\nset key inside\nplot x\n", [](auto& t) { gs::SetKeyOutside(t, true); },
       "\nset key outside\nplot x\n"},
      {"box line style replaced", "\nset key box linestyle 0 left\nplot x\n",
       [](auto& t) { gs::SetKeyBoxLineStyle(t, "2"); }, "\nset key box linestyle 2 left\nplot x\n"},
      {"box line style appended", "\nset key left\nplot x\n",
       [](auto& t) { gs::SetKeyBoxLineStyle(t, "2"); }, "\nset key left box linestyle 2\nplot x\n"},
      {"an unset key line takes the words", "\nunset key\nplot x\n",
       [](auto& t) { gs::SetKeyOutside(t, true); }, "\nunset key outside\nplot x\n"},
  });
  EXPECT_FALSE(gs::IsKeyOn("\nset key\nunset key\nplot x\n"));
  EXPECT_EQ(gs::GetKeyBoxLineStyle("\nset key box linestyle 3\nplot x\n"), 3);
  // Only a number behind the word linestyle is read. The bare 3 gives 0, the same answer as an
  // explicit "linestyle 0".
  EXPECT_EQ(gs::GetKeyBoxLineStyle("\nset key box 3\nplot x\n"), 0);
  // The words come back in a fixed order, left or right side first, whatever their order in the
  // script.
  EXPECT_EQ(gs::GetKeyPosition("\nset key top right\nplot x\n"), "right top");
  EXPECT_EQ(gs::GetKeyPosition("\nset key box\nplot x\n"), "");
  EXPECT_TRUE(gs::IsKeyHorizontal("\nset key horizontal\nplot x\n"));
  EXPECT_FALSE(gs::IsKeyOutside("\nset key inside\nplot x\n"));
}

// Contour placement is a number: 0 for none, 1 for base, 2 for surface and 3 for both. Smoothing
// is 1 for cubicspline and 2 for bspline. Setting the smoothing rewrites the whole line, so
// "levels 5" is gone afterwards, unlike the key and tics writers, which keep the other words.
TEST(ThreeDSettings, ReadersAndWriters) {
  expect_changes({
      {"smoothing rewrites the line", "\nset cntrparam levels 5\nsplot x*y\n",
       [](auto& t) { gs::SetContourSmoothing(t, 2); }, "\nset cntrparam bspline\nsplot x*y\n"},
      {"placement 0 leaves no contour line", "\nset contour base\nsplot x*y\n",
       [](auto& t) { gs::SetContourPlacement(t, 0); }, "\nsplot x*y\n"},
      {"placement both", "\nsplot x*y\n", [](auto& t) { gs::SetContourPlacement(t, 3); },
       "\nset contour both\nsplot x*y\n"},
      {"mapping before every plot and splot", "\nplot x\nsplot x*y\n",
       [](auto& t) { gs::SetMapping(t, "spherical"); },
       "\nset mapping spherical\nplot x\nset mapping spherical\nsplot x*y\n"},
      {"an empty mapping word", "\nsplot x*y\n", [](auto& t) { gs::SetMapping(t, ""); },
       "\nset mapping \nsplot x*y\n"},
      {"palette off drops its definitions", "\nset palette defined (0 \"blue\")\nsplot x*y\n",
       [](auto& t) { gs::SetPaletteOn(t, false); }, "\nsplot x*y\n"},
      {"parametric twice leaves one line", "\nsplot x*y\n",
       [](auto& t) {
         // The same call twice shows that a setting already there does not get a second line.
         gs::SetParametric(t, true);
         gs::SetParametric(t, true);
       },
       "\nset parametric\nsplot x*y\n"},
      {"surface off removes only set lines", "\nunset surface\nsplot x*y\n",
       [](auto& t) { gs::SetSurfaceOn(t, false); }, "\nsplot x*y\n"},
  });
  // A cntrparam line that names neither spline counts as no smoothing.
  EXPECT_EQ(gs::GetContourSmoothing("\nset cntrparam levels 5\nsplot x\n"), 0);
  EXPECT_EQ(gs::GetContourSmoothing("\nset cntrparam cubicspline\nsplot x\n"), 1);
  EXPECT_EQ(gs::GetContourPlacement("\nset contour surface\nsplot x\n"), 2);
  EXPECT_EQ(gs::GetMapping("\nset mapping cylindrical\nsplot x\n"), "cylindrical");
  EXPECT_TRUE(gs::IsSurfaceOn("\nunset surface\nsplot x\n"));  // the reader is unanchored
  EXPECT_FALSE(gs::IsParametric("\nsplot x\n"));
  EXPECT_TRUE(gs::IsPaletteOn("\nset palette gray\nsplot x\n"));
}

// Values are replaced inside an existing line where its form is recognised, and otherwise a line
// or a bracket is added. A range written into existing brackets gets blanks inside them, "[ 1:5
// ]", while a newly inserted one has none, "[1:5]".
TEST(StyleSettings, StyleBoxWidthClipRangesWidthAndColours) {
  expect_changes({
      {"style word replaced, the rest kept", "\nset style data lines lw 1\nplot x\n",
       [](auto& t) { gs::SetStyleData(t, "points"); }, "\nset style data points lw 1\nplot x\n"},
      {"a fill style line gets a data style line beside it", "\nset style fill solid\nplot x\n",
       [](auto& t) { gs::SetStyleData(t, "boxes"); },
       "\nset style fill solid\nset style data boxes\nplot x\n"},
      {"empty box width", "\nset boxwidth 0.5\nplot x\n", [](auto& t) { gs::SetBoxWidth(t, ""); },
       "\nset boxwidth\nplot x\n"},
      {"box width 2", "\nplot x\n", [](auto& t) { gs::SetBoxWidth(t, "2"); },
       "\nset boxwidth 2\nplot x\n"},
      {"clip two leaves one clip line", "\nunset clip\nset clip points\nplot x\n",
       [](auto& t) { gs::SetClipMode(t, "two"); }, "\nset clip two\nplot x\n"},
      {"clip off without a clip line", "\nplot x\n", [](auto& t) { gs::SetClipOff(t); },
       "\nplot x\n"},
      {"clip off with a clip line", "\nset clip one\nplot x\n", [](auto& t) { gs::SetClipOff(t); },
       "\nset clip one\nunset clip\nplot x\n"},
      {"range replaced in its brackets", "\nset yrange [0:1] writeback\nplot x\n",
       [](auto& t) { gs::SetAxisRange(t, 1, "1", "5"); },
       "\nset yrange [ 1:5 ] writeback\nplot x\n"},
      {"range inserted", "\nplot x\n", [](auto& t) { gs::SetAxisRange(t, 1, "1", "5"); },
       "\nset yrange [1:5]\nplot x\n"},
      {"range without a blank before the bracket gets another", "\nset xrange[0:1]\nplot x\n",
       [](auto& t) { gs::SetAxisRange(t, 0, "2", "3"); }, "\nset xrange[0:1] [2:3]\nplot x\n"},
      {"colours replace earlier rectangles",
       "\nset object 2 rectangle from graph 0,0 to graph 1,1 fc rgb \"red\"\nplot x\n",
       [](auto& t) {
         // New lines go directly before the plot, so the area colour, set first, ends up above the
         // background colour. The old object 2 line must go even though it writes its colour as
         // "fc rgb" and its corners differently.
         gs::SetAreaColour(t, "ffffff");
         gs::SetBackgroundColour(t, "e0e6ef");
       },
       "\nset object 2 rectangle from graph 0, graph 0 to graph 1, graph 1 fillcolor rgbcolor "
       "\"#ffffff\" behind fs noborder\nset object 1 rectangle from screen 0,0 to screen 1,1 "
       "fillcolor rgbcolor \"#e0e6ef\" behind fs noborder\nplot x\n"},
      {"a colour that is no colour is refused", "\nplot x\n",
       [](auto& t) { EXPECT_FALSE(gs::SetAreaColour(t, "fff\" ; system(\"x")); }, "\nplot x\n"},
  });
  EXPECT_EQ(gs::GetStyleData("\nset style data lines\nplot x\n"), "lines");
  EXPECT_EQ(gs::GetBoxWidth("\nset boxwidth 0.5\nplot x\n"), "0.5");
  EXPECT_EQ(gs::GetBoxWidth("\nset boxwidth relative\nplot x\n"), "");
  // A width has to begin with a digit, so "0.5" is read and ".5" is not.
  EXPECT_EQ(gs::GetBoxWidth("\nset boxwidth .5\nplot x\n"), "");
  EXPECT_EQ(gs::GetClipMode("\nset clip points\nplot x\n"), "points");
  // Both spellings, lw and linewidth, are read, on plot and splot lines alike. A script without
  // either gives -1, which no real width can be mistaken for.
  EXPECT_EQ(gs::GetLineWidth("\nplot x lw 3\n"), 3);
  EXPECT_EQ(gs::GetLineWidth("\nsplot x*y linewidth 4\n"), 4);
  EXPECT_EQ(gs::GetLineWidth("\nplot x\n"), -1);

  // An open lower end counts as a range with an empty minimum, but an open upper end is not
  // accepted. Rows that are not found expect "-" twice, the value the loop puts in beforehand.
  const struct {
    std::string text;
    bool found;
    std::string min, max;
  } ranges[] = {
      {"\nset xrange [0:10]\nplot x\n", true, "0", "10"},
      {"\nset xrange [ * : * ]\nplot x\n", true, "*", "*"},
      {"\nset xrange [:5]\nplot x\n", true, "", "5"},
      {"\nset xrange [5:]\nplot x\n", false, "-", "-"},
      {"\nset xrange [1:2:3]\nplot x\n", false, "-", "-"},
      {"\nset xrange[0:10]\nplot x\n", false, "-", "-"},
  };
  for (const auto& r : ranges) {
    // The marker shows whether a failed read leaves the outputs alone: had the reader cleared
    // them, the comparison would see "|" in place of "-|-".
    std::string lo = "-", hi = "-";
    EXPECT_EQ(gs::GetAxisRange(r.text, 0, lo, hi), r.found) << r.text;
    EXPECT_EQ(lo + "|" + hi, r.min + "|" + r.max) << r.text;
  }
}

// A script holding every setting group: writing back what the readers give
// leaves it byte for byte; changing one setting changes only its lines.
const std::string kFull =
    "# VOSKET GLOBAL STYLES HEADER - START\r\n"
    "set style line 81 lt 0 lc rgb \"#808080\" # dash\r\n"
    "# VOSKET GLOBAL STYLES HEADER - END\r\n"
    "set title \"Residual Plot\" font \"Courier,10\"\r\n"
    "set xlabel \"Observation\"\r\n"
    "set ylabel \"Residual\"\r\n"
    "set xtics nomirror rotate 5\r\n"
    "set ytics mirror\r\n"
    "set xrange [ 0:20 ]\r\n"
    "set yrange [ -3:3 ] reverse\r\n"
    "set style data linespoints\r\n"
    "set key box linestyle 2 outside right top horizontal\r\n"
    "set grid back linestyle 81\r\n"
    "set border 3 back linestyle 80\r\n"
    "plot \"D000.GNU\" using 1:2 lw 2 title \"resid\"\r\n"
    "quit\r\n";

// Values are read from the constant kFull and written to t, so an earlier write cannot change what
// a later reader sees. The settings written here are present in kFull already, so a writer that
// adds a line or moves a word for good makes the final comparison fail.
TEST(SettingGroups, WritingBackWhatWasReadChangesNothing) {
  std::string t = kFull;
  // Stops at kind 2 because kFull has no z label line to write back to.
  for (int kind = 0; kind <= 2; ++kind) gs::SetLabel(t, kind, gs::ReadLabel(kFull, kind));
  std::string face, size;
  gs::GetFont(kFull, 0, face, size);
  gs::SetFont(t, 0, face, size);
  for (int axis = 0; axis <= 1; ++axis) {
    gs::SetTicsMirror(t, axis, gs::GetTicsMirror(kFull, axis));
    // For x this writes 5 back. The y line has no number, so an empty increment is written and has
    // to leave the line as it is.
    gs::SetTicsIncrement(t, axis, gs::GetTicsIncrement(kFull, axis));
    std::string lo, hi;
    // Must hold before the write below, or bounds that were never read would go into the script.
    ASSERT_TRUE(gs::GetAxisRange(kFull, axis, lo, hi));
    // The writer puts blanks inside the brackets, so this gives the same bytes only because kFull
    // has its ranges in that form, "[ 0:20 ]".
    gs::SetAxisRange(t, axis, lo, hi);
  }
  gs::SetTicsRotate(t, 0, gs::GetTicsRotate(kFull, 0));
  gs::SetRangeReverse(t, 1, gs::GetRangeReverse(kFull, 1));
  gs::SetStyleData(t, gs::GetStyleData(kFull));
  // In the order the properties sheet applies them.
  gs::SetKeyOutside(t, gs::IsKeyOutside(kFull));
  // The position has to come before the orientation, as both go to the end of the key line. Going
  // by the moves shown in the next test, the line passes through "outside horizontal right top"
  // and ends as "outside right top horizontal", the order in kFull; the other way round,
  // horizontal would stay in front.
  gs::SetKeyPosition(t, gs::GetKeyPosition(kFull));
  gs::SetKeyHorizontal(t, gs::IsKeyHorizontal(kFull));
  // The reader gives a number but the writer takes text.
  gs::SetKeyBoxLineStyle(t, std::to_string(gs::GetKeyBoxLineStyle(kFull)));
  gs::SetKeyOn(t, gs::IsKeyOn(kFull));
  gs::SetGrid(t, gs::GetGrid(kFull));
  gs::SetBorder(t, gs::GetBorder(kFull));
  // Compares the line ends too, so a lost carriage return fails here.
  EXPECT_EQ(t, kFull);
}

// The expected script is built from kFull by exchanging one line, so the cases need to name only
// the old and the new line. An old line has to match kFull to the letter: otherwise nothing is
// exchanged and the case fails.
TEST(SettingGroups, OneChangeTouchesOnlyItsLine) {
  const struct {
    const char* what;
    std::function<void(std::string&)> change;
    std::string old_line, new_line;
  } cases[] = {
      {"title", [](auto& t) { gs::SetLabel(t, 0, "Fitted"); },
       "set title \"Residual Plot\" font \"Courier,10\"",
       "set title \"Fitted\" font \"Courier,10\""},
      {"key position", [](auto& t) { gs::SetKeyPosition(t, "bottom left"); },
       "set key box linestyle 2 outside right top horizontal",
       "set key box linestyle 2 outside horizontal bottom left"},
      {"key orientation", [](auto& t) { gs::SetKeyHorizontal(t, false); },
       "set key box linestyle 2 outside right top horizontal",
       "set key box linestyle 2 outside right top vertical"},
      {"x range", [](auto& t) { gs::SetAxisRange(t, 0, "1", "9"); }, "set xrange [ 0:20 ]",
       "set xrange [ 1:9 ]"},
      {"style", [](auto& t) { gs::SetStyleData(t, "lines"); }, "set style data linespoints",
       "set style data lines"},
      {"tics increment", [](auto& t) { gs::SetTicsIncrement(t, 0, "2"); },
       "set xtics nomirror rotate 5", "set xtics nomirror rotate 2"},
      {"y reverse", [](auto& t) { gs::SetRangeReverse(t, 1, false); },
       "set yrange [ -3:3 ] reverse", "set yrange [ -3:3 ] noreverse"},
  };
  for (const auto& c : cases) {
    std::string t = kFull;
    c.change(t);
    // The line break is part of the search, so the match runs to the end of the line and the new
    // line must keep its CRLF.
    EXPECT_EQ(t, gs::ReplaceAll(kFull, c.old_line + "\r\n", c.new_line + "\r\n")) << c.what;
  }
  // The colour and 3D groups insert their lines before the plot line.
  std::string t = kFull;
  // The first call inserts the rectangle line and the second must replace it. Had the ffffcc line
  // been left behind, the removal of the ffffdd line below would not lead back to kFull.
  gs::SetAreaColour(t, "ffffcc");
  EXPECT_EQ(gs::GetAreaColour(t), "ffffcc");
  gs::SetAreaColour(t, "ffffdd");
  EXPECT_EQ(gs::GetAreaColour(t), "ffffdd");
  // The line taken out ends in CRLF, so this also shows that an inserted line takes on the
  // script's own line ends.
  EXPECT_EQ(gs::ReplaceAll(t,
                           "set object 2 rectangle from graph 0, graph 0 to graph 1, graph 1 "
                           "fillcolor rgbcolor \"#ffffdd\" behind fs noborder\r\n",
                           ""),
            kFull);
  // Starts afresh, so that the colour line is not part of the comparison below.
  t = kFull;
  gs::SetContourPlacement(t, 1);
  gs::SetMapping(t, "cartesian");
  EXPECT_EQ(gs::GetContourPlacement(t), 1);
  EXPECT_EQ(gs::GetMapping(t), "cartesian");
  // The two inserted lines are taken out one by one, so their order is not checked, only that
  // nothing else changed.
  EXPECT_EQ(gs::ReplaceAll(gs::ReplaceAll(t, "set contour base\r\n", ""),
                           "set mapping cartesian\r\n", ""),
            kFull);
}

}  // namespace
}  // namespace vk::fe
