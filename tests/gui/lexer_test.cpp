// Colouring and folding of command-language scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/editor/vosket_lexer.hpp"

using namespace vk::fe;

namespace {

// Table-driven checks of the script lexer. A row's text goes into a MemoryDocument, is lexed with
// the default word lists, and the style of one character or the fold level of each line is
// compared with the row. The row's name becomes part of the test's name, so names must stay
// distinct within a table once their punctuation is replaced. Two further tests look at the word
// lists directly and at a restyle that starts in the middle of a document.
struct StyleCase {
  const char* name;
  const char* text;
  const char* needle;  // the character checked is needle's first, found after `after`
  const char* after;   // nullptr: from the start
  int style;
};

// The search for needle starts just past the end of `after`. In "OLS Y X &\n& / LIST" the newline
// is at 9, so the search starts at 10 and finds the second &, not the one at 8.
int style_at(const MemoryDocument& doc, const char* needle, const char* after) {
  long from = 0;
  if (after)
    from = static_cast<long>(doc.text().find(after)) + static_cast<long>(std::string(after).size());
  return doc.styleOf(needle, from);
}

// A word's style depends on its place as well as its spelling: RESTRICT is an option after a slash
// though it is also a command, and STAT before the slash is a plain word once OLS has opened the
// command. Which words count as options depends on the command too, so HISTO after OLS stays
// plain. Since the first match is checked, "Y" means the variable at offset 4, not the start of
// YHAT. The rows with \n cover what passes from line to line: the command, an open comment and the
// effect of an unclosed string.
const StyleCase kStyleCases[] = {
    {"command word", "OLS Y X / LIST PREDICT=YHAT", "OLS", nullptr, kStyleCommand},
    {"variable before slash", "OLS Y X / LIST PREDICT=YHAT", "Y", nullptr, kStyleWord},
    {"option after slash", "OLS Y X / LIST PREDICT=YHAT", "LIST", nullptr, kStyleOption},
    {"option before equals", "OLS Y X / LIST PREDICT=YHAT", "PREDICT", nullptr, kStyleOption},
    {"value after equals", "OLS Y X / LIST PREDICT=YHAT", "YHAT", nullptr, kStyleWord},
    {"equals is an operator", "OLS Y X / LIST PREDICT=YHAT", "=", nullptr, kStyleOperator},
    {"command word after slash is an option", "OLS Y X / RESTRICT", "RESTRICT", nullptr,
     kStyleOption},
    {"second command word before slash", "OLS Y STAT / LIST", "STAT", nullptr, kStyleWord},
    {"word not an option of this command", "OLS Y X / HISTO", "HISTO", nullptr, kStyleWord},
    {"substring of a longer option counts", "OLS Y X / COR", "COR", nullptr, kStyleOption},
    {"excluded option word", "SYSTEM 2 / STDERROR", "STDERROR", nullptr, kStyleWord},
    {"2SLS is a command", "2SLS Y X", "2SLS", nullptr, kStyleCommand},
    // The engine's own words and their abbreviations are commands too.
    {"OLSQ is a command", "OLSQ Y X / ANOVA", "OLSQ", nullptr, kStyleCommand},
    {"OLSQ takes the options of OLS", "OLSQ Y X / ANOVA", "ANOVA", nullptr, kStyleOption},
    {"SMPL is a command", "SMPL 1 10", "SMPL", nullptr, kStyleCommand},
    {"STATS is a command", "STATS Y X", "STATS", nullptr, kStyleCommand},
    {"STATS takes the options of STAT", "STATS Y X / PCOR", "PCOR", nullptr, kStyleOption},
    {"abbreviation of a catalogue word", "NONP Y X", "NONP", nullptr, kStyleCommand},
    {"word past eight characters", "DIMENSION X 3", "DIMENSION", nullptr, kStyleCommand},
    {"two letters are no abbreviation", "OL Y X", "OL", nullptr, kStyleWord},
    {"not a command at all", "XYZ Y X", "XYZ", nullptr, kStyleWord},
    {"number", "GENR Z=3.14", "3", nullptr, kStyleNumber},
    {"number after point", "GENR Z=3.14", ".14", nullptr, kStyleNumber},
    {"multiplication star", "GENR Z=X*Y", "*", nullptr, kStyleDefault},
    {"comment line", "* a remark", "a remark", nullptr, kStyleComment},
    {"comment after blanks", "   * a remark", "a remark", nullptr, kStyleComment},
    {"tab before star is no comment", "\t* a remark", "*", nullptr, kStyleDefault},
    {"string", "TITLE \"my title\" X", "my", nullptr, kStyleString},
    {"after a closed string", "TITLE \"my title\" X", "X", nullptr, kStyleWord},
    {"doubled quote stays in string", "TITLE \"a\"\"b c\" X", "b c", nullptr, kStyleString},
    {"unclosed string", "TITLE \"open\n", "open", nullptr, kStyleStringEol},
    {"single quote", "GENR Y='A'", "'", nullptr, kStyleDefault},
    {"parenthesis", "GENR Y=LOG(X)", "(", nullptr, kStyleOperator},
    {"continuation mark", "OLS Y X &\nZ / LIST", "&", nullptr, kStyleContinuation},
    {"option on continued line", "OLS Y X &\nZ / LIST", "LIST", nullptr, kStyleOption},
    {"slash starting a continued line is not seen", "OLS Y X &\n/ LIST", "LIST", nullptr,
     kStyleWord},
    {"leading & of a continued line", "OLS Y X &\n& / LIST", "LIST", nullptr, kStyleOption},
    {"leading & styled", "OLS Y X &\n& / LIST", "&", "\n", kStyleContinuation},
    {"comment continued by &", "* remark &\nstill remark", "still", nullptr, kStyleComment},
    {"remembered command on a later line", "OLS Y X\nZ / LIST", "LIST", nullptr, kStyleOption},
    {"command on the next line", "OLS Y X\nSTAT Z", "STAT", nullptr, kStyleCommand},
    {"line after unclosed string keeps its command", "PRINT \"a\nOLS Y / LIST", "OLS", "\n",
     kStyleWord},
    {"star after unclosed string opens no comment", "PRINT \"a\n* x", "*", "\n", kStyleDefault},
    {"lower-case command", "ols y x / list", "list", nullptr, kStyleOption},
};

class LexerStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(LexerStyles, StyleOfWord) {
  const auto& c = GetParam();
  MemoryDocument doc(c.text);
  doc.lex(default_word_lists());
  EXPECT_EQ(style_at(doc, c.needle, c.after), c.style) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, LexerStyles, ::testing::ValuesIn(kStyleCases),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, so "2SLS is a command" becomes 2SLS_is_a_command.
                           std::string n = info.param.name;
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(Lexer, WordListsHaveTheCommandAndOptionWords) {
  const auto wl = default_word_lists();
  // List 0 holds the command words and list 1 the option words, looked up in lower case.
  // Abbreviations such as samp and coint are found as well as the full words.
  for (const char* w :
       {"ols",        "2sls",  "do",   "endo",   "procend", "system",   "restrict", "olsq",
        "smpl",       "stats", "genr", "sample", "samp",    "cointegr", "coint",    "procedure",
        "instrument", "read",  "if",   "lp",     "then",    "par"})
    EXPECT_TRUE(wl.contains(0, w)) << w;
  // An abbreviation needs more than two letters, so ol fails, and letters added to a full command,
  // as in olsqq, don't match either.
  for (const char* w : {"ol", "x", "xxxxxxxx", "vosket1", "olsqq"})
    EXPECT_FALSE(wl.contains(0, w)) << w;
  // restrict is in both lists; the lexer picks its meaning from the slash.
  for (const char* w : {"list", "predict", "gnu", "restrict"}) EXPECT_TRUE(wl.contains(1, w)) << w;
  // These option words are left out on purpose, which is why STDERROR after SYSTEM is a plain word
  // in the style table.
  for (const char* w : {"delse", "nofull", "recest", "recresid", "stderror"})
    EXPECT_FALSE(wl.contains(1, w)) << w;
}

TEST(Lexer, RestylingFromTheMiddleWidensToTheCommandLine) {
  MemoryDocument doc("OLS Y X &\nZ / LIST\n");
  const auto wl = default_word_lists();
  doc.lex(wl);
  // LIST is at offset 14, on the second line. Its style rests on OLS and the & of the line before,
  // which lie outside the range restyled below.
  const long list = static_cast<long>(doc.text().find("LIST"));
  // Restyle only the second line: the pass goes back to the OLS line.
  ColouriseVosketDoc(list, 4, wl, doc);
  EXPECT_EQ(doc.styleOf("LIST"), kStyleOption);
}

struct FoldCase {
  const char* name;
  const char* text;
  // A text ending in a newline has one more, empty line, so three newlines need four levels here.
  std::vector<int> levels;  // expected fold level of each line
};

// A level is the base plus the nesting depth, with the header and white flags joined on by |, so
// one comparison checks depth and flags together.
constexpr int B = kFoldBase;
constexpr int H = kFoldHeaderFlag;
constexpr int W = kFoldWhiteFlag;

// The opening line carries the header flag at its own depth, and the lines after it are one
// deeper. The closing line still belongs to the block, and the drop shows on the line after it:
// with two nested DO blocks the depths run 0, 1, 2, 1, 0. An END without an opener takes the
// following lines one below the base, and RESTRICT opens a level that this table's text never
// closes.
const FoldCase kFoldCases[] = {
    {"do block", "DO I=1,3\nGENR X=I\nENDO\n", {B | H, B + 1, B + 1, B}},
    {"proc block", "PROC P\nOLS Y X\nPROCEND\n", {B | H, B + 1, B + 1, B}},
    {"system block", "SYSTEM 2\nOLS Y X\nEND\n", {B | H, B + 1, B + 1, B}},
    {"each restrict opens a level", "RESTRICT A=1\nRESTRICT B=1\n", {B | H, (B + 1) | H, B + 2}},
    {"nested blocks", "DO I=1,2\nDO J=1,2\nENDO\nENDO\n", {B | H, (B + 1) | H, B + 2, B + 1, B}},
    {"end without opener", "END\nOLS Y X\n", {B, B - 1, B - 1}},
    {"empty line in a fold is white", "DO I=1,2\n\nENDO\n", {B | H, (B + 1) | W, B + 1, B}},
    {"keyword in a comment does not fold", "* DO this\nOLS Y X\n", {B, B, B}},
    {"option word does not fold", "OLS Y X / RESTRICT\n", {B, B}},
};

class LexerFolds : public ::testing::TestWithParam<FoldCase> {};

TEST_P(LexerFolds, LevelsOfLines) {
  const auto& c = GetParam();
  MemoryDocument doc(c.text);
  doc.lex(default_word_lists());
  // This must stop the test on a mismatch, since the loop below uses the line number as an index
  // into levels.
  ASSERT_EQ(doc.lineCount(), static_cast<long>(c.levels.size())) << c.text;
  for (long i = 0; i < doc.lineCount(); ++i)
    EXPECT_EQ(doc.levelAt(i), c.levels[i]) << c.name << " line " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, LexerFolds, ::testing::ValuesIn(kFoldCases), [](const auto& info) {
  // The same name rule as for the style table: "do block" becomes do_block.
  std::string n = info.param.name;
  for (auto& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
