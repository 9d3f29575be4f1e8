// The formatted output's classifier and table recognisers, on stored engine
// output (data/olsq_longley.lst, printed by vosketq for data/olsq_longley.vka)
// and on single engine lines for the tables that script does not print.
#include "frontend/editor/xml_stream_format.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "frontend/base/callback_messages.hpp"
#include "frontend/editor/xml_transform.hpp"

namespace vk::fe {
namespace {

// Stored engine output is replayed line by line through XmlStreamFormat, and the XML pieces that
// come back are compared with expected text and passed through the built-in style sheet. The
// fixture does the whole replay before each of its tests, so those tests only search the finished
// list of pieces and use neighbouring indexes to check order. The parameterised cases hand over a
// few lines with explicit message classes, each to a new format object. Lines must go in printed
// order, because the format object carries an open table from one call to the next. The remaining
// tests cover clearing that state and what the style sheet engine refuses.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  // Trailing blanks go as in the callback channel, so the engine's " " is an empty line.
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// Every line handed over one by one as in a Run; the pieces in order.
std::vector<std::string> run(XmlStreamFormat& f, const std::vector<std::string>& lines,
                             bool flush_each_line = false) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    // The class is taken from the bare line, while the format receives the line with its line end.
    // One call can return several pieces, or none while a table is still being gathered, so pieces
    // do not match lines one to one.
    auto p = f.AddOutput(l + "\r\n", line_class(l), flush_each_line);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  // The search moves on by one character, so overlapping hits would count: "aa" occurs twice in
  // "aaa". The tags counted here cannot overlap themselves.
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The first piece holding text, and its index.
std::string piece_with(const std::vector<std::string>& pieces, const std::string& text,
                       std::size_t* index = nullptr, std::size_t from = 0) {
  for (std::size_t i = from; i < pieces.size(); ++i)
    if (pieces[i].find(text) != std::string::npos) {
      // The index is written only on a hit; without one the caller's variable keeps its old value
      // and the result is an empty string. Callers therefore check the text before they rely on
      // the index.
      if (index) *index = i;
      return pieces[i];
    }
  return {};
}

// Each test gets its own fixture object, so the file is read and replayed anew and no test sees
// table state left by another.
class StoredOlsqOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_ = read_lines(VK_TEST_DATA_DIR "/olsq_longley.lst");
    // A file that cannot be opened gives zero lines, and the loops over pieces would then pass
    // without checking anything. A fatal failure here also keeps the test body from running.
    ASSERT_GT(lines_.size(), 100u);
    pieces_ = run(f_, lines_);
    ASSERT_TRUE(sheet_.LoadFromText(OutputStyleSheet::BuiltIn()));
  }
  std::vector<std::string> lines_, pieces_;
  XmlStreamFormat f_;
  OutputStyleSheet sheet_;
};

TEST_F(StoredOlsqOutput, EveryPieceIsWellFormedAndTransforms) {
  for (const auto& p : pieces_) {
    // rfind with start position 0 can only match at the very beginning, which makes it a prefix
    // test.
    ASSERT_EQ(p.rfind("<OUTPUT>", 0), 0u) << p;
    EXPECT_TRUE(sheet_.Transform(latin1_to_utf8(p)).has_value()) << p;
  }
  // No table is left open after the run.
  EXPECT_FALSE(f_.inBlock());
  EXPECT_EQ(f_.tableKind(), XmlStreamFormat::kNone);
}

TEST_F(StoredOlsqOutput, CommentWithMarkupCharactersIsEscaped) {
  const std::string p = piece_with(pieces_, "<COMMENT>");
  EXPECT_EQ(p,
            "<OUTPUT><COMMENT>* Longley data: regression &#60;with&#62; &#38; \"odd\" "
            "text</COMMENT></OUTPUT>");
  // The numeric references of the piece are resolved when it is parsed, and the HTML writer
  // escapes the characters again by name: &#60; comes out as &lt;. The piece is plain ASCII, so it
  // needs no conversion to UTF-8 first.
  const auto html = sheet_.Transform(p);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("&lt;with&gt; &amp;"), std::string::npos) << *html;
}

