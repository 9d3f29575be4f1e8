// Command assembly: the wrap rule, the sheet's and the wizard's texts, and
// the saved defaults' form.
#include "frontend/wizards/command_text.hpp"

#include <gtest/gtest.h>

#include <map>

namespace vk::fe::wiz {
namespace {

// Checks, mostly character by character, the command text that is built from an Analysis and a
// filled CommandParts. The same parts go through two builders: the sheet's marks its commands with
// "@@=" and leaves off the last line end, while the wizard's writes plain lines and can also save
// the chosen options. The wrap rule and the saved form of options are tested on their own as well.
// MapStore stands in for the option storage in memory, so a test can hand it to the wizard's
// builder and then look at what was written. Each test builds its own parts, and where a test
// reuses them for a second call, the later expectations depend on the fields set before.
class MapStore : public OptionStore {
 public:
  std::map<std::string, std::string> values;
  // A missing key reads as an empty string. The lookup uses find because operator[] would insert
  // the key and cannot be called in a const method.
  std::string read(const std::string& s) const override {
    auto it = values.find(s);
    return it == values.end() ? std::string() : it->second;
  }
  void write(const std::string& s, const std::string& t) override { values[s] = t; }
};

// Title, subtitle and procedure key all differ, so an expectation shows which of the three reached
// an item title, an output title or a storage key.
Analysis ols(bool step) {
  Analysis a;
  a.m_Title = "Ordinary Least Squares";
  a.m_Subtitle = "Linear Regression";
  a.m_ProcedureKey = "OLS";
  a.m_TaskProcedure = 1;
  a.m_StepWizard = step;
  a.m_OptionPage = kOlsPage;
  return a;
}

TEST(WrapCommandLine, BreaksBeforeTheFirstBlankAtColumnSeventyAndThenEverySeventySix) {
  EXPECT_EQ(wrap_command_line(std::string(70, 'a')), std::string(70, 'a'));
  // 71 characters without a blank at index 70 or later stay whole.
  const std::string no_late_blank = std::string(30, 'a') + " " + std::string(40, 'b');
  EXPECT_EQ(wrap_command_line(no_late_blank), no_late_blank);

  // The line is 5 + 9*3 + 31*4 = 156 characters long, enough for two breaks. Its first blank at
  // index 70 or later is at 72, in front of x20.
  std::string line = "ols y";
  for (int i = 1; i <= 40; ++i) line += " x" + std::to_string(i);
  const std::string w = wrap_command_line(line);
  // Pieces end with " & " and continuation lines begin with three blanks.
  std::size_t first = w.find(" & \r\n  ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GE(first, 70u);
  EXPECT_EQ(line[first], ' ');
  EXPECT_EQ(line.find(' ', 70), first);
  const std::size_t second = w.find(" & \r\n  ", first + 1);
  ASSERT_NE(second, std::string::npos);
  // The distance is measured in the wrapped text, so it includes the seven characters that the
  // first break inserted.
  EXPECT_GE(second, first + 76);
  EXPECT_EQ(w.substr(first + 3, 5), "\r\n   ");
  // Taking the marks out gives the line back.
  std::string back = w;
  // Seven characters are inserted at each break. The third blank of a continuation line is the
  // line's own separator, so it must survive the erase or two names would run together.
  for (auto p = back.find(" & \r\n  "); p != std::string::npos; p = back.find(" & \r\n  "))
    back.erase(p, 7);
  EXPECT_EQ(back, line);
}

TEST(WrapCommandLine, NeverBreaksInsideDoubleQuotes) {
  // The opening quote is at index 61 and the quoted part runs past 70, so the first blank that the
  // plain rule would choose lies inside the quotes.
  const std::string line =
      std::string(60, 'a') + " \"a name with blanks that runs past column seventy\" b";
  const std::string w = wrap_command_line(line);
  const auto q1 = w.find('"'), q2 = w.find('"', q1 + 1);
  EXPECT_EQ(w.substr(q1, q2 - q1).find("\r\n"), std::string::npos);
}

TEST(SheetText, OlsWithSampleAndOptions) {
  CommandParts p;
  p.m_SampleText = "sample 1 50";
  // The pieces carry their own trailing blank, so they can be joined directly. The blank left at
  // the end of the options must not reach the finished line.
  p.m_DependentText = "y ";
  p.m_IndependentText = "x1 x2 ";
  p.m_OptionsText = "coef=b noconstant dwpvalue order=4 ";
  p.m_Save = 1;
  Delivery d = OnBuildSheetCommands(ols(false), p);
  EXPECT_EQ(d.text, "@@=sample 1 50\r\n@@=ols y x1 x2 / coef=b noconstant dwpvalue order=4");
  EXPECT_TRUE(d.add_item);
  EXPECT_EQ(d.item_title, "Ordinary Least Squares|?|Linear Regression");
  EXPECT_FALSE(d.execute);

  // Only m_Run changes in the parts, so execute follows that flag while m_Save goes on asking for
  // the item.
  p.m_Run = 1;
  Analysis a = ols(false);
  a.m_SheetTitle = "My model";
  d = OnBuildSheetCommands(a, p);
  EXPECT_EQ(d.item_title, "Ordinary Least Squares|?|Linear Regression|?|My model");
  EXPECT_TRUE(d.execute);
  // The sheet names its output after the subtitle. The wizard test further down expects the
  // procedure key instead.
  EXPECT_EQ(d.output_title, "Linear Regression");
}

TEST(SheetText, LongLinesWrapAndEveryPieceHasItsMark) {
  CommandParts p;
  p.m_DependentText = "y ";
  // The fifteen names take 9*6 + 6*7 = 96 characters, so the procedure line has to wrap.
  for (int i = 1; i <= 15; ++i) p.m_IndependentText += "regr" + std::to_string(i) + " ";
  p.m_OptionsText = "list ";
  p.m_RestrictText = "restrict regr1+regr2=1\r\nrestrict regr3=0\r\n";
  p.m_RestrictCount = 2;
  p.m_DiagText = "diagnos / het recur recunit=25 ";
  p.m_DiagFileLines = "file 25 out.txt\r\n";
  p.m_TestText = "test regr1=0\r\n";
  Analysis a = ols(false);
  a.m_TaskRestrictions = 1;
  const std::string t = OnBuildSheetCommands(a, p).text;
  // The file line was given as part of the diagnostics but must come before every other command,
  // including the procedure.
  EXPECT_EQ(t.substr(0, 22), "@@=file 25 out.txt\r\n@@");
  EXPECT_NE(t.find("@@=ols y regr1"), std::string::npos);
  EXPECT_NE(t.find(" & \r\n   regr"), std::string::npos);
  EXPECT_NE(t.find("/ restrict list\r\n@@restrict regr1+regr2=1\r\n@@restrict regr3=0\r\n@@=end\r\n"
                   "@@=diagnos / het recur recunit=25\r\n@@test regr1=0"),
            std::string::npos)
      << t;
  // Restriction, file and test texts bring their own line ends, and the builder must not add a
  // second one.
  EXPECT_EQ(t.find("\r\n\r\n"), std::string::npos);
}

TEST(WizardText, OlsWithTasksCommentAndDefaults) {
  CommandParts p;
  p.m_CommentLine = "Ordinary Least Squares";
  p.m_SampleText = "sample 1 16";
  p.m_DependentText = "y ";
  p.m_IndependentText = "x1 x2 ";
  p.m_OptionsText = "coef=b noconstant  list ";
  // The confidence text holds names and options together. Only the part after the slash is saved,
  // which gives "|df=10|" below.
  p.m_ConfidText = "confid x1 x2 / df=10 ";
  p.m_DiagText = "diagnos / het ";
  p.m_ForecastText = "list coef=b model=ols ";
  p.m_InsertCommands = p.m_ExecuteCommands = p.m_SaveDefaults = 1;
  MapStore store;
  const Delivery d = BuildWizardCommands(ols(true), p, &store);
  EXPECT_EQ(d.text,
            "* Ordinary Least Squares\r\nsample 1 16\r\nols y x1 x2 / coef=b noconstant  list\r\n"
            "confid x1 x2 / df=10\r\ndiagnos / het\r\nfc y x1 x2 / list coef=b model=ols\r\n");
  EXPECT_TRUE(d.insert && d.execute);
  EXPECT_EQ(d.pending_action, 4);
  EXPECT_EQ(d.output_title, "OLS");
  // The procedure's options are filed under its title and each task's under the task's own name,
  // so tasks can share saved defaults across procedures.
  EXPECT_EQ(store.values["Wizard\\Save\\Ordinary Least Squares"], "|coef=b|noconstant|list|");
  EXPECT_EQ(store.values["Wizard\\Save\\Diagnostic Tests"], "|het|");
  EXPECT_EQ(store.values["Wizard\\Save\\Confidence Intervals"], "|df=10|");
  EXPECT_EQ(store.values["Wizard\\Save\\Forecasting"], "|list|coef=b|model=ols|");

  // Not asked: nothing saved; edit mode: no line end after the procedure.
  MapStore none;
  p.m_SaveDefaults = 0;
  p.m_ConfidText = p.m_DiagText = p.m_ForecastText = p.m_CommentLine = "";
  Analysis a = ols(true);
  a.m_EditMode = 1;
  // In edit mode, options kept from the edited command are written ahead of the chosen ones, with
  // their bars turned into blanks.
  p.m_OlsOther = "||weird=1||";
  EXPECT_EQ(BuildWizardCommands(a, p, &none).text,
            "sample 1 16\r\nols y x1 x2 / weird=1 coef=b noconstant  list");
  // A store was passed in, so it is the cleared m_SaveDefaults flag that prevents the writing.
  EXPECT_TRUE(none.values.empty());
}

TEST(SavedOptionText, TrimsFramesAndJoinsWithBars) {
  EXPECT_EQ(saved_option_text("  list acf "), "|list|acf|");
  EXPECT_EQ(saved_option_text("list  acf"), "|list|acf|");
  // Two blanks count as one separator but three leave an empty item, while a text of blanks alone
  // gives no frame at all.
  EXPECT_EQ(saved_option_text("list   acf"), "|list||acf|");
  EXPECT_EQ(saved_option_text("   "), "");
}

TEST(WizardText, RestrictionsStandAfterTheProcedureAndBeforeTheEndLine) {
  CommandParts p;
  p.m_DependentText = "y ";
  p.m_IndependentText = "x1 x2 ";
  p.m_RestrictText = "restrict x1+x2=1\r\n";
  p.m_RestrictCount = 1;
  p.m_TestText = "TEST\r\ntest x1=0\r\nEND\r\n";
  Analysis a = ols(true);
  a.m_TaskRestrictions = 1;
  EXPECT_EQ(BuildWizardCommands(a, p, nullptr).text,
            "ols y x1 x2 / restrict\r\nrestrict x1+x2=1\r\n@@=end\r\nTEST\r\ntest x1=0\r\nEND\r\n");
  // Without the task the restrict word is not written.
  a.m_TaskRestrictions = 0;
  // With the restrict word gone no option remains, so the slash must go too. The 13 characters
  // compared are the procedure line and its line end.
  EXPECT_EQ(BuildWizardCommands(a, p, nullptr).text.substr(0, 13), "ols y x1 x2\r\n");
}

TEST(WizardText, NonlinearEndLineNeverJoinsTheLastEquation) {
  Analysis a;
  a.m_Title = "Nonlinear Regression";
  CommandParts p;
  p.m_NlEquationCount = "1";
  p.m_VariableText = "b0 b1 ";
  p.m_NlEquations = "eq y=b0+b1*x\r\n";
  const std::string t = BuildWizardCommands(a, p, nullptr).text;
  EXPECT_EQ(t, "nl 1 b0 b1\r\neq y=b0+b1*x\r\n@@=end\r\n");
  // With starting values present, the last equation gets "@@" before its line end and the coef
  // line follows. The end line stays on its own in both forms.
  p.m_NlCoefficients = "coef b0 1 b1 1";
  EXPECT_EQ(BuildWizardCommands(a, p, nullptr).text,
            "nl 1 b0 b1\r\neq y=b0+b1*x@@\r\ncoef b0 1 b1 1\r\n@@=end\r\n");
  // Sheet: one marked line each.
  EXPECT_EQ(OnBuildSheetCommands(a, p).text,
            "@@=nl 1 b0 b1\r\n@@eq y=b0+b1*x\r\n@@coef b0 1 b1 1\r\n@@=end");
}

TEST(SheetText, EditModeDropsOnlyWholeRestrictItems) {
  CommandParts p;
  p.m_DependentText = "y ";
  p.m_IndependentText = "x ";
  // Removing "restrict" as a plain substring would damage "restricted=2", so the match has to
  // cover the whole item between bars.
  p.m_OlsOther = "||restrict|restricted=2||";
  Analysis a = ols(false);
  a.m_EditMode = 1;
  EXPECT_EQ(OnBuildSheetCommands(a, p).text, "@@=ols y x / restricted=2");
  // Edit mode is off for this Analysis, so the kept options are ignored altogether.
  EXPECT_EQ(BuildWizardCommands(ols(true), p, nullptr).text, "ols y x\r\n");
}

}  // namespace
}  // namespace vk::fe::wiz
