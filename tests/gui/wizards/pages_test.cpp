// Page models: restoring from option texts, the finish checks with their
// messages, and saved defaults that come back on every page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "frontend/wizards/command_text.hpp"
#include "frontend/wizards/profile_store.hpp"
#include "frontend/wizards/wizard_run.hpp"

namespace vk::fe::wiz {
namespace {

// Keeps saved option texts in memory, so a test can inspect or seed the exact text under a key
// without touching a profile file. An unknown key reads as an empty text, so a page cannot tell
// "nothing saved" from "saved as empty".
class MapStore : public OptionStore {
 public:
  std::map<std::string, std::string> values;
  std::string read(const std::string& s) const override {
    auto it = values.find(s);
    return it == values.end() ? std::string() : it->second;
  }
  // Replaces the whole text under the key; nothing is merged with what an earlier save left there.
  void write(const std::string& s, const std::string& t) override { values[s] = t; }
};

// Items are compared whole and without regard to case, and taking one removes it together with one
// bar. What nobody takes stays behind in lower case.
TEST(OptionLoader, TakesWholeItemsOnly) {
  OptionLoader o("||HET|hetcov|siglevel=5|SIGLEVEL2=3||");
  EXPECT_TRUE(o.take_switch("het"));
  // Even with hetcov still in the text, cov is not found, because part of an item never counts as
  // a match here.
  EXPECT_FALSE(o.has_switch("cov"));
  EXPECT_EQ(o.other(), "||hetcov|siglevel=5|siglevel2=3||");
  // Taking siglevel must leave siglevel2=3 alone, although one name begins with the other.
  EXPECT_EQ(o.take_value("siglevel"), "5");
  EXPECT_EQ(o.other(), "||hetcov|siglevel2=3||");
  EXPECT_FALSE(o.value("level"));
  // The leftover form drops the bars and ends each word with a space, which is how option words
  // are written in a command.
  EXPECT_EQ(leftover_words(o.other()), "hetcov siglevel2=3 ");

  // The first take removes df=5 and leaves |graph|df=7|, so the second call finds 7. A repeated
  // name therefore yields its values in text order.
  OptionLoader twice("|df=5|graph|df=7|");
  EXPECT_EQ(twice.take_value("df"), "5");
  EXPECT_EQ(twice.take_value("df", 1), "7");
  EXPECT_EQ(twice.other(), "|graph|");
}

TEST(OlsPage, RestoresFromDefaultsAndFromAnEditedCommand) {
  OlsPage saved;
  // The first argument tells where the text came from: 1 for saved defaults, 2 for an edited
  // command. With both noanova and anova present, noanova is set and both items are consumed,
  // while items not honoured from this source stay in m_OtherOptions.
  saved.load_options(1, "|noconstant|weight=w|list|noanova|anova|dwpvalue|order=2|");
  EXPECT_TRUE(saved.noconstant && saved.list && saved.noanova);
  EXPECT_FALSE(saved.weighting);
  EXPECT_FALSE(saved.dwpvalue);  // honoured from an edited command only
  EXPECT_EQ(saved.m_OtherOptions, "|weight=w|dwpvalue|order=2|");

  OlsPage edited;
  // Both loglog and linlog name a model form, but one can be selected. The losing loglog is not
  // dropped: it stays among the other options, between the outer double bars.
  edited.load_options(2, "||dwpvalue|order=2|coef=B|loglog|linlog||");
  EXPECT_TRUE(edited.dwpvalue);
  EXPECT_EQ(edited.order, "2");
  EXPECT_EQ(edited.coef, "b");
  EXPECT_EQ(edited.model_form, "Linear / Log");  // the first form in table order wins
  EXPECT_EQ(edited.m_OtherOptions, "||loglog||");
}

// Finish of a one-procedure run with the pages as a test sets them.
struct WizardRun {
  // Request, pages, plan and parts live as long as the run, so a test can change a page and finish
  // again. Whatever an earlier finish left in parts is still there when the next one starts.
  LaunchRequest r;
  Pages pg;
  LaunchPlan plan;
  CommandParts parts;
  // The task flags go by position: 0 is the procedure, 1 restrictions, 2 diagnostics, 3 confidence
  // intervals and 5 the forecast. The intro text lists its tasks in a different order, so it is no
  // guide to these positions.
  explicit WizardRun(const std::string& title,
                     std::initializer_list<int> tasks = {1, 0, 0, 0, 0, 0}) {
    r.title = r.subtitle = title;
    int i = 0;
    for (int t : tasks) r.tasks[i++] = t;
    r.active_variables = "|y|x1|x2|";
    // The plan has to exist before the pages start from it. The null store means no saved defaults
    // are read, so each run begins with the pages' presets.
    plan = PlanLaunch(r, pg);
    StartPages(plan, pg, nullptr);
    // Chosen after StartPages, so these picks are what the finish sees. They satisfy the variable
    // checks, and a test that wants a variable message must clear them first.
    pg.variables.dependent = {"y"};
    pg.variables.independent = {"x1", "x2"};
  }
  // An empty result means the finish passed, so EXPECT_FALSE(finish()) asserts success. Without an
  // ask callback the run suits finishes that raise no question.
  Check finish(std::function<bool(const std::string&)> ask = {}) {
    FinishContext c;
    c.ask = std::move(ask);
    return FinishPages(plan, pg, parts, c, true);
  }
};

// A passed check becomes an empty string, so a comparison with a message also fails when the
// finish unexpectedly passes.
std::string message(const Check& c) { return c ? c->text : std::string(); }

TEST(FinishChecks, VariablesAndSample) {
  WizardRun run("Ordinary Least Squares");
  // Each step repairs the previous fault and uncovers the next message, which fixes the order:
  // dependent, independent, sample start, sample end.
  run.pg.variables.dependent.clear();
  EXPECT_EQ(message(run.finish()), "Please select a dependent variable.");
  run.pg.variables.dependent = {"y"};
  run.pg.variables.independent.clear();
  EXPECT_EQ(message(run.finish()), "Please select one or more independent variables.");
  run.pg.variables.independent = {"x1"};
  // The three values are the choice, the start and the end. Choice 1 builds a sample of its own,
  // so an empty start is refused even though the end is given.
  run.pg.variables.sample = {1, "", "20"};
  EXPECT_EQ(message(run.finish()), "Please specify a valid sample start.");
  run.pg.variables.sample = {1, "1", ""};
  EXPECT_EQ(message(run.finish()), "Please specify a valid sample end.");
  run.pg.variables.sample = {1, "1", "20"};
  EXPECT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_SampleText, "sample 1 20");
  // A later finish with "Use Existing" keeps no sample of an earlier one.
  run.pg.variables.sample.m_SampleChoice = 0;
  EXPECT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_SampleText, "");
}

