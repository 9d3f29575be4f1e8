// Editing an existing command: the blocks of a normalised text, the variable
// part read back onto the pages, and an edited command assembled again.
#include "frontend/wizards/command_edit.hpp"

#include <gtest/gtest.h>

#include "frontend/app/analytics.hpp"
#include "frontend/wizards/command_text.hpp"
#include "frontend/wizards/wizard_run.hpp"

namespace vk::fe::wiz {
namespace {

// Checks the way from a command's text to the wizard pages and back. In the normalised text @@
// starts a block and | separates words; PlanLaunch and StartPages bring it onto the Pages,
// FinishPages gathers the pages into CommandParts, and OnBuildSheetCommands writes the command
// from those. The calls must keep this order, since each works on what the one before has filled.
// The first tests take the splitting and reading functions singly, the later ones run the whole
// chain.
TEST(SplitCommandBlocks, SortsBlocksByTheirWord) {
  // The diagnos block is cut at its / into block and options, while the procedure command keeps
  // its options in place. The closing end block shows up in none of them.
  CommandBlocks b = SplitCommandBlocks("@@ols|y|x1|/|list|@@diagnos|/|het|@@end|");
  EXPECT_EQ(b.m_strProcedureCommand, "ols|y|x1|/|list|");
  EXPECT_EQ(b.m_strDiagnosBlock, "diagnos|");
  EXPECT_EQ(b.m_strDiagnosOptions, "|het|");

  b = SplitCommandBlocks(
      "@@sample|1|10|@@sample|2|20|@@restrict|a=0|@@restrict|b=1|@@SAMPLE|3|@@fc|y|/|coef=b|");
  // Of two sample blocks the later one stays, while restrict blocks are collected, each with a
  // line end after it.
  EXPECT_EQ(b.m_strSampleBlock, "sample|2|20|");
  EXPECT_EQ(b.m_strRestrictBlocks, "restrict|a=0|\r\nrestrict|b=1|\r\n");
  EXPECT_EQ(b.m_strProcedureCommand, "SAMPLE|3|");  // upper case is no known block
  EXPECT_EQ(b.m_strForecastOptions, "|coef=b|");

  b = SplitCommandBlocks("@@system|2|z|@@ols|y1|x|@@ols|y2|x|@@restrict|a=b|");
  // A system keeps its equations together, with their @@ marks, where a single procedure loses its
  // mark; the restrict block is still taken out.
  EXPECT_EQ(b.m_strProcedureCommand, "@@system|2|z|@@ols|y1|x|@@ols|y2|x|");
}

TEST(CommandWords, WordsOptionsAndVariableParts) {
  // The leading =? is skipped and the word ends at the bracket. A text that starts with | or has
  // no | at all gives an empty word.
  EXPECT_EQ(GetCommandWord("=?write(out.vkd)|a|b|"), "write");
  EXPECT_EQ(GetCommandWord("|write|"), "");
  EXPECT_EQ(GetCommandWord("print"), "");
  EXPECT_EQ(EditOptions("ols|y|x1|/|list|", "Ordinary Least Squares"), "||list||");
  EXPECT_EQ(EditOptions("ols|y|x1|", "Ordinary Least Squares"), "");
  EXPECT_EQ(VariablePart("@@ols|y|x1|x2"), "y|x1|x2");

  VariablesFromCommand v =
      FillVariablesFromCommand("Ordinary Least Squares", "ols|y|x1|x2|(x3|x4)|/|list|");
  EXPECT_EQ(v.dependent, "y");
  // For this procedure the bracketed names join the independent variables without their brackets,
  // and are also kept apart in parenthesised.
  EXPECT_EQ(v.independent, (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
  EXPECT_EQ(v.parenthesised, "x3|x4");
  EXPECT_EQ(FillOptionsFromCommand("ols|y|x1|x2|(x3|x4)|/|list|"), "x1|x2");

  v = FillVariablesFromCommand("Heteroskedastic Models", "het|y|x1|x2|(x3|x4)|/|list|");
  // The title decides how brackets are read: here x3 and x4 stay out of the independent list and
  // come back through FillSystemFromCommand.
  EXPECT_EQ(v.independent, (std::vector<std::string>{"x1", "x2"}));
  EXPECT_EQ(FillSystemFromCommand("Heteroskedastic Models", "het|y|x1|x2|(x3|x4)|/|list|"),
            "|(x3|x4)|");
  EXPECT_EQ(FillWritePrintVarsFromCommand("write(out.vkd)|a|b|/|names|").file_name, "out.vkd");
}

TEST(EditCommand, SheetSplitsTheCommandIntoChoicesAndAssemblesItBack) {
  // A workspace item of the analytics sheet: the tasks the procedure offers.
  PendingAnalysis pa;
  SetAnalysisFlags(pa, "Ordinary Least Squares");
  LaunchRequest r;
  r.title = "Ordinary Least Squares";
  r.subtitle = "Linear Regression";
  r.tasks[0] = 0;
  r.tasks[1] = pa.SpecifyRestrictions;
  r.tasks[2] = pa.RunDiagnostics;
  r.tasks[3] = pa.ConstructConfidenceIntervals;
  r.tasks[4] = pa.PerformHypothesisTests;
  r.tasks[5] = pa.Forecast;
  // With edit_mode set, this text fills the pages; SheetRun below leaves both unset and fills the
  // pages itself.
  r.edit_mode = 1;
  r.step_wizard = false;
  r.command_text = "@@ols|y|x1|/|list|@@diagnos|/|het|@@end|";
  Pages pg;
  LaunchPlan plan = PlanLaunch(r, pg);
  ASSERT_EQ(plan.result, 0);
  EXPECT_EQ(plan.sheet_pages, (std::vector<int>{204, 212, 209, 207, 210, 208, 211}));
  StartPages(plan, pg, nullptr);
  EXPECT_EQ(pg.variables.dependent, (std::vector<std::string>{"y"}));
  EXPECT_EQ(pg.variables.independent, (std::vector<std::string>{"x1"}));
  EXPECT_TRUE(pg.ols.list);
  EXPECT_FALSE(pg.ols.rstat);
  EXPECT_EQ(pg.ols.m_OtherOptions, "|||");
  EXPECT_TRUE(pg.diagnostics.het);
  // The list option stood in the ols block, so it must not switch on the diagnostics page's option
  // of the same name.
  EXPECT_FALSE(pg.diagnostics.list);

  CommandParts parts;
  ASSERT_FALSE(FinishPages(plan, pg, parts, {}, false));
  parts.m_Save = 1;
  const Delivery d = OnBuildSheetCommands(plan.analysis, parts);
  // The delivered form has @@= before each block, blanks between words and a line end between
  // blocks.
  EXPECT_EQ(d.text, "@@=ols y x1 / list\r\n@@=diagnos / het");
  // The main frame's normalised form of it is the edited text without the
  // empty end block.
  EXPECT_EQ(NormaliseTemplate(d.text), "@@ols|y|x1|/|list|@@diagnos|/|het|");
}

TEST(SheetRun, OlsChoicesGiveTheSheetText) {
  // No command text is given, so what is set on the pages below is what the sheet text must show.
  LaunchRequest r;
  r.title = r.subtitle = "Ordinary Least Squares";
  r.step_wizard = false;
  Pages pg;
  LaunchPlan plan = PlanLaunch(r, pg);
  StartPages(plan, pg, nullptr);
  pg.variables.dependent = {"y"};
  pg.variables.independent = {"x1", "x2"};
  pg.variables.sample = {1, "1", "50"};
  pg.ols.coef = "b";
  pg.ols.noconstant = pg.ols.dwpvalue = true;
  pg.ols.order = "4";
  CommandParts parts;
  ASSERT_FALSE(FinishPages(plan, pg, parts, {}, false));
  parts.m_Save = 1;
  EXPECT_EQ(OnBuildSheetCommands(plan.analysis, parts).text,
            "@@=sample 1 50\r\n@@=ols y x1 x2 / coef=b noconstant dwpvalue order=4");
}

TEST(EditCommand, SampleAndStepwiseListsComeBack) {
  LaunchRequest r;
  r.title = r.subtitle = "Ordinary Least Squares";
  r.edit_mode = 1;
  r.step_wizard = false;
  r.command_text = "@@sample|1|50|@@ols|y|x1|(x2|x3)|/|coef=b|pe=0.05|px=0.1|hetcov|";
  Pages pg;
  LaunchPlan plan = PlanLaunch(r, pg);
  StartPages(plan, pg, nullptr);
  EXPECT_EQ(pg.variables.sample.m_SampleChoice, 1);
  EXPECT_EQ(pg.variables.sample.m_SampleBegin, "1");
  EXPECT_EQ(pg.variables.sample.m_SampleEnd, "50");
  EXPECT_TRUE(pg.ols.stepwise);
  // Brackets in an ols command with pe and px mean stepwise: x2 and x3 may be stepped in, and x1
  // outside them is always in.
  EXPECT_EQ(pg.ols.stepped_in, "|x2|x3|");
  EXPECT_EQ(pg.ols.always_in, "|x1|");
  EXPECT_TRUE(pg.ols.step_criteria);
  EXPECT_FALSE(pg.ols.f_criteria);
  CommandParts parts;
  ASSERT_FALSE(FinishPages(plan, pg, parts, {}, false));
  // hetcov was last in the edited text but is written before pe and px, so a round trip keeps the
  // choices, not the order of the options.
  EXPECT_EQ(OnBuildSheetCommands(plan.analysis, parts).text,
            "@@=sample 1 50\r\n@@=ols y x1 (x2 x3) / coef=b hetcov pe=0.05 px=0.1");
}

}  // namespace
}  // namespace vk::fe::wiz
