// The graph properties sheet without widgets: its values read from a script,
// the Axes page's checks, and the writing back into the script.
#include "frontend/graphs/graph_properties.hpp"

#include <gtest/gtest.h>

#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe {
namespace {

// Shared by the property tests, with CRLF line ends. It holds a manual x range, a logarithmic y
// axis without a range, and no grid line, so each group of values has something to be read from or
// missed. Tests that apply values copy it into a std::string first, because ApplyGraphProperties
// rewrites the text it is given.
const char* const kTwoD =
    "set title \"Sales\"\r\nset xlabel \"Year\"\r\nset key right top\r\nset style data fsteps\r\n"
    "set xrange [1:10]\r\nset logscale y\r\nplot \"d.vkd\" using 1:2\r\n";

TEST(GraphProperties, ReadsThePagesFromTheScript) {
  GraphViewValues view;
  view.grid = true;
  view.font_size_name = "small";  // the default: the combo opens at Small
  const GraphPropertyValues v = ReadGraphProperties(kTwoD, view);
  EXPECT_EQ(v.title, "Sales");
  EXPECT_TRUE(v.show_grid);  // from the view, not the script
  // An index in the sheet's font list: Small is 1, and writing 3 back gives Large in the test
  // further down.
  EXPECT_EQ(v.font_size, 1);
  EXPECT_EQ(v.key_position, 2);
  EXPECT_EQ(v.line_style, 10);  // F-Steps
  EXPECT_FALSE(v.three_d);
  EXPECT_EQ(v.axis[0].label, "Year");
  EXPECT_FALSE(v.axis[0].auto_range);
  // The ends of [1:10] are kept as text, and having them is what turns the automatic range off.
  EXPECT_EQ(v.axis[0].minimum, "1");
  EXPECT_EQ(v.axis[0].maximum, "10");
  EXPECT_TRUE(v.axis[1].log);
  // No yrange line is there, so y stays automatic although its scale is logarithmic.
  EXPECT_TRUE(v.axis[1].auto_range);
  EXPECT_EQ(v.tics, 1);
  // Key positions from their words; none and "right top" both give T/R.
  const struct {
    const char* line;
    // Row times three plus column, counted from the top left: "left bottom" is 2*3+0 = 6, "bottom
    // right" 2*3+2 = 8, a lone "center" 1*3+1 = 4. The two words may come in either order.
    int position;
  } keys[] = {{"", 2},
              {"set key center\r\n", 4},
              {"set key left bottom\r\n", 6},
              {"set key center top\r\n", 1},
              {"set key bottom right\r\n", 8}};
  for (const auto& k : keys)
    EXPECT_EQ(ReadGraphProperties(std::string(k.line) + "plot x\r\n", view).key_position,
              k.position)
        << k.line;
}

TEST(GraphProperties, ApplyingUnchangedValuesKeepsTheSettings) {
  std::string text = kTwoD;
  const GraphPropertyValues v = ReadGraphProperties(text, {});
  QString font;
  int width = 0;
  // An empty string means accepted. Font and width come back through the references and not in the
  // script, since they belong to the window's render settings.
  EXPECT_EQ(ApplyGraphProperties(text, v, font, width), QString());
  // Applied again from the written text, the values stay the same.
  const GraphPropertyValues again = ReadGraphProperties(text, {});
  EXPECT_EQ(again.title, "Sales");
  EXPECT_EQ(again.line_style, 10);
  // Index 10 has to turn back into the same gnuplot word, so both directions of the style list are
  // covered.
  EXPECT_EQ(GnuplotScript::GetStyleData(text), "fsteps");
  EXPECT_EQ(again.axis[0].minimum, "1");
  EXPECT_TRUE(again.axis[1].log);
  EXPECT_EQ(again.key_position, 2);
  EXPECT_EQ(font, "Small");
  // A 2D script gains no 3D settings.
  EXPECT_EQ(text.find("parametric"), std::string::npos);
  EXPECT_EQ(text.find("contour"), std::string::npos);
  EXPECT_EQ(text.find("zlabel"), std::string::npos);
}

TEST(GraphProperties, TheGridSwitchAndTheTitleAreWritten) {
  std::string text = kTwoD;
  GraphPropertyValues v = ReadGraphProperties(text, {});
  v.show_grid = true;
  v.title = "Revenue";
  v.font_size = 3;
  v.line_width = 4;
  QString font;
  int width = 0;
  EXPECT_EQ(ApplyGraphProperties(text, v, font, width), QString());
  // The script had no grid line, so the one found here was put in by the switch.
  EXPECT_NE(text.find("set grid back linestyle 81"), std::string::npos);
  EXPECT_EQ(GnuplotScript::ReadLabel(text, 0), "Revenue");
  EXPECT_EQ(font, "Large");
  EXPECT_EQ(width, 4);
}

TEST(GraphProperties, ALabelWithAQuoteIsRefusedAndNothingChanges) {
  const struct {
    int axis;  // -1: the title
    // Compared whole: the blank at the end of the axis messages counts, and the title's message
    // has none.
    const char* message;
  } cases[] = {
      {-1, "Graph titles cannot contain \", ' or ` characters, please correct and reapply."},
      {0, "Graph X-label cannot contain \", ' or ` characters, please correct and reapply. "},
      {1, "Graph Y-label cannot contain \", ' or ` characters, please correct and reapply. "},
  };
  for (const auto& c : cases) {
    std::string text = kTwoD;
    GraphPropertyValues v = ReadGraphProperties(text, {});
    // A valid change next to the refused one. The text must still equal the start, which shows
    // that the labels are checked before anything is written.
    v.show_grid = true;
    (c.axis < 0 ? v.title : v.axis[c.axis].label) = "Bob's";
    QString font;
    int width = 0;
    EXPECT_EQ(ApplyGraphProperties(text, v, font, width), QString(c.message));
    EXPECT_EQ(text, kTwoD);
  }
}

// One entry is an interval and three are beginning, interval and end; two are refused, while a
// trailing comma as in "5," still counts as one. With three, the end must exceed the beginning and
// the interval must fit between them: "1,2,10" passes as 2 fits in 10-1 = 9, "1,20,10" fails as 20
// does not.
TEST(GraphProperties, TicIntervalChecks) {
  const struct {
    const char* text;
    const char* message;  // empty: passes
  } cases[] = {
      {"5", ""},
      {"", ""},
      {"5,", ""},
      {"1,2,10", ""},
      {"0,5,100",
       "Invalid format for X custom tic interval string.  Please check that 1st entry is a valid "
       "number."},
      {"10,5,0",
       "Invalid format for X custom tic interval string.  Please check that 3rd entry is a valid "
       "number."},
      {"0.5,1,0.2",
       "Invalid X tic interval limits.  Please check that 3rd entry is larger than the 1st."},
      {"1,20,10",
       "Invalid X tic interval limits.  Please check that interval specified does not exceed the "
       "difference between the beginning and end limits."},
      {"1,2",
       "Invalid format for X custom tic interval string.  Please check that there is either 1 "
       "entry for <interval> OR 3 entries separated by 2 commas in the form "
       "<beginning>,<interval>,<end> eg. 0,5,100."},
      {"a",
       "Invalid format for X custom tic interval string.  Please check that the entry is a valid "
       "number."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckTicInterval("X", c.text), QString(c.message)) << c.text;
}

TEST(GraphProperties, LogscaleRangeAndNumericFilter) {
  const QString m =
      "Invalid range specified for Y logscale.  Please check the range is above zero.";
  // The last two arguments are the log switch and the automatic range. Either end at or below zero
  // is refused, but only with log on and the range given by hand.
  EXPECT_EQ(CheckLogscaleRange("Y", "0", "10", true, false), m);
  EXPECT_EQ(CheckLogscaleRange("Y", "1", "-2", true, false), m);
  EXPECT_EQ(CheckLogscaleRange("Y", "0", "10", true, true), QString());
  EXPECT_EQ(CheckLogscaleRange("Y", "0", "10", false, false), QString());
  EXPECT_EQ(FilterNumericText("1, 5"), "1, 5");
  // Text with nothing to drop comes back as it was, blank included; once a letter has to go, the
  // blank goes with it.
  EXPECT_EQ(FilterNumericText("1a, 5"), "1,5");
}

}  // namespace
}  // namespace vk::fe