// Edited names: the several-variables page leaves out a count such as the
// number of equations, the single-variable page lists every name.
TEST(SelectionPage, EditedNamesIntoTheList) {
  // The text holds a count, an empty line and Windows line ends. The empty line is skipped on both
  // pages; the 2 survives on the single-variable page alone, giving 2, x, y against x, y.
  const std::string names = "2\r\nx\r\n\r\ny\r\n";
  for (const bool one : {false, true}) {
    SelectionPage pg;
    pg.m_EditMode = 1;
    pg.m_SelectedNames = names;
    pg.start(one);
    EXPECT_EQ(pg.selected, one ? std::vector<std::string>({"2", "x", "y"})
                               : std::vector<std::string>({"x", "y"}));
    // An edited command starts with the existing sample.
    EXPECT_EQ(pg.sample.m_SampleChoice, 0);
  }
}

TEST(FinishChecks, OlsMessagesInTheirOrder) {
  struct Case {
    std::function<void(OlsPage&)> set;
    bool restrictions;
    // Compared as a prefix, so a row needs just enough text to tell its message from others with
    // the same opening, such as the Householder ones.
    const char* start;  // beginning of the expected message
  };
  // Rows that break several rules show which check comes first. With influence and ridge both on,
  // the influence message appears, although ridge alone would also be refused.
  const Case cases[] = {
      {[](OlsPage& o) { o.influence = o.ridge = true; }, false, "Performing Influence analysis"},
      {[](OlsPage& o) { o.influence = true; }, true, "Performing Influence analysis"},
      {[](OlsPage& o) { o.hetcov = o.auxrsqr = true; }, false, "Calculating Auxillary R^2"},
      {[](OlsPage& o) {
         o.hetcov = true;
         o.method = 1;
       },
       false, "The Householder Transformations method of estimation cannot be used when calc"},
      {[](OlsPage& o) {
         o.dwpvalue = true;
         // Giving an order rules out the message about a missing one, so the conflict with the
         // restrictions is what remains to be reported.
         o.order = "4";
       },
       true, "The Durbin Watson Probability Value cannot"},
      {[](OlsPage& o) { o.method = 1; }, true,
       "The Householder Transformations method of estimation cannot be used when restr"},
      {[](OlsPage& o) {
         o.method = 1;
         o.untransformed = true;
       },
       false, "The Householder Transformations method of estimation cannot be used with"},
      {[](OlsPage& o) { o.dwpvalue = true; }, false, "You selected to calculate the Durbin"},
      {[](OlsPage& o) { o.weighting = true; }, false, "You have selected weighted least squares"},
      {[](OlsPage& o) {
         // With step_criteria on, filling in enter alone is still refused.
         o.stepwise = o.step_criteria = true;
         o.enter = "0.05";
       },
       false, "Using the Stepwise regression"},
      {[](OlsPage& o) { o.ridge = true; }, false, "You selected Ridge regression"},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh run, so switches set by one row cannot trigger a message in the next.
    WizardRun run("Ordinary Least Squares", {1, c.restrictions ? 1 : 0, 0, 0, 0, 0});
    // The task flag by itself is not enough: the Householder conflict needs at least one entered
    // restriction, as the run after the loop shows.
    if (c.restrictions) run.pg.restrictions.entries = {"x1+x2=1"};
    c.set(run.pg.ols);
    // Searching backwards from position 0 can match at the beginning alone, so this is a
    // starts-with test. An empty message gives npos and fails.
    EXPECT_EQ(message(run.finish()).rfind(c.start, 0), 0u) << c.start;
  }
  // Restrictions chosen but none entered: Householder passes.
  WizardRun none("Ordinary Least Squares", {1, 1, 0, 0, 0, 0});
  none.pg.ols.method = 1;
  EXPECT_FALSE(none.finish());
  EXPECT_EQ(none.parts.m_RestrictCount, 0);
  // A lag structure among the regressors stops stepwise regression.
  WizardRun lag("Ordinary Least Squares");
  // The bracketed part makes this a lag structure rather than a plain variable name, and stepwise
  // is refused because of it.
  lag.pg.variables.independent = {"x(0.2)"};
  lag.pg.ols.stepwise = true;
  EXPECT_EQ(message(lag.finish()).rfind("It is not possible to perform stepwise", 0), 0u);
}