TEST_F(StoredOlsqOutput, StatisticsTableEndedByTheNextCommand) {
  std::size_t at = 0;
  const std::string p = piece_with(pieces_, "<STATISTICS>", &at);
  // Must stay fatal: on an empty string the size() - 22 below would wrap around and substr would
  // throw.
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(count(p, "<ROW>"), 3);
  EXPECT_NE(p.find("<TMX>Maximum</TMX>"), std::string::npos);
  EXPECT_NE(p.find("<VN>GNP</VN>      <N>16</N>      <MN>0.38770E+06</MN>      <SD>99395</SD>"
                   "      <V>0.98794E+10</V>      <MI>0.23429E+06</MI>      <MX>0.55489E+06</MX>"),
            std::string::npos)
      << p;
  // 22 is the length of the expected ending, 13 characters for </STATISTICS> and 9 for </OUTPUT>.
  // Change the number together with the text.
  EXPECT_EQ(p.substr(p.size() - 22), "</STATISTICS></OUTPUT>");
  // The command that ended the table follows it.
  ASSERT_LT(at + 1, pieces_.size());
  EXPECT_NE(pieces_[at + 1].find("<COMMAND>OLSQ EMPLOY PRICEDEF"), std::string::npos);
}

TEST_F(StoredOlsqOutput, RegressionTableCells) {
  const std::string p = piece_with(pieces_, "<OLSREGRESS>");
  // One row for each coefficient, the constant included. The 16 observations less these 7 give the
  // 9 DF expected in the p-value heading.
  EXPECT_EQ(count(p, "<ROW>"), 7);
  EXPECT_NE(p.find("<TPP>p-Value (   9 DF)</TPP>"), std::string::npos) << p;
  EXPECT_NE(p.find("<TSE>Standard Error</TSE>"), std::string::npos);
  // The cells are given as one string, so a value that slips into a neighbouring column fails the
  // match. The third cell is the first divided by the second, which helps when checking a row by
  // hand: 15.062 / 84.91 = 0.1774.
  struct Row {
    const char* name;
    const char* cells;
  };
  // p-values printed against negative partial correlations stay apart.
  for (const Row& r :
       {Row{"PRICEDEF",
            "<EC>15.062</EC>      <SE>84.91</SE>      <TR>0.1774</TR>      <PP>0.863</PP>      "
            "<PC>0.059</PC>      <SC>0.0463</SC>      <EM>0.0234</EM>"},
        Row{"GNP",
            "<EC>-0.35819E-01</EC>      <SE>0.3349E-01</SE>      <TR>-1.070</TR>      "
            "<PP>0.313</PP>      <PC>-0.336</PC>      <SC>-1.0137</SC>      <EM>-0.2126</EM>"},
        Row{"CONSTANT",
            "<EC>-0.34823E+07</EC>      <SE>0.8904E+06</SE>      <TR>-3.911</TR>      "
            "<PP>0.004</PP>      <PC>-0.793</PC>      <SC>0.0000</SC>      <EM>-53.3132</EM>"}})
    EXPECT_NE(p.find(std::string("<VN>") + r.name + "</VN>      " + r.cells), std::string::npos)
        << r.name << "\n"
        << p;
}

TEST_F(StoredOlsqOutput, RegressionTableEndedEarlyByACommand) {
  std::size_t first = 0, second = 0;
  // Only the index matters here. The second search starts one past it, otherwise it would find the
  // same table again.
  piece_with(pieces_, "<OLSREGRESS>", &first);
  const std::string p = piece_with(pieces_, "<OLSREGRESS>", &second, first + 1);
  ASSERT_FALSE(p.empty());
  // The early end must not lose rows already gathered: three coefficients agree with the 16 - 3 =
  // 13 DF in the heading.
  EXPECT_EQ(count(p, "<ROW>"), 3);
  EXPECT_NE(p.find("<TPP>p-Value (  13 DF)</TPP>"), std::string::npos) << p;
  EXPECT_NE(pieces_[second + 1].find("<COMMAND>PRINT EMPLOY GNP</COMMAND>"), std::string::npos);
}

TEST_F(StoredOlsqOutput, AnalysisOfVarianceTables) {
  const std::string p = piece_with(pieces_, "<ANOVA>");
  EXPECT_NE(p.find("<HAN>                      ANALYSIS OF VARIANCE - FROM MEAN</HAN>"),
            std::string::npos);
  EXPECT_NE(p.find("<TF>F</TF>"), std::string::npos);
  // There is no separate p-value heading, because the engine prints that label and its number in
  // the F column.
  EXPECT_EQ(p.find("<TP>"), std::string::npos);
  // F in F1, "P-VALUE" in F2, the p-value in F1 again.
  EXPECT_NE(p.find("<MS>0.30695E+08</MS>      <F1>330.285</F1>"), std::string::npos) << p;
  // This row holds the divisor of the F value above: 0.30695E+08 / 92936 is about 330.28, equal to
  // the printed 330.285 within rounding.
  EXPECT_NE(p.find("<MS>92936</MS>      <F2>P-VALUE</F2>"), std::string::npos) << p;
  // Found by its heading, since a search for <ANOVA> stops at the FROM MEAN table.
  EXPECT_NE(piece_with(pieces_, "FROM ZERO</HAN>").find("<F1>105210.860</F1>"), std::string::npos);
}

