// The header banner's text block (words, wrapping, the "..." cut, alignment)
// and the variable pages' tree of available variables with its Add rules.
#include <gtest/gtest.h>

#include "frontend/wizards/paragraph.hpp"
#include "frontend/wizards/variable_tree.hpp"

namespace vk::fe::wiz {
namespace {

// Every character 10 units wide, lines 10 high.
CParagraph::Extent fixed_width(const QString& s) { return {10 * static_cast<int>(s.size()), 10}; }

QStringList texts(const std::vector<CParagraph::Line>& lines) {
  QStringList out;
  for (const auto& l : lines) out << l.text;
  return out;
}

TEST(Paragraph, SplitsWordsWithTheirBlanks) {
  const struct {
    const char* text;
    QStringList words;
  } cases[] = {
      {"", {""}},
      {"one", {"one"}},
      {"one two", {"one ", "two"}},
      {"one   two ", {"one ", "two ", ""}},
      // A line end becomes a blank of its own next to the kept blank.
      {"one \r\ntwo", {"one ", " ", "two"}},
      {"one\r\ntwo", {"one ", "two"}},
  };
  for (const auto& c : cases) {
    CParagraph p;
    p.SetText(c.text);
    EXPECT_EQ(p.words(), c.words) << c.text;
    EXPECT_EQ(p.GetText(), QString(c.text));
  }
}

TEST(Paragraph, WrapsAtWordsAndCutsWithDots) {
  // Width 100 holds nine characters after the pen's start at 2.
  CParagraph p("aaa bbb ccc ddd eee", 50, 16, 100, 45);
  auto lines = p.Layout(fixed_width);
  EXPECT_EQ(texts(lines), (QStringList{"aaa bbb ", "ccc ddd ", "eee"}));
  EXPECT_EQ(lines[0].x, 52);
  EXPECT_EQ(lines[0].y, 18);
  EXPECT_EQ(lines[1].y, 28);
  // Two lines of room: the second ends after what fits, with "...".
  p.SetMaxHeight(25);
  lines = p.Layout(fixed_width);
  EXPECT_EQ(texts(lines), (QStringList{"aaa bbb ", "ccc ..."}));
  // One line of room and not even a word and the dots: only the dots.
  CParagraph tight("abcdefgh ijkl", 0, 0, 100, 15);
  EXPECT_EQ(texts(tight.Layout(fixed_width)), QStringList{"..."});
  // A first word wider than the block leaves an empty first line.
  CParagraph wide("abcdefghijklmn", 0, 0, 100, 100);
  EXPECT_EQ(texts(wide.Layout(fixed_width)), (QStringList{"", "abcdefghijklmn"}));
}

TEST(Paragraph, AlignsLinesWithinTheWidth) {
  const struct { int alignment, x; } cases[] = {{0, 2}, {1, (100 - 52) / 2 + 2}, {2, 100 - 52 - 2}};
  for (const auto& c : cases) {
    CParagraph p("abcde", 0, 0, 100, 50);
    p.SetAlignment(c.alignment);
    const auto lines = p.Layout(fixed_width);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, c.x) << c.alignment;
  }
  CParagraph empty;
  empty.SetMaxWidth(100);
  empty.SetMaxHeight(50);
  EXPECT_TRUE(texts(empty.Layout(fixed_width)).isEmpty());
}

TEST(VariableTree, ShowsEachNameOnceUnderTheFirstNodeThatHasIt) {
  VariableSource s;
  s.datasets = "|/data/first.csv|/data/broken.csv|/data/second.xls|";
  s.read_names = [](const std::string& location) -> std::string {
    if (location == "/data/first.csv") return "|income|AGE|";
    if (location == "/data/second.xls") return "|INCOME|age2|";
    return "|";
  };
  s.memory = "|Income|X|";
  const auto tree = FillVariableTree(s);
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].text, "first.csv");
  EXPECT_EQ(tree[0].children, (std::vector<std::string>{"income", "AGE"}));
  EXPECT_EQ(tree[1].text, "broken.csv");
  EXPECT_TRUE(tree[1].children.empty());
  EXPECT_EQ(tree[2].children, std::vector<std::string>{"age2"});
  EXPECT_EQ(tree[3].text, "System");
  EXPECT_EQ(tree[3].image, kImageSystem);
  EXPECT_EQ(tree[3].children, std::vector<std::string>{"X"});
  // Nothing anywhere: "System" stands alone.
  const auto bare = FillVariableTree(VariableSource{});
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].text, "System");
}

TEST(VariableTree, AddTakesVariablesAndNodes) {
  const TreeItem node{"first.csv", false, {"income", "AGE", "x"}};
  const TreeItem variable{"GNP", true, {}};
  const TreeItem system_empty{"System", false, {}};
  std::vector<std::string> list{"X", "   "};
  AddVariables(list, node);  // x is there already, in another case
  EXPECT_EQ(list, (std::vector<std::string>{"X", "income", "AGE"}));
  AddVariables(list, variable);
  AddVariables(list, variable);
  AddVariables(list, system_empty);
  EXPECT_EQ(list, (std::vector<std::string>{"X", "income", "AGE", "GNP"}));
  EXPECT_TRUE(IsInList(list, "gnp"));

  std::vector<std::string> dep;
  AddDependent(dep, node);
  AddDependent(dep, system_empty);
  EXPECT_TRUE(dep.empty());
  AddDependent(dep, variable);
  AddDependent(dep, TreeItem{"EMPLOY", true, {}});
  EXPECT_EQ(dep, std::vector<std::string>{"EMPLOY"});
}

}  // namespace
}  // namespace vk::fe::wiz