TEST(FinishChecks, OlsWordsInTheirOrder) {
  WizardRun run("Ordinary Least Squares");
  OlsPage& o = run.pg.ols;
  // The blanks around coef, order and ridge_k are deliberate: the finish trims them, so " b " is
  // written as coef=b and "  4 " as order=4.
  o.coef = " b ";
  o.resid = "r";
  o.noconstant = o.hetcov = true;
  o.model_form = "Log / Log";
  o.dwpvalue = true;
  o.order = "  4 ";
  o.weighting = true;
  o.weight = "w";
  o.nonorm = true;
  o.ridge = true;
  o.ridge_k = " 0.5";
  o.newey_west = true;  // no lag length: nothing written, no message
  ASSERT_FALSE(run.finish());
  // The words follow the page's fixed order, not the order in which the fields were set. The model
  // form appears as its short word, Log / Log becoming loglog.
  EXPECT_EQ(run.parts.m_OptionsText,
            "coef=b resid=r noconstant hetcov loglog dwpvalue order=4 weight=w nonorm ridge=0.5 ");
  // The trimmed name is also handed over separately from the option words.
  EXPECT_EQ(run.parts.m_CoefName, "b");
}

TEST(FinishChecks, DiagnosticsConfidenceForecast) {
  WizardRun diag("Diagnostic Tests");
  diag.pg.diagnostics.harvey = true;
  EXPECT_FALSE(diag.finish());  // disabled without Chow test or recursion
  // Recursion enables the Harvey test, so the choice that was ignored a moment ago now needs its
  // M.
  diag.pg.diagnostics.recur = true;
  const Check c = diag.finish();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->text,
            "Please specify the value of M for Harvey's Recursive Residuals Exact "
            "Heteroskedasticity test.");
  EXPECT_EQ(c->icon, 0);

  WizardRun confid("Ordinary Least Squares", {1, 0, 0, 1, 0, 0});
  EXPECT_EQ(message(confid.finish()),
            "You have not specified which variables to construct confidence intervals for.  "
            "Please modify your selection before continuing");
  confid.pg.confid.selected = {"x1"};
  // One selected variable is enough for intervals but not for the ellipsoid, so switching it on
  // turns a valid page into a refused one.
  confid.pg.confid.ellipse = true;
  EXPECT_EQ(message(confid.finish()),
            "You have selected to graph the Confidence Ellipsoid but this option requires exactly "
            "two variables.  Please modify your selection before continuing");
  confid.pg.confid.selected = {"x1", "x2"};
  ASSERT_FALSE(confid.finish());
  // points=200 is written although the test never sets it: the page's preset goes into the
  // command.
  EXPECT_EQ(confid.parts.m_ConfidText, "confid x1 x2 / graph points=200 ");

  WizardRun fc("Ordinary Least Squares", {1, 0, 0, 0, 0, 1});
  EXPECT_EQ(message(fc.finish()),
            "Please specify the variable to use as coefficient vector for forecasting.");
  // The coefficient name is given on both pages, as the OLS output and as the forecast input. The
  // noconstant set on the OLS page then turns up in the forecast words, so the forecast follows
  // the estimated model.
  fc.pg.ols.coef = "b";
  fc.pg.ols.noconstant = true;
  fc.pg.forecast.m_CoefName = "b";
  ASSERT_FALSE(fc.finish());
  EXPECT_EQ(fc.parts.m_ForecastText, "list noconstant coef=b model=ols ");

  // The stand-alone forecast: executing at once needs a vector; otherwise a
  // question, whose No stops the finish.
  WizardRun alone("Forecasting");
  EXPECT_EQ(message(alone.finish()),
            "Executing immediately any forecast precedures without specifying a vector of "
            "coefficients is not possible.");
  // The end page starts with immediate execution on, which is why the first finish was refused
  // outright. Turning it off replaces the refusal by a question.
  alone.pg.end.m_CheckExecute = 0;
  std::string asked;
  // Records the question and answers No. The finish then returns a check with icon 36 instead of
  // 0, so a declined question can be told from a plain message.
  const Check no = alone.finish([&asked](const std::string& q) {
    asked = q;
    return false;
  });
  ASSERT_TRUE(no);
  EXPECT_EQ(no->icon, 36);
  EXPECT_EQ(asked.rfind("Forecasting without specifying a vector of coefficients", 0), 0u);
  // Answering Yes passes, and the words then hold no coef item.
  EXPECT_FALSE(alone.finish([](const std::string&) { return true; }));
  EXPECT_EQ(alone.parts.m_ForecastText, "list model=ols ");
}

