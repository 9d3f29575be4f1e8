// The Analytics menu's first phase: templates, task flags and the engine query.
#include "frontend/app/analytics.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vk::fe {
namespace {

// A run controller over its own run state, with no windows behind it.
struct Controlled : HostSink {
  // Members are initialised in declaration order: messages is built on st, and run on st and
  // messages, so st must stay first and run last.
  RunState st;
  CVOSKMessages messages{st, *this};
  RunController run{st, messages};
  bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
    return true;
  }
  void addMessageRow(int, const std::string&, const std::string&) override {}
  bool messagesContain(const std::string&) const override { return false; }
  void restartEngine() override {}
};

// The template is cut at blanks and at '@', and each piece is closed by '|'. "@@stat / anova"
// gives the pieces "@@stat", "/" and "anova", so the result ends in '|' as well; empty input gives
// no piece and therefore no '|'.
TEST(Analytics, NormaliseTemplate) {
  const std::pair<const char*, const char*> cases[] = {
      {"@@stat / anova", "@@stat|/|anova|"},
      {"@@ols \r\n@@diag", "@@ols|@@diag|"},
      {"@@ols / coef=coefs\r\n@@fc / model=ols coef=coefs",
       "@@ols|/|coef=coefs|@@fc|/|model=ols|coef=coefs|"},
      {"@@write", "@@write|"},
      {"", ""},
      // A stray '@' cuts too; one leading "=" of a piece goes; "&" and line
      // ends become blanks, runs of blanks one.
      {"@@ols a@b", "@@ols|a|@@b|"},
      {"@==ols   x & y\r\n=z", "@@=ols|x|y|z|"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseTemplate(in), out) << in;
}

// The last row shows how an unmatched group is treated: restrictions, diagnostics and forecast
// stay 0, while confidence and hypothesis are 1. So the first three have to be granted to a group
// by name, and the other two have to be withheld by name.
TEST(Analytics, TaskFlagsByGroup) {
  struct Case {
    const char* group;
    int restrictions, diagnostics, confidence, hypothesis, forecast;
  } cases[] = {
      {"Ordinary Least Squares", 1, 1, 1, 1, 1},
      {"Cointegration and Unit Root Tests", 0, 0, 0, 0, 0},
      {"Systems of Equations", 1, 0, 0, 1, 0},
      {"Heteroskedastic Models", 0, 0, 1, 1, 0},
      {"Bayesian Inequality Constrained Estimation", 1, 0, 0, 0, 0},
      {"Logit Regression", 0, 0, 1, 1, 1},
      {"ordinary least squares", 0, 0, 1, 1, 0},  // comparisons keep letter case
  };
  // Each row gets a fresh analysis and controller, so a flag left by one group cannot pass for the
  // result of the next.
  for (const auto& c : cases) {
    PendingAnalysis a;
    Controlled r;
    LaunchAnalysis(a, r.run, "/tmp/x/", c.group, "T", "", "");
    // The procedure itself is requested for every group here, even where all five optional tasks
    // are off.
    EXPECT_EQ(a.PerformProcedure, 1) << c.group;
    EXPECT_EQ(a.SpecifyRestrictions, c.restrictions) << c.group;
    EXPECT_EQ(a.RunDiagnostics, c.diagnostics) << c.group;
    EXPECT_EQ(a.ConstructConfidenceIntervals, c.confidence) << c.group;
    EXPECT_EQ(a.PerformHypothesisTests, c.hypothesis) << c.group;
    EXPECT_EQ(a.Forecast, c.forecast) << c.group;
  }
}

// One PendingAnalysis serves all the launches below, so each launch has to overwrite what the
// previous one stored.
TEST(Analytics, MenuLaunchReplacesPendingInputAndStoresTheCommand) {
  PendingAnalysis a;
  Controlled r;
  RunState& st = r.st;
  // This unsent command must be gone after the launch: the folder change and the query replace the
  // queue and are not appended to it.
  st.PendingInput = "OLSQ Y X\r\n";
  ASSERT_TRUE(LaunchAnalyticsCommand(55328, a, r.run, "/tmp/run/"));
  EXPECT_EQ(st.PendingInput, "=?FILE CD /tmp/run/\r\n=?DUMP DATANAME\r\n");
  EXPECT_EQ(st.OutputMode, OutputMode::Hidden);
  EXPECT_EQ(st.PendingAction, PendingAction::AnalyticsQuery);
  EXPECT_EQ(st.RunMode, RunMode::AnalyticsQuery);
  EXPECT_EQ(a.Group, "Descriptive Statistics");
  EXPECT_EQ(a.Title, "Analysis of Variance");
  EXPECT_EQ(a.Template, "@@stat|/|anova|");
  EXPECT_EQ(a.HasTemplate, 1);
  // Stored unchanged, or no template at all.
  ASSERT_TRUE(LaunchAnalyticsCommand(55474, a, r.run, "/tmp/run/"));
  // Blanks and slash survive here, whereas the first command's template was cut into '|' pieces;
  // the treatment depends on the command.
  EXPECT_EQ(a.Template, "gls / anova");
  ASSERT_TRUE(LaunchAnalyticsCommand(55463, a, r.run, "/tmp/run/"));
  EXPECT_EQ(a.Template, "@@nl / gmm=");
  // The previous launch left "@@nl / gmm=" behind, so an empty template here shows that a command
  // without one clears the old text.
  for (int id : {55351, 55472}) {
    ASSERT_TRUE(LaunchAnalyticsCommand(id, a, r.run, "/tmp/run/"));
    EXPECT_EQ(a.HasTemplate, 0) << id;
    EXPECT_EQ(a.Template, "") << id;
  }
  // An id that is not in the command table is refused through the return value.
  EXPECT_FALSE(LaunchAnalyticsCommand(12345, a, r.run, "/tmp/run/"));
}

// The last argument selects the path. With 1 no task flag is set and the wizard follows; with 0
// the group's optional tasks are set and the analytics query follows, but the procedure flag stays
// 0.
TEST(Analytics, EditLaunchFlags) {
  PendingAnalysis a;
  Controlled r;
  RunState& st = r.st;
  LaunchAnalysisForEdit(a, r.run, "/t/", "Ordinary Least Squares", "Ordinary Least Squares", "",
                        "ols y x", 1);
  // With flags of 0 or 1, a zero sum means that all six are clear.
  EXPECT_EQ(a.PerformProcedure + a.SpecifyRestrictions + a.RunDiagnostics +
                a.ConstructConfidenceIntervals + a.PerformHypothesisTests + a.Forecast,
            0);
  // The edited command came without "@@"; the launch puts it in front before the text is cut into
  // pieces.
  EXPECT_EQ(a.Template, "@@ols|y|x|");
  EXPECT_EQ(st.PendingAction, PendingAction::Wizard);
  LaunchAnalysisForEdit(a, r.run, "/t/", "Ordinary Least Squares", "Item", "My item", "ols y x", 0);
  EXPECT_EQ(a.PerformProcedure, 0);
  EXPECT_EQ(a.RunDiagnostics, 1);
  EXPECT_EQ(st.PendingAction, PendingAction::AnalyticsQuery);
  EXPECT_EQ(a.ItemName, "My item");
}

TEST(Analytics, CommandTable) {
  std::set<int> ids;
  // insert() reports false for an id already present, so a duplicate is named here instead of only
  // making the count below too small.
  for (const auto& c : analytics_commands()) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  // 123 menu commands (two of them share a handler) and three without a menu entry.
  EXPECT_EQ(ids.size(), 126u);
}

TEST(Analytics, ActiveVariablesReportedByTheEngine) {
  RunState st;
  // Counts wizard openings, to show that the engine's answer opens the wizard exactly once.
  struct NoSink : HostSink {
    int wizards = 0;
    bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
      return true;
    }
    void addMessageRow(int, const std::string&, const std::string&) override {}
    bool messagesContain(const std::string&) const override { return false; }
    void restartEngine() override {}
    void showWizard() override { ++wizards; }
  } sink;
  CVOSKMessages m(st, sink);
  // "...CLEAR" starts the list and "...END" completes it. In between, the second X is dropped and
  // the 22-character name is cut to 15, giving A_NAME_OF_TWENT.
  for (const char* v : {"...CLEAR", "Y", "X", "X", "A_NAME_OF_TWENTY_CHARS", "...END"})
    m.PutActive(v);
  EXPECT_EQ(active_variable_names(st.ActiveVariables),
            (std::vector<std::string>{"Y", "X", "A_NAME_OF_TWENT"}));
  EXPECT_EQ(st.RunMode, RunMode::AnalyticsAnswered);
  EXPECT_EQ(sink.wizards, 1);
}

}  // namespace
}  // namespace vk::fe