TEST_F(StoredOlsqOutput, NotesTestsAndRunsTable) {
  // Three name = value pairs on one line.
  const std::string t = piece_with(pieces_, "<T>DURBIN-WATSON</T>");
  EXPECT_NE(t.find("<TEST><T>DURBIN-WATSON</T><V>2.5595</V></TEST><TEST><T>VON NEUMANN "
                   "RATIO</T><V>2.7301</V></TEST><TEST><T>RHO</T><V>-0.36677</V></TEST>"),
            std::string::npos)
      << t;
  // TEST prints its results as plain lines.
  const std::string plain = piece_with(pieces_, "<PLAIN>");
  // Blanks become &#160; in plain lines, as HTML would otherwise collapse runs of them and the
  // printed columns would be lost.
  EXPECT_NE(plain.find("<LINE>&#160;TEST&#160;VALUE&#160;=&#160;&#160;&#160;15.062"),
            std::string::npos);
  EXPECT_EQ(count(plain, "<LINE>"), 5);
  // Two pairs on one line.
  const std::string r = piece_with(pieces_, "<T>R-SQUARE</T>");
  EXPECT_NE(r.find("<TEST><T>R-SQUARE</T><V>0.9955</V></TEST><TEST><T>R-SQUARE "
                   "ADJUSTED</T><V>0.9925</V></TEST>"),
            std::string::npos)
      << r;
  const std::string runs = piece_with(pieces_, "<RUNS>");
  // Cells keep blanks inside and after their text, as in "10 NEG  ", and the last one keeps its
  // equals sign instead of being split into name and value. The signs add up to the observations:
  // 6 + 0 + 10 = 16.
  EXPECT_NE(runs.find("<HRUN>Runs Test</HRUN>    <ROW>      <COL><VAL>10 RUNS</VAL></COL>      "
                      "<COL><VAL>6 POS</VAL></COL>      <COL><VAL>0 ZERO</VAL></COL>      "
                      "<COL><VAL>10 NEG  </VAL></COL>      <COL><VAL>NORMAL STATISTIC =  "
                      "0.8321</VAL></COL>    </ROW></RUNS>"),
            std::string::npos)
      << runs;
}

TEST_F(StoredOlsqOutput, ContinuedCommandAndPrintListing) {
  // A continued command is not joined: each printed line gives its own COMMAND element, the first
  // with its & escaped and the second with its leading blanks.
  EXPECT_FALSE(piece_with(pieces_, "<COMMAND>OLSQ EMPLOY GNP &#38;</COMMAND>").empty());
  EXPECT_FALSE(piece_with(pieces_, "<COMMAND>     YEAR</COMMAND>").empty());
  const std::string p = piece_with(pieces_, "<PRINT>");
  EXPECT_EQ(count(p, "<PRINTHEAD>"), 1);
  // One row per observation; the heading line is counted apart as PRINTHEAD.
  EXPECT_EQ(count(p, "<ROW>"), 16);
  EXPECT_NE(p.find("<PRINTHEAD>      <COL><VAL>&#160;EMPLOY</VAL></COL>"), std::string::npos);
}

TEST_F(StoredOlsqOutput, StepModeShowsEachLineAtOnce) {
  // A new object is needed because f_ has already taken in the whole file during SetUp.
  XmlStreamFormat step;
  const auto pieces = run(step, lines_, true);
  // Headers yield tables holding only what their line added; nothing waits.
  EXPECT_FALSE(step.inBlock() && !step.block().empty());
  // With flushing, a table comes out in parts instead of as one piece at its end, so the same
  // lines must give more pieces.
  EXPECT_GT(pieces.size(), pieces_.size());
  for (const auto& p : pieces) EXPECT_TRUE(sheet_.Transform(latin1_to_utf8(p)).has_value()) << p;
}

// Single lines: (lines handed over, expected pieces joined by "|").
struct LineCase {
  const char* what;
  // The class is set by hand rather than by line_class, so a case can mark a line as an error (2)
  // whatever its text.
  std::vector<std::pair<std::string, int>> lines;  // text, message class
  std::string expected;
};

class LineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineCases, Pieces) {
  XmlStreamFormat f;
  std::string joined;
  // Without flushing, a table is held back until something ends it. A case that opens one
  // therefore needs a closing line, such as an empty line or an error, or its table will be
  // missing from the joined text.
  for (const auto& [text, cls] : GetParam().lines)
    for (const auto& p : f.AddOutput(text, cls, false)) joined += (joined.empty() ? "" : "|") + p;
  EXPECT_EQ(joined, GetParam().expected);
}

// An input that shows nothing still yields an empty <OUTPUT></OUTPUT> wrapper, and the expected
// text must include it. Blanks count too, since the comparison is exact. In the DFBETAS cases, " 1
// 0.5 -0.2" fills three cells, while " 1.5 0.25" gets a blank cell put in front of its two values.
INSTANTIATE_TEST_SUITE_P(
    Classifier, LineCases,
    ::testing::Values(
        LineCase{"empty line", {{"", 0}}, "<OUTPUT><BLANKLINE></BLANKLINE></OUTPUT>"},
        LineCase{
            "error inside a table ends it first",
            {{" NAME        N    MEAN        ST. DEV      VARIANCE     MINIMUM      MAXIMUM", 0},
             {" X   4  2.5  1.29  1.67  1.0  4.0", 0},
             {" ...ERROR..BAD <X> & Y", 2}},
            "<OUTPUT><STATISTICS>    <HEADING>      <TVN>Name</TVN>      <TN>N</TN>      "
            "<TMN>Mean</TMN>      <TSD>St. Dev</TSD>      <TV>Variance</TV>      "
            "<TMI>Minimum</TMI>      <TMX>Maximum</TMX>    </HEADING>    <ROW>      "
            "<VN>X</VN>      <N>4</N>      <MN>2.5</MN>      <SD>1.29</SD>      "
            "<V>1.67</V>      <MI>1.0</MI>      <MX>4.0</MX>    </ROW></STATISTICS></OUTPUT>"
            "|<OUTPUT><ERROR> ...ERROR..BAD &#60;X&#62; &#38; Y</ERROR></OUTPUT>"},
        LineCase{"input file completed ends a table and yields nothing",
                 {{" DFBETAS:  X  CONSTANT", 0}, {" 1 0.5 -0.2", 0}, {" INPUT FILE COMPLETED", 0}},
                 "<OUTPUT><DFBETAS>    <DFHEAD>      <COL><VAL>&#160;DFBETAS:</VAL></COL>      "
                 "<COL><VAL>&#160;X</VAL></COL>      <COL><VAL>&#160;CONSTANT</VAL></COL>    "
                 "</DFHEAD>    <ROW>      <COL><VAL>&#160;1</VAL></COL>      "
                 "<COL><VAL>&#160;0.5</VAL></COL>      <COL><VAL>-0.2</VAL></COL>    </ROW>"
                 "</DFBETAS></OUTPUT>|<OUTPUT></OUTPUT>"},
        LineCase{"the line that ends a DFBETAS table is shown after it",
                 {{" DFBETAS:  X", 0}, {" 1.5 0.25", 0}, {" SUM OF SQUARED ERRORS", 0}},
                 "<OUTPUT><DFBETAS>    <DFHEAD>      <COL><VAL>&#160;DFBETAS:</VAL></COL>      "
                 "<COL><VAL>&#160;X</VAL></COL>    </DFHEAD>    <ROW><COL><VAL>&#160;</VAL></COL>"
                 "      <COL><VAL>&#160;1.5</VAL></COL>      <COL><VAL>&#160;0.25</VAL></COL>    "
                 "</ROW></DFBETAS></OUTPUT>"
                 "|<OUTPUT><RAW>&#160;SUM&#160;OF&#160;SQUARED&#160;ERRORS</RAW></OUTPUT>"},
        LineCase{"one = with a WITH phrase gives the value and the comment",
                 {{" LM TEST STATISTIC =   3.1742     WITH    2 D.F.", 0}, {"", 0}},
                 "<OUTPUT><TESTS><TEST><T>LM TEST STATISTIC</T><V>3.1742    </V></TEST><TEST>"
                 "<C>WITH    2 D.F.</C><V></V></TEST></TESTS></OUTPUT>"
                 "|<OUTPUT><BLANKLINE></BLANKLINE></OUTPUT>"},
        LineCase{"lone ASYMPTOTIC yields nothing and leaves no flag",
                 {{" ASYMPTOTIC", 0}},
                 "<OUTPUT></OUTPUT>"},
        LineCase{"housekeeping commands of the front end are not shown",
                 {{" |_=SET NOOUTPUT", 0}},
                 "<OUTPUT></OUTPUT>"},
        LineCase{"correlation matrix absorbs two empty lines and repeats the first name",
                 {{"   CORRELATION MATRIX OF VARIABLES -     16 OBSERVATIONS", 0},
                  {"", 0},
                  {" GNP   YEAR", 0},
                  {"", 0},
                  {" GNP 1.0 0.99", 0},
                  {" YEAR 0.99 1.0", 0},
                  {"", 0}},
                 "<OUTPUT><CORREL><HCORREL>   CORRELATION MATRIX OF VARIABLES -     16 "
                 "OBSERVATIONS</HCORREL>    <ROW>      <COL><VAL>GNP</VAL></COL>      "
                 "<COL><VAL>1.0</VAL></COL>      <COL><VAL>0.99</VAL></COL>    </ROW>    <ROW>"
                 "      <COL><VAL>YEAR</VAL></COL>      <COL><VAL>0.99</VAL></COL>      "
                 "<COL><VAL>1.0</VAL></COL>    </ROW></CORREL></OUTPUT>"
                 "|<OUTPUT><BLANKLINE></BLANKLINE></OUTPUT>"},
        LineCase{"two lines in one hand-over are classified one by one",
                 {{" |_* one\r\n |_* two\r\n", 0}},
                 "<OUTPUT><COMMENT>* one</COMMENT></OUTPUT>|<OUTPUT><COMMENT>* two</COMMENT>"
                 "</OUTPUT>"},
        LineCase{"PRINT output with two heading lines falls back to plain lines",
                 {{" |_PRINT A", 0}, {" A", 0}, {" B", 0}, {"", 0}},
                 "<OUTPUT><COMMAND>PRINT A</COMMAND></OUTPUT>|<OUTPUT><PLAIN><TEXT><LINE>&#160;A"
                 "</LINE></TEXT></PLAIN><PLAIN><TEXT><LINE>&#160;B</LINE></TEXT></PLAIN>"
                 "</OUTPUT>|<OUTPUT><BLANKLINE></BLANKLINE></OUTPUT>"}),
    [](const auto& info) {
      std::string n = info.param.what;
      // Test names may hold only letters, digits and underscores, so "empty line" becomes
      // "empty_line". Two descriptions that differ only in replaced characters would give the same
      // name, which GoogleTest rejects. The cast keeps negative char values away from isalnum,
      // where they are undefined.
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(XmlStreamFormat, ClearForgetsAHalfGatheredTable) {
  XmlStreamFormat f;
  f.AddOutput(" NAME        N    MEAN        ST. DEV      VARIANCE", 0, false);
  EXPECT_TRUE(f.inBlock());
  f.Clear();
  // The next table opens its own block.
  auto p = f.AddOutput("                      ANALYSIS OF VARIANCE - FROM MEAN", 0, false);
  // The heading only opens the table; the empty line brings the piece out, so this result replaces
  // the first one.
  p = f.AddOutput("", 0, false);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front().rfind("<OUTPUT><ANOVA><HAN>", 0), 0u) << p.front();
}

TEST(OutputStyleSheetSecurity, FileWritesAndReadsAreRefused) {
  const std::string dir = VK_TEST_OUTPUT_DIR;
  const std::string target = dir + "/xslt_written.txt";
  const std::string secret = dir + "/xslt_secret.xml";
  // A file left by an earlier run would make the check for its absence fail.
  std::remove(target.c_str());
  // The temporary stream closes at the end of this statement, so the marker text is on disk before
  // the transform tries to read it.
  std::ofstream(secret) << "<s>SECRET-TEXT</s>";
  OutputStyleSheet sheet;
  // The sheet attempts a write through xsl:document and a read through document(). Loading it must
  // succeed, so that the refusal is tested in Transform and not in the parser.
  ASSERT_TRUE(sheet.LoadFromText(
      "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:template match='/'><xsl:document href='" +
      target + "'><x/></xsl:document><p><xsl:value-of select=\"document('" + secret +
      "')\"/></p></xsl:template></xsl:stylesheet>"));
  const auto html = sheet.Transform("<OUTPUT/>");
  EXPECT_FALSE(std::ifstream(target).good());
  // Both outcomes are accepted: the transform may fail as a whole, or give HTML without the marker
  // text.
  EXPECT_TRUE(!html || html->find("SECRET-TEXT") == std::string::npos);
  // Malformed pieces yield nothing.
  ASSERT_TRUE(sheet.LoadFromText(OutputStyleSheet::BuiltIn()));
  EXPECT_FALSE(sheet.Transform("</OUTPUT>").has_value());
  EXPECT_FALSE(sheet.Transform("<OUTPUT>a < b</OUTPUT>").has_value());
}

}  // namespace
}  // namespace vk::fe