TEST(PageShown, OlsRegressorsAndConfidenceLists) {
  WizardRun run("Ordinary Least Squares", {1, 0, 0, 1, 0, 0});
  EXPECT_FALSE(PageShown(run.plan, run.pg, kOlsPage, true));
  // Showing the OLS page copies the regressors from the variables page into a barred list.
  EXPECT_EQ(run.pg.ols.regressors, "|x1|x2|");
  run.pg.confid.available = {"old"};
  // Names are compared with case. X1 is not the regressor x1, so it leaves the selection and x1
  // becomes available; x2 stays selected, and the unknown "old" disappears from the available
  // list.
  run.pg.confid.selected = {"x2", "X1"};
  EXPECT_FALSE(PageShown(run.plan, run.pg, kConfidPage, true));
  EXPECT_EQ(run.pg.confid.available, (std::vector<std::string>{"x1"}));
  EXPECT_EQ(run.pg.confid.selected, (std::vector<std::string>{"x2"}));
  // The stand-alone procedure is never synchronised.
  WizardRun alone("Confidence Intervals");
  // There is no variables page to follow here, so the name a must survive although it is not among
  // the run's variables.
  alone.pg.confid.available = {"a"};
  EXPECT_FALSE(PageShown(alone.plan, alone.pg, kConfidPage, true));
  EXPECT_EQ(alone.pg.confid.available, (std::vector<std::string>{"a"}));
}

TEST(LaunchPlan, PagesKeysAndNoData) {
  WizardRun all("Ordinary Least Squares", {1, 1, 1, 1, 1, 1});
  // The page order is part of the expectation. The sheet has the same sequence without the
  // wizard's first and last pages, 202 and 205.
  EXPECT_EQ(all.plan.wizard_pages, (std::vector<int>{202, 204, 212, 209, 207, 210, 208, 211, 205}));
  EXPECT_EQ(all.plan.sheet_pages, (std::vector<int>{204, 212, 209, 207, 210, 208, 211}));
  EXPECT_EQ(all.plan.analysis.m_ProcedureKey, "OLS");
  EXPECT_EQ(all.pg.intro.m_Description1,
            "You have selected to perform the following tasks:\r\n\r\n * Perform Procedure\r\n * "
            "Specify Restrictions\r\n * Run Diagnostics\r\n * Perform Hypothesis Tests\r\n * "
            "Construct Confidence Intervals\r\n * Forecast\r\n");
  LaunchRequest r;
  r.title = "Forecasting";
  r.subtitle = "Forecasting";
  // A single bar is the list with no variables in it, which makes the wizard refuse with result 1
  // and a message.
  r.active_variables = "|";
  Pages pg;
  LaunchPlan p = PlanLaunch(r, pg);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.message.text.rfind("There were no variables detected in memory and no datasets", 0),
            0u);
  // The request is reused from here on, so step_wizard stays false and the variable list stays
  // empty for the calls below.
  r.step_wizard = false;  // the sheet never refuses
  EXPECT_EQ(PlanLaunch(r, pg).result, 0);
  // Result 2 sets this title apart from both a normal start (0) and the refusal for missing data
  // (1).
  r.title = "Linear Programming";
  EXPECT_EQ(PlanLaunch(r, pg).result, 2);
  r.title = "Ordinary Least Squares";
  // A subtitle that differs from the title is appended to the caption after a dash.
  r.subtitle = "Auxiliary Regressions";
  EXPECT_EQ(PlanLaunch(r, pg).caption, "Ordinary Least Squares - Auxiliary Regressions");
}

