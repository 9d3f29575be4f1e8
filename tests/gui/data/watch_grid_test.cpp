// The Watch and Temporary Variables grids filled from a breakpoint's answers.
#include "frontend/data/watch_grid.hpp"

#include <gtest/gtest.h>

using namespace vk::fe;

namespace {
// Flattens the rows into one string, a line per row, so that a single comparison covers names,
// lengths, values, element texts and row order. An empty row reads "||", and elements follow the
// value, so "V|5||[1] 1" has an empty value and one element.
std::string texts(const std::vector<WatchRow>& rows) {
  std::string s;
  for (const WatchRow& r : rows) {
    s += r.name + "|" + r.length + "|" + r.value;
    for (const std::string& e : r.elements) s += "|" + e;
    s += "\n";
  }
  return s;
}
}  // namespace

TEST(WatchGrid, TempGridHasTheEngineNamesAndShowsMissingAsNull) {
  EXPECT_STREQ(kTempVariableNames.front(), "T");
  EXPECT_STREQ(kTempVariableNames[9], "R2");
  EXPECT_STREQ(kTempVariableNames[55], "PI");
  EXPECT_STREQ(kTempVariableNames.back(), "T1");
  // The seed "old" tells a slot that was written from one that was left alone.
  std::vector<std::string> values(kTempVariableCount, "old");
  // The blanks around 2.5 are trimmed and -99999.0 turns into NULL. LENGTH says 80 but only three
  // D values follow, so the fourth slot keeps its seed.
  FillTempValues(values, {"<NAME>$TEMVAR</NAME><LENGTH>80</LENGTH><D> 2.5 </D><D>-99999.0</D>"
                          "<D>3</D>",
                          "<NAME>X</NAME><LENGTH>1</LENGTH><D>9</D>"});
  ASSERT_EQ(values.size(), kTempVariableCount);
  EXPECT_EQ(values[0], "2.5");
  EXPECT_EQ(values[1], "NULL");
  EXPECT_EQ(values[2], "3");
  EXPECT_EQ(values[3], "old");
  // Answers that are not the temporary variables' change nothing.
  FillTempValues(values, {"<NAME>X</NAME><LENGTH>1</LENGTH><D>9</D>"});
  EXPECT_EQ(values[0], "2.5");
}

TEST(WatchGrid, AnswersFillTheirRowsAndClearedRowsGo) {
  struct Case {
    const char* what;
    std::vector<WatchRow> rows;
    std::vector<std::string> requests;
    std::string expected;
  };
  // Leads the answers of each case. No row is called $TEMVAR, so its value must not turn up in the
  // expected texts.
  const std::string temvar = "<NAME>$TEMVAR</NAME><LENGTH>80</LENGTH><D>1</D>";
  // Element labels count the values that are kept: with the third of five missing, 4 is shown as
  // [3], while the length stays 5.
  const Case cases[] = {
      {"one value",
       {{"X", "", "", {}}, {"", "", "", {}}},
       {temvar, "<NAME>X</NAME><LENGTH>1</LENGTH><D> 5.0 </D>"},
       "X|1|5.0\n||\n"},
      {"five values become element rows; missing and blank values are left out",
       {{"V", "", "", {}}, {"", "", "", {}}},
       {temvar, "<NAME>V</NAME><LENGTH>5</LENGTH><D>1</D><D>2</D><D>missing</D><D>4</D><D>5</D>"},
       "V|5||[1] 1|[2] 2|[3] 4|[4] 5\n||\n"},
      {"an unknown name",
       {{"NOSUCH", "3", "old", {"[1] 7"}}, {"", "", "", {}}},
       {temvar, "<NAME>NOSUCH</NAME><LENGTH>missing</LENGTH>"},
       "NOSUCH||Variable not found\n||\n"},
      {"a cleared name goes, the entry row stays",
       {{"A", "", "", {}}, {"  ", "2", "", {"[1] 1"}}, {"B", "", "", {}}, {"", "", "", {}}},
       {temvar, "<NAME>A</NAME><LENGTH>1</LENGTH><D>1</D>",
        "<NAME>B</NAME><LENGTH>1</LENGTH><D>2</D>"},
       "A|1|1\nB|1|2\n||\n"},
      {"the last row of a name takes the answer; names match in exact case",
       {{"X", "", "", {}}, {"X", "", "", {}}, {"x", "", "", {}}, {"", "", "", {}}},
       {temvar, "<NAME>X</NAME><LENGTH>1</LENGTH><D>4</D>"},
       "X||\nX|1|4\nx||\n||\n"},
      {"a name without answer keeps its texts; later answers still fill",
       {{"P", "1", "8", {}}, {"Q", "", "", {}}, {"", "", "", {}}},
       {temvar, "<NAME>P</NAME>", "<NAME>Q</NAME><LENGTH>1</LENGTH><D>6</D>"},
       "P|1|8\nQ|1|6\n||\n"},
  };
  for (const Case& c : cases) {
    // Filling edits, removes and keeps rows in place, so each case works on a copy of its const
    // rows.
    std::vector<WatchRow> rows = c.rows;
    FillWatchRows(rows, c.requests);
    EXPECT_EQ(texts(rows), c.expected) << c.what;
  }
}