namespace vk::fe {
namespace {

// What the chooser offers is not always what a launch by group sets: "Systems of Equations" offers
// confidence intervals here, but TaskFlagsByGroup expects 0 for them. Hypothesis also comes before
// confidence in these rows, the reverse of that test.
TEST(Analytics, ChooserOffersTasksByTechnique) {
  // technique: restrictions, diagnostics, hypothesis, confidence, forecast
  struct Case {
    const char* technique;
    bool tasks, r, d, h, c, f;
  } cases[] = {
      {"Ordinary Least Squares", true, true, true, true, true, true},
      {"Bayesian Inequality Constrained Estimation", true, true, false, true, true, false},
      {"Heteroskedastic Models", true, false, false, true, true, false},
      {"Systems of Equations", true, true, false, true, true, false},
      {"Tobit Regression", true, false, false, true, true, true},
      {"ARIMA Modelling", false, false, false, false, false, false},
      {"Descriptive Statistics", false, false, false, false, false, false},
      {"Forecasting", false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const TechniqueTasks t = technique_tasks(c.technique);
    EXPECT_EQ(t.has_tasks, c.tasks) << c.technique;
    EXPECT_EQ(t.restrictions, c.r) << c.technique;
    EXPECT_EQ(t.diagnostics, c.d) << c.technique;
    EXPECT_EQ(t.hypothesis, c.h) << c.technique;
    EXPECT_EQ(t.confidence, c.c) << c.technique;
    EXPECT_EQ(t.forecast, c.f) << c.technique;
  }
  const auto& list = chooser_techniques();
  // Must stop the test on failure, since the lines below index into the list.
  ASSERT_EQ(list.size(), 21u);
  EXPECT_EQ(list.front(), "ARIMA Modelling");
  EXPECT_EQ(list[8], "Forecasting");  // the list's own order, not sorted
  EXPECT_EQ(list.back(), "Two Stage Least Squares");
}

TEST(Analytics, ChooserAndWriteVariablesLaunches) {
  PendingAnalysis a;
  // Old values are planted so that the launch can be seen to keep the title but drop the template.
  a.Title = "Ridge Least Squares";
  a.Template = "@@ols|";
  a.HasTemplate = 1;
  Controlled r;
  RunState& st = r.st;
  st.PendingInput = "STAT X\r\n";
  // The order is procedure, restrictions, diagnostics, confidence, hypothesis, forecast.
  // Confidence is 0 and hypothesis 1, so swapping those two would fail the check below.
  const int flags[6] = {1, 0, 1, 0, 1, 1};
  LaunchFromChooser(a, r.run, "/tmp/run/", "Ordinary Least Squares", flags);
  EXPECT_EQ(a.Group, "Ordinary Least Squares");
  EXPECT_EQ(a.Title, "Ridge Least Squares");  // the chooser leaves the title
  EXPECT_EQ(a.HasTemplate, 0);
  EXPECT_EQ(a.Template, "");
  EXPECT_EQ(
      (std::vector<int>{a.PerformProcedure, a.SpecifyRestrictions, a.RunDiagnostics,
                        a.ConstructConfidenceIntervals, a.PerformHypothesisTests, a.Forecast}),
      (std::vector<int>{1, 0, 1, 0, 1, 1}));
  EXPECT_EQ(st.PendingAction, PendingAction::Wizard);  // the step-by-step wizard follows
  EXPECT_EQ(st.RunMode, RunMode::AnalyticsQuery);
  EXPECT_EQ(st.OutputMode, OutputMode::Hidden);
  EXPECT_EQ(st.PendingInput, "=?FILE CD /tmp/run/\r\n=?DUMP DATANAME\r\n");

  PendingAnalysis w;
  Controlled w_run;
  RunState& ws = w_run.st;
  // Starts from a mode other than Text, so that the launch's change to Text is visible.
  ws.OutputMode = OutputMode::Formatted;
  LaunchWriteOrPrintActiveVariables(w, w_run.run, "/tmp/run/");
  EXPECT_EQ(w.Group, "Write or Print Active Variables");
  EXPECT_EQ(w.Title, "Write Variables");
  EXPECT_EQ(w.Template, "@@write|");
  EXPECT_EQ(w.HasTemplate, 1);
  EXPECT_EQ(w.PerformProcedure, 1);
  EXPECT_EQ(w.PerformHypothesisTests, 0);  // the group is in list N
  EXPECT_EQ(ws.PendingAction, PendingAction::AnalyticsQuery);
  EXPECT_EQ(ws.OutputMode, OutputMode::Text);  // its run prints as plain text
  EXPECT_EQ(ws.PendingInput, "=?FILE CD /tmp/run/\r\n=?DUMP DATANAME\r\n");
}

// The input is built as settings, folders, a data read with output switched off, the user's
// commands, and the end marker.
TEST(Analytics, WizardRunInput) {
  WizardRunFolders f{"/ws/", "/work/", "/procs/", "=READ(/ws/d.vkd) / NAMES EOF CLOSE"};
  const std::string head = "=SET BATCH\r\n=FILE CLOSE / ALL\r\n=SET ECHO\r\n=SET NOBYVAR\r\n";
  // Starts with a line end because the command text has none; the marker must stand on a line of
  // its own.
  const std::string tail = "\r\n****EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE****\r\n";
  const std::string reads =
      "=SET NOOUTPUT\r\n=READ(/ws/d.vkd) / NAMES EOF CLOSE\r\n=SET OUTPUT\r\n";
  // Without "@@" the work and procedure folders are used, yet the data is still read from the
  // workspace.
  EXPECT_EQ(wizard_run_input("OLSQ Y X", f),
            head + "=FILE CD /work/\r\n=FILE PROCPATH /procs/\r\n" + reads + "OLSQ Y X" + tail);
  // "@@" anywhere: every one goes, and both folders are the workspace's.
  EXPECT_EQ(
      wizard_run_input("@@OLSQ Y X\r\n@@FCAST YF", f),
      head + "=FILE CD /ws/\r\n=FILE PROCPATH /ws/\r\n" + reads + "OLSQ Y X\r\nFCAST YF" + tail);
  // '&' and each line end become one blank, and runs are kept, unlike in NormaliseTemplate: the
  // blank after X, the '&', the line end and the blank before Z make four.
  EXPECT_EQ(wizard_console_line("OLSQ Y X &\r\n Z\r\n"), "OLSQ Y X    Z ");
}

// Only echoes that start with " |_=" are removed. A " |  " continuation shares the fate of the
// command above it, so READ X keeps its "more" line. An echo without a final line end goes too.
TEST(HousekeepingEchoes, RemovedFromTheUsersOutput) {
  const std::pair<const char*, const char*> cases[] = {
      {" |_=SET ECHO\r\n |_OLSQ Y X\r\n", " |_OLSQ Y X\r\n"},
      // A wrapped housekeeping command goes with its continuation lines.
      {" |_=FILE CD /a/very/long/&\r\n |  folder/\r\n |_READ X\r\n |  more\r\n",
       " |_READ X\r\n |  more\r\n"},
      {" |_=STOP RESET", ""},
      {" X = 1\r\n", " X = 1\r\n"},
  };
  for (const auto& [in, out] : cases) {
    std::string t = in;
    strip_housekeeping_echoes(t);
    EXPECT_EQ(t, out) << in;
  }
  // An echo whose continuation comes in the next piece of output.
  bool continued = false;
  // The first piece ends in '&', so the flag comes back true and must be passed in again with the
  // second piece. There "A B &" and "C" are removed as continuations, and the first ordinary line
  // clears the flag and stays.
  std::string first = " |_=?DELETE &\r\n", second = " |   A B &\r\n |  C\r\n X = 1\r\n";
  strip_housekeeping_echoes(first, &continued);
  EXPECT_EQ(first, "");
  EXPECT_TRUE(continued);
  strip_housekeeping_echoes(second, &continued);
  EXPECT_EQ(second, " X = 1\r\n");
  EXPECT_FALSE(continued);
}

}  // namespace
}  // namespace vk::fe