// Every page that keeps defaults: choices saved from a finished wizard come
// back when the page opens again, through the profile file.
TEST(SavedDefaults, RoundTripThroughTheProfile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Set before the Profile is created, so that its file goes to the temporary directory rather
  // than the user's own settings. The variable stays set for the rest of the process.
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  Profile profile;
  ProfileOptionStore store(profile);

  // Switches on the procedure, diagnostics, confidence and forecast tasks, so every page filled in
  // below takes part in the finish.
  WizardRun first("Ordinary Least Squares", {1, 0, 1, 1, 0, 1});
  OlsPage& o = first.pg.ols;
  o.noconstant = o.list = o.rstat = o.pcor = o.graph = o.pil = o.influence = o.dfbetas = true;
  o.model_form = "Log / Inverse";
  o.coef = "b";  // an edited command's word only: not restored from defaults
  DiagnosticsPage& d = first.pg.diagnostics;
  d.het = d.acf = d.chowtest = d.recur = d.norecest = true;
  d.chowone = "10";
  d.siglevel = "5";
  ConfidPage& c = first.pg.confid;
  c.selected = {"x1", "x2"};
  c.df = "12";
  c.ellipse = c.noaxis = true;
  c.ellipse_df = "8";
  ForecastPage& f = first.pg.forecast;
  f.m_CoefName = "b";
  f.dynamic = f.percent = true;
  f.beg = "3";
  // Saving is opt-in: this choice travels through the finish to BuildWizardCommands, which does
  // the writing when it is given a store.
  first.pg.end.m_CheckSaveDefaults = 1;
  ASSERT_FALSE(first.finish());
  BuildWizardCommands(first.plan.analysis, first.parts, &store);
  // Flushes the values to the file before a second Profile reads it; otherwise the test could not
  // show that they survive on disk.
  profile.sync();

  // A new profile, store and set of pages share no objects with the first run, so what comes back
  // must have been read from the profile.
  Profile again;
  ProfileOptionStore store2(again);
  Pages pg;
  LaunchRequest r = first.r;
  LaunchPlan plan = PlanLaunch(r, pg);
  StartPages(plan, pg, &store2);
  EXPECT_TRUE(pg.ols.noconstant && pg.ols.list && pg.ols.rstat && pg.ols.pcor && pg.ols.graph &&
              pg.ols.pil && pg.ols.influence && pg.ols.dfbetas);
  EXPECT_EQ(pg.ols.model_form, "Log / Inverse");
  EXPECT_EQ(pg.ols.coef, "");
  // The saved coef=b is not lost, just not applied: it stays among the other options while the
  // coef field remains empty.
  EXPECT_EQ(pg.ols.m_OtherOptions, "|coef=b|");
  EXPECT_TRUE(pg.diagnostics.het && pg.diagnostics.acf && pg.diagnostics.chowtest &&
              pg.diagnostics.recur && pg.diagnostics.norecest);
  EXPECT_EQ(pg.diagnostics.chowone, "10");
  EXPECT_EQ(pg.diagnostics.siglevel, "5");
  EXPECT_FALSE(pg.confid.t_distribution == false);
  EXPECT_EQ(pg.confid.df, "12");
  EXPECT_EQ(pg.confid.ellipse_df, "8");
  EXPECT_TRUE(pg.confid.ellipse && pg.confid.noaxis);
  // list was never set by this test; it is on from the page's preset and must still be on after
  // the restore.
  EXPECT_TRUE(pg.forecast.dynamic && pg.forecast.percent && pg.forecast.list);
  EXPECT_EQ(pg.forecast.beg, "3");
  EXPECT_EQ(pg.forecast.m_CoefName, "");  // never from defaults
  EXPECT_EQ(pg.forecast.m_Model, "");
}

// finish_arima replaces the option text on each call, so one CommandParts can serve the whole test
// without words piling up.
TEST(ArimaPages, SeasonalChecksDefaultsAndWordOrder) {
  ArimaPage est;
  est.stage = 1;
  est.start(nullptr);
  CommandParts p;
  ASSERT_FALSE(finish_arima(est, p));
  EXPECT_EQ(p.m_OptionsText, "");  // the preset 50 and 0.01 are not written
  // Both seasonal orders lack a season here, and the AR message comes first. Clearing nsar below
  // is what brings up the MA message.
  est.fields["nsar"] = "1";
  est.fields["nsma"] = "1";
  EXPECT_EQ(message(finish_arima(est, p)),
            "Setting the order of the seasonal AR process requires specifying the number of "
            "periods in the seasonal cycle.  Please correct this before proceeding.");
  est.fields["nsar"] = "";
  EXPECT_EQ(message(finish_arima(est, p)),
            "Setting the order of the seasonal MA process requires specifying the number of "
            "periods in the seasonal cycle.  Please correct this before proceeding.");
  est.fields["nsar"] = "1";
  est.fields["nspan"] = "12";
  // Differs from the preset 50 and is therefore written, while the untouched 0.01 still is not.
  est.fields["iter"] = "100";
  ASSERT_FALSE(finish_arima(est, p));
  EXPECT_EQ(p.m_OptionsText, "nspan=12 nsar=1 nsma=1 iter=100 ");

  // An edited command: start= and start, anova with noanova.
  ArimaPage edited;
  edited.stage = 1;
  edited.m_EditMode = 1;
  // start=init and start are separate items and both survive. Unlike on the OLS page, anova wins
  // over noanova; both are consumed, leaving nothing but bars.
  edited.m_EditOptions = "||start=init|start|noanova|anova|coef=c||";
  edited.start(nullptr);
  EXPECT_EQ(edited.m_OtherOptions, "|||");
  ASSERT_FALSE(finish_arima(edited, p));
  EXPECT_EQ(p.m_OptionsText, "coef=c anova start start=init ");

  // Identification: the lag presets are not written; forecasting passes
  // seasonal orders without a season and flags the previous variance.
  ArimaPage ident;
  ident.stage = 0;
  ident.start(nullptr);
  ident.fields["nlagp"] = "6";
  ASSERT_FALSE(finish_arima(ident, p));
  EXPECT_EQ(p.m_OptionsText, "nlagp=6 ");
  ArimaPage fc;
  fc.stage = 2;
  fc.fields["nsar"] = "1";
  // Fills in sigma=s and raises the flag that the finish passes on in the parts, so the command
  // text and the flag agree.
  fc.click_use_previous_variance();
  ASSERT_FALSE(finish_arima(fc, p));
  EXPECT_EQ(p.m_OptionsText, "nsar=1 sigma=s ");
  EXPECT_EQ(p.m_UsePreviousVariance, 1);
}

// All three stages share one title, so a key made from the title alone would let each save
// overwrite the last.
TEST(SavedDefaults, EveryArimaStageKeepsItsOwnDefaults) {
  MapStore store;
  for (int stage = 0; stage < 3; ++stage) {
    LaunchRequest r;
    r.title = "ARIMA Modelling";
    r.tasks[0] = 1;
    r.arima_stage = stage;
    r.active_variables = "|lg|";
    Pages pg;
    LaunchPlan plan = PlanLaunch(r, pg);
    StartPages(plan, pg, &store);
    pg.select_variable.selected = {"lg"};
    pg.arima.checks["log"] = true;
    // Saves 1, 2 and 3 for stages 0, 1 and 2, so a stage reading another's defaults is noticed.
    pg.arima.fields["ndiff"] = std::to_string(stage + 1);
    pg.end.m_CheckSaveDefaults = 1;
    CommandParts parts;
    ASSERT_FALSE(FinishPages(plan, pg, parts, {}, true));
    BuildWizardCommands(plan.analysis, parts, &store);
  }
  for (int stage = 0; stage < 3; ++stage) {
    ArimaPage pg;
    pg.stage = stage;
    pg.start(&store);
    EXPECT_TRUE(pg.checks["log"]);
    EXPECT_EQ(pg.fields["ndiff"], std::to_string(stage + 1));
    // A lone bar means the page consumed every saved item.
    EXPECT_EQ(pg.m_OtherOptions, "|");
  }
  EXPECT_EQ(store.values.size(), 3u);
}

TEST(DistribPage, RequiredParametersAndWords) {
  struct Case {
    const char* entry;
    std::map<std::string, std::string> params;
    int inverse;
    const char* expect;  // the words, or the message
  };
  // The rows also pin the irregular cases: a blank mean counts as set and is written as it stands,
  // Gamma's message omits the distribution, Weibull and Lognormal write no inverse word, and
  // Davies adds its preset accuracy, limit and s.
  const Case cases[] = {
      {"", {}, 0, "Please select a distribution."},
      {"Normal (Default)",
       {},
       0,
       "Required parameter 'Mean' for the Normal distribution is not set.  Please correct this "
       "before continuing."},
      {"Normal (Default)",
       {{"mean", "0"}},
       0,
       "Required parameter 'Variance' for the Normal distribution is not set.  Please correct "
       "this before continuing."},
      {"Normal (Default)", {{"mean", " "}, {"var", "1"}}, 1, "type=normal mean=  var=1 inverse "},
      {"Binomial",
       {{"p", "0.3"}},
       0,
       "Required parameter 'N' for the Binomial distribution is not set.  Please correct this "
       "before continuing."},
      {"Gamma",
       {{"q", "1"}},
       0,
       "Required parameter 'P' is not set.  Please correct this before continuing."},
      {"Gamma", {{"p", "2"}, {"q", "1"}}, 1, "type=gamma p=2 q=1 inverse "},
      {"Weibull", {{"p", "2"}, {"q", "1"}}, 1, "type=weibull p=2 q=1 "},
      {"Student's t",
       {{"df", "5"}},
       0,
       "Required parameter 'Probability Parameter' for the Student's t distribution is not set. "
       " Please correct this before continuing."},
      {"F", {{"df1", "2"}, {"df2", "9"}}, 1, "type=f df1=2 df2=9 inverse "},
      {"Davies Method for Chi-Squared",
       {{"n", "2"}, {"lambda", "l"}, {"dfvec", "d"}, {"noncen", "c"}},
       0,
       "type=davies n=2 lambda=l dfvec=d noncen=c accuracy=1E-6 limit=10000 s=0 "},
      {"Lognormal", {{"mean", "3"}}, 1, "type=lognormal "},
  };
  for (const Case& c : cases) {
    DistribPage pg;
    // Started first, so the row's parameters are laid over the presets instead of being replaced
    // by them.
    pg.start();
    pg.selection = c.entry;
    for (const auto& [k, v] : c.params) pg.params[k] = v;
    pg.m_Inverse = c.inverse;
    CommandParts p;
    const Check r = finish_distrib(pg, p);
    EXPECT_EQ(r ? r->text : p.m_OptionsText, c.expect) << c.entry;
    if (!*c.entry) {
      EXPECT_EQ(r->icon, 0);
    }
  }
  // Beta: each form requires its own pair and writes the inverse word in both.
  DistribPage beta;
  beta.start();
  beta.selection = "Beta";
  // Form 1 asks for the mean even though p is filled in: a parameter of the other form does not
  // satisfy it.
  beta.m_BetaForm = 1;
  beta.params["p"] = "2";
  CommandParts p;
  EXPECT_EQ(message(finish_distrib(beta, p)),
            "Required parameter 'Mean' for the Beta distribution is not set.  Please correct "
            "this before continuing.");
  // Form 0 uses p and q, and the p=2 entered earlier is still there. Inverse together with llf is
  // then refused until llf is cleared.
  beta.m_BetaForm = 0;
  beta.params["q"] = "3";
  beta.m_Inverse = 1;
  beta.llf = true;
  EXPECT_EQ(message(finish_distrib(beta, p)).rfind("Calculation of the likelihood function", 0),
            0u);
  beta.llf = false;
  beta.critical = " cv ";
  ASSERT_FALSE(finish_distrib(beta, p));
  EXPECT_EQ(p.m_OptionsText, "type=beta p=2 q=3 inverse critical=cv ");
}

TEST(DistribPage, RestoresFromAnEditedCommandOnly) {
  DistribPage pg;
  pg.m_EditMode = 1;
  // The type word burriii is mapped back to the list entry Burr - III, and the parameters and
  // switches are taken. The unknown odd is kept for the other options.
  pg.m_EditOptions = "||type=burriii|c=1|k=2|inverse|llf|odd||";
  pg.start();
  EXPECT_EQ(pg.selection, "Burr - III");
  EXPECT_EQ(pg.params["c"], "1");
  EXPECT_EQ(pg.params["k"], "2");
  EXPECT_EQ(pg.m_Inverse, 1);
  EXPECT_TRUE(pg.llf);
  EXPECT_EQ(pg.m_OtherOptions, "||odd||");
  DistribPage unknown;
  unknown.load_options(2, "|type=nosuch|");
  EXPECT_EQ(unknown.selection, "");
}

TEST(StatPage, RestoresChecksWeightAndNames) {
  StatPage pg;
  // Set before loading because weight= is looked up in this list. The word w resolves to wage, the
  // earlier entry, even though w itself follows.
  pg.weight_list = {"wage", "w"};
  pg.load_options(1, "|pcp|pcpdev|anova|noanova|weight=w|cp=a|cpdev=b|noanova2|");
  EXPECT_TRUE(pg.checks["pcp"] && pg.checks["pcpdev"] && pg.checks["anova"]);
  EXPECT_EQ(pg.weight, "wage");
  EXPECT_EQ(pg.names["cp"], "a");
  EXPECT_EQ(pg.names["cpdev"], "b");
  EXPECT_EQ(pg.m_OtherOptions, "|noanova2|");
  StatPage lone;
  // Without anova beside it, noanova is left among the other options instead of being consumed as
  // in the text above.
  lone.load_options(1, "|noanova|");
  EXPECT_FALSE(lone.checks["anova"]);
  EXPECT_EQ(lone.m_OtherOptions, "|noanova|");

  CommandParts p;
  ASSERT_FALSE(finish_stat(pg, p));
  // The words come in the page's order, not the loaded one, and the unrecognised noanova2 is not
  // written by this finish.
  EXPECT_EQ(p.m_OptionsText, "anova pcp pcpdev weight=wage cp=a cpdev=b ");
  // The weight wage is still set, so replicate passes that far; asking for modes as well is what
  // the finish refuses here.
  pg.checks["replicate"] = true;
  pg.names["modes"] = "md";
  p.m_OptionsText.clear();
  const Check c = finish_stat(pg, p);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->icon, 0);
  EXPECT_EQ(c->text.rfind("The REPLICATE option, that weights indicate", 0), 0u);
}

TEST(SavedDefaults, StatisticsPageRoundTrip) {
  MapStore store;
  LaunchRequest r;
  r.title = r.subtitle = "Descriptive Statistics";
  r.tasks[0] = 1;
  r.active_variables = "|a|b|";
  r.dataset_variables = "|wt|";
  {
    // The first pages end with this block, so the second half can get its values from the store
    // alone.
    Pages pg;
    LaunchPlan plan = PlanLaunch(r, pg);
    StartPages(plan, pg, &store);
    pg.select_variables.selected = {"a", "b"};
    pg.stat.checks["pcor"] = pg.stat.checks["wide"] = true;
    // wt is not among the active variables a and b; it is known from the dataset's list, and the
    // restored page must still accept it.
    pg.stat.weight = "wt";
    pg.stat.names["mean"] = "mu";
    pg.end.m_CheckSaveDefaults = 1;
    CommandParts parts;
    ASSERT_FALSE(FinishPages(plan, pg, parts, {}, true));
    EXPECT_EQ(BuildWizardCommands(plan.analysis, parts, &store).text,
              "stat a b / wide pcor weight=wt mean=mu\r\n");
  }
  // The key ends in the procedure's name. The saved text is the option part of the command, with
  // bars in place of the spaces and at both ends.
  EXPECT_EQ(store.values["Wizard\\Save\\Descriptive Statistics"], "|wide|pcor|weight=wt|mean=mu|");
  Pages pg;
  LaunchPlan plan = PlanLaunch(r, pg);
  StartPages(plan, pg, &store);
  EXPECT_TRUE(pg.stat.checks["pcor"] && pg.stat.checks["wide"]);
  EXPECT_EQ(pg.stat.weight, "wt");
  EXPECT_EQ(pg.stat.names["mean"], "mu");
}

TEST(CointPage, DefaultsWriteNothingAndSavedTextRestoresSwitchesOnly) {
  CointPage pg;
  pg.start(nullptr);
  CommandParts p;
  ASSERT_FALSE(finish_coint(pg, p));
  EXPECT_EQ(p.m_OptionsText, "");
  pg.test_type = "Phillips Perron Unit Root Test";
  pg.sig_level = "5%";
  pg.log = true;
  pg.nlag = "4";
  // The leading blanks are kept in the command here, unlike the trimmed names on the OLS page, and
  // they matter once the text is saved.
  pg.resid = "  r";
  ASSERT_FALSE(finish_coint(pg, p));
  EXPECT_EQ(p.m_OptionsText, "log resid=  r nlag=4 type=pp siglevel=5 ");

  MapStore store;
  // Saving turns blanks into item separators, so "resid=  r" splits into the two items resid= and
  // r. Neither is honoured from defaults, so both end up in the other options.
  store.values["Wizard\\Save\\Cointegration and Unit Root Tests"] =
      saved_option_text(p.m_OptionsText);
  CointPage again;
  again.start(&store);
  EXPECT_TRUE(again.log);
  EXPECT_EQ(again.test_type, "Phillips Perron Unit Root Test");
  EXPECT_EQ(again.sig_level, "5%");
  EXPECT_EQ(again.nlag, "");  // names and lags only from an edited command
  EXPECT_EQ(again.m_OtherOptions, "|resid=|r|nlag=4|");

  // A variables page without regressors passes for the unit-root tests.
  WizardRun run("Cointegration and Unit Root Tests");
  // The same empty list is refused for Ordinary Least Squares, so the requirement depends on the
  // procedure.
  run.pg.variables.independent.clear();
  EXPECT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_DependentText, "y ");
}

}  // namespace
}  // namespace vk::fe::wiz
