// The option pages of GLS, autocorrelation, Bayesian, probit/logit/tobit,
// heteroskedastic, two-stage, systems, nonlinear and write-or-print runs:
// their finish words and messages, restoring from defaults and from edited
// commands, the launcher's pages for them, and the small dialogs' logic.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "frontend/wizards/command_text.hpp"
#include "frontend/wizards/line_list.hpp"
#include "frontend/wizards/sub_dialogs.hpp"
#include "frontend/wizards/wizard_run.hpp"

namespace vk::fe::wiz {
namespace {

// In-memory stand for the place where saved defaults live. The round-trip test passes it to
// BuildWizardCommands, which writes to it through the OptionStore interface, and then to a second
// ProcRun, whose StartPages call reads it back.
class MapStore : public OptionStore {
 public:
  std::map<std::string, std::string> values;
  // Looks up with find rather than operator[], since the method is const and a read must not
  // create a key. A key that was not written reads as an empty string, so a caller cannot tell it
  // from one saved as empty.
  std::string read(const std::string& s) const override {
    auto it = values.find(s);
    return it == values.end() ? std::string() : it->second;
  }
  // A second write under the same key replaces the first, so the latest saved default is the one
  // read back.
  void write(const std::string& s, const std::string& t) override { values[s] = t; }
};

// One run of a procedure through the step-by-step wizard (or the sheet).
struct ProcRun {
  // The request goes in, and the pages, the plan and the command parts carry the state from one
  // step to the next. Tests change pg between calls of finish(), so one run can be refused,
  // corrected and finished again.
  LaunchRequest r;
  Pages pg;
  LaunchPlan plan;
  CommandParts parts;
  // Plans the launch, starts the pages and leaves them ready for finish(). An empty command means
  // a fresh run; any other text switches to edit mode, where the choices come out of the command.
  // A null store means no saved defaults are supplied.
  explicit ProcRun(const std::string& title, bool wizard = true, const OptionStore* store = nullptr,
                   const std::string& command = "") {
    r.title = r.subtitle = title;
    r.step_wizard = wizard;
    r.tasks[0] = 1;
    // The active "y" and the dataset's "Y" differ in case alone, and "w" exists only in the
    // dataset. Lists merged from both must therefore give Y, w, x1, x2, z1, while lists of active
    // variables alone keep "y" and lack "w".
    r.active_variables = "|y|x1|x2|z1|";
    r.dataset_variables = "|Y|w|";
    r.matrices = "|om.mtx|";
    if (!command.empty()) {
      r.edit_mode = 1;
      r.command_text = command;
    }
    // The order matters: StartPages works from the plan that PlanLaunch returns, and both act on
    // the same pages.
    plan = PlanLaunch(r, pg);
    StartPages(plan, pg, store, r.active_variables);
    // Set after StartPages so that starting the pages cannot overwrite the choice. In edit mode
    // this is skipped, because the variables must be the ones split out of the command and seeding
    // them would hide a failure to restore.
    if (command.empty()) {
      pg.variables.dependent = {"y"};
      pg.variables.independent = {"x1", "x2"};
    }
  }
  // Runs the pages' checks and fills parts. The result converts to true when a page refuses and
  // then holds the message, so ASSERT_FALSE(run.finish()) means that the run was accepted.
  Check finish(const std::string& workspace = "") {
    FinishContext c;
    c.workspace_path = workspace;
    return FinishPages(plan, pg, parts, c, r.step_wizard);
  }
  // Assembles the command from parts, so finish() has to succeed first or the text would reflect
  // stale choices. The wizard form ends with a line break; the sheet form starts with "@@=" and
  // has no break at the end. No store is given, so this call saves no defaults.
  std::string text() {
    return r.step_wizard ? BuildWizardCommands(plan.analysis, parts, nullptr).text
                         : OnBuildSheetCommands(plan.analysis, parts).text;
  }
};

// Turns acceptance into an empty string, so a test can compare texts directly without
// dereferencing a result that holds nothing.
std::string message(const Check& c) { return c ? c->text : std::string(); }

TEST(LaunchPlan, PagesOfEveryFurtherProcedure) {
  // Each row gives the exact page order, which always opens with 202 and closes with 205.
  // Procedures can share an option page, as logit and tobit do with 1531 and the two
  // instrumental-variable procedures with 10038, so the key is what tells them apart there.
  const struct {
    const char* title;
    std::vector<int> pages;
    const char* key;
  } cases[] = {
      {"Generalized Least Squares", {202, 204, 214, 205}, "GLS"},
      {"Nonlinear Regression", {202, 1520, 1578, 10016, 10015, 205}, "NL"},
      {"Autocorrelation Models", {202, 204, 1536, 205}, "AUTO"},
      {"Bayesian Inequality Constrained Estimation", {202, 1574, 205}, "BAYES"},
      {"Heteroskedastic Models", {202, 204, 1544, 205}, "HET"},
      {"Two Stage Least Squares", {202, 204, 10038, 205}, "2SLS"},
      {"Instrumental Variables Estimation", {202, 204, 10038, 205}, "INST"},
      {"Systems of Equations", {202, 10039, 205}, "SYSTEM"},
      {"Logit Regression", {202, 204, 1531, 205}, "LOGIT"},
      {"Tobit Regression", {202, 204, 1531, 205}, "TOBIT"},
      {"Write or Print Active Variables", {202, 1528, 205}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ProcRun run(c.title);
    EXPECT_EQ(run.plan.result, 0);
    EXPECT_EQ(run.plan.wizard_pages, c.pages);
    EXPECT_EQ(run.plan.analysis.m_ProcedureKey, c.key);
    EXPECT_TRUE(procedure_offered(c.title));
  }
  ProcRun bayes("Bayesian Inequality Constrained Estimation");
  EXPECT_EQ(bayes.pg.end.m_DisableExecute, 1);  // nothing to run on its own
  ProcRun tobit("Tobit Regression");
  EXPECT_EQ(tobit.pg.probit.m_Kind, 3);
  // Dataset names come first, then the active names not yet listed. The active "y" is dropped
  // because "Y" is already there, which shows that duplicates are found without regard to case.
  EXPECT_EQ(tobit.pg.probit.weight_list, (std::vector<std::string>{"Y", "w", "x1", "x2", "z1"}));

  // No matrix anywhere: GLS has no covariance structure to use.
  LaunchRequest r;
  // The dataset alone is not enough: the active list is a bare bar, which holds no name, and no
  // matrices are set. The plan then comes back with result 1 and the text to show, instead of a
  // list of pages to open.
  r.title = r.subtitle = "Generalized Least Squares";
  r.datasets = "|data.vkd|";
  r.active_variables = "|";
  Pages pg;
  LaunchPlan p = PlanLaunch(r, pg);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.message.text,
            "There were no variables detected in memory and/or no matrices set for Automatic READ "
            "contained in the Workspace that could be used for general covariance structures.");
  r.title = r.subtitle = "Write or Print Active Variables";
  r.step_wizard = false;  // refused by both containers
  EXPECT_EQ(PlanLaunch(r, pg).message.text,
            "No Active variables were detected in memory.  Please run an Analytical Technique, "
            "Command File, or VOSKET Wizard before trying again.");
}

TEST(GlsPage, MatrixWordsAndRestoring) {
  ProcRun run("Generalized Least Squares");
  // Matrix files come first, followed by the active variables, since either can serve as the
  // covariance structure. "w" is absent because it is known only from the dataset.
  EXPECT_EQ(run.pg.gls.matrices, (std::vector<std::string>{"om.mtx", "y", "x1", "x2", "z1"}));
  GlsPage& g = run.pg.gls;
  // The blanks around the name are there on purpose: the accepted runs below must write "coef=b"
  // and store "b". This first finish is refused because no matrix has been chosen yet.
  g.names.coef = " b ";
  EXPECT_EQ(message(run.finish()),
            "Please select a matrix to use for Generalized Least Squares Estimation.");
  // The kind picks the word: 0 gives omega=, 1 gives ominv= and 2 gives pmatrix=. The endings
  // ".mtx" and ".Mtx" are cut, both of them in "data.Mtx.mtx", but "w.MtX" stays whole. blup is
  // written for kind 2 alone, so the first row sets it and still expects no such word.
  const struct {
    const char* matrix;
    int kind;
    bool blup;
    const char* words;
  } cases[] = {
      {"sigma.mtx", 0, true, "coef=b omega=sigma "},
      {"data.Mtx.mtx", 1, false, "coef=b ominv=data "},
      {"w.MtX", 2, true, "coef=b pmatrix=w.MtX blup "},
  };
  for (const auto& c : cases) {
    g.matrix = c.matrix;
    g.matrix_kind = c.kind;
    g.blup = c.blup;
    ASSERT_FALSE(run.finish());
    EXPECT_EQ(run.parts.m_OptionsText, c.words);
    EXPECT_EQ(run.parts.m_CoefName, "b");
  }
  // The matrix and blup are left from the last row, where blup was written. Going back to kind 0
  // silences blup again without clearing the box. The expected text also fixes the word order: the
  // model form stands between hetcov and fullmat, and ut follows the matrix.
  g.noanova = g.hetcov = g.ut = g.fullmat = true;
  g.model_form = "Log / Log";
  g.matrix_kind = 0;
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_OptionsText, "coef=b noanova hetcov loglog fullmat omega=w.MtX ut ");

  GlsPage edited;
  edited.matrices = {"omx.mtx", "OM.MTX"};
  // Mode 2 restores from an edited command and mode 1, used further down, from saved defaults.
  // Words that the page understands are taken out of the bar list and the rest stays in
  // m_OtherOptions, so an unknown option is not lost when the command is written again.
  edited.load_options(2, "||ominv=om|pmatrix=om|blup|coef=C|loglin|anova|noanova||");
  EXPECT_EQ(edited.matrix_kind, 2);  // the last matrix word decides
  // "om" has to match a whole name apart from case and the file ending. A plain prefix match would
  // have stopped at "omx.mtx", which comes first in the list.
  EXPECT_EQ(edited.matrix, "OM.MTX");
  EXPECT_TRUE(edited.blup && edited.noanova);
  EXPECT_EQ(edited.names.coef, "c");
  EXPECT_EQ(edited.model_form, "Log / Linear");
  EXPECT_EQ(edited.m_OtherOptions, "|||");
  GlsPage saved;
  saved.matrices = edited.matrices;
  // The omega= word is consumed although it selects nothing, so it is missing from the other
  // options below, while blup and coef= stay there as text.
  saved.load_options(1, "|omega=om|blup|coef=c|");
  EXPECT_EQ(saved.matrix, "");  // the selection comes from an edited command only
  EXPECT_FALSE(saved.blup);     // "blup" without "pmatrix=" is not this page's
  EXPECT_EQ(saved.m_OtherOptions, "|blup|coef=c|");
}

TEST(AutoPage, DefaultsChecksAndRestoring) {
  ProcRun run("Autocorrelation Models");
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_OptionsText, "");  // conv 0.001 and iter 19 are the defaults
  AutoPage& a = run.pg.autoc;
  // Checking maximum likelihood also checks dn, which is why dn is still on after the box is
  // cleared below. The drop option is then refused for as long as ML is checked.
  a.click_ml(true);
  a.drop = true;
  EXPECT_EQ(message(run.finish()),
            "Dropping the first observation may not be done if using maximum likelihood "
            "estimation for models with first or second order autocorrelation.  Please correct "
            "this before proceeding.");
  a.click_ml(false);
  EXPECT_TRUE(a.dn);  // clearing ML leaves dn checked
  // With ML off, the drop option that was refused above is accepted and written. Iterations and
  // order now differ from their defaults, so they appear too, and the negative order goes out as
  // typed.
  a.m_Iter = "25";
  a.m_Order = "-1";
  a.model_form = "Log / Inverse";
  a.names.coef = "ba";
  a.pagan = a.gf = true;
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_OptionsText, "coef=ba dn gf drop loginv pagan iter=25 order=-1 ");

  AutoPage edited;
  edited.set_defaults();
  // Two conflicts are settled here. With both gf and nogf present, gf stays on and both words are
  // consumed. Of the two model forms, loglin is taken and loginv remains among the other options,
  // so the page shows a single form.
  edited.load_options(2, "||gf|nogf|loglin|loginv|anova|order=2|coef=k||");
  EXPECT_TRUE(edited.gf);
  EXPECT_EQ(edited.model_form, "Log / Linear");
  EXPECT_EQ(edited.m_Order, "2");
  EXPECT_EQ(edited.m_OtherOptions, "||loginv|anova||");
  AutoPage saved;
  saved.set_defaults();
  // From saved defaults this page takes ml but leaves nogf, iter= and coef= as text. Compare the
  // edited case above, where nogf, order= and coef= were all taken out of the list.
  saved.load_options(1, "|nogf|iter=30|coef=k|ml|");
  EXPECT_TRUE(saved.ml);
  EXPECT_EQ(saved.m_Iter, "19");  // settings come from an edited command only
  EXPECT_EQ(saved.m_OtherOptions, "|nogf|iter=30|coef=k|");
}

TEST(BayesPage, ReplicationsRequiredAndWordOrder) {
  ProcRun run("Bayesian Inequality Constrained Estimation");
  // Blanks count as no value, so the required number of replications is still missing.
  run.pg.bayes.nsamp = "   ";
  const Check c = run.finish();
  EXPECT_EQ(message(c),
            "The number of desired replications must be specified with this procedure.");
  EXPECT_EQ(c->icon, 0);
  BayesPage& b = run.pg.bayes;
  // The words are given in the reverse of the order in which the page writes them. Restoring takes
  // them all, leaving a bare bar, and finish then puts them in its own order, nsamp= first and
  // noantithet last.
  b.load_options(1, "|noantithet|normal|psigma|outunit=9|df=5|nsamp=100|");
  EXPECT_EQ(b.m_OtherOptions, "|");
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_OptionsText, "nsamp=100 df=5 outunit=9 psigma normal noantithet ");
  // The command reads restrictions up to an end line: it always gets one.
  EXPECT_EQ(run.text(), "bayes / nsamp=100 df=5 outunit=9 psigma normal noantithet\r\n@@=end\r\n");
}

TEST(ProbitPage, KindsDecideTheWords) {
  ProcRun tobit("Tobit Regression");
  ProbitPage& t = tobit.pg.probit;
  // A tobit limit of 0 is the starting value and writes nothing; the change to 5 below brings out
  // the limit= word.
  EXPECT_EQ(t.limit, "0");
  ASSERT_FALSE(tobit.finish());
  EXPECT_EQ(tobit.parts.m_OptionsText, "");
  t.rstat = t.log = true;  // disabled for tobit: never written
  t.limit = "5";
  t.upper = t.negative = true;
  t.m_ImrName = "m";
  t.m_NoNorm = 1;  // without weighting nothing
  ASSERT_FALSE(tobit.finish());
  EXPECT_EQ(tobit.parts.m_OptionsText, "limit=5 upper negative ");

  ProcRun probit("Probit Regression");
  ProbitPage& p = probit.pg.probit;
  p.rstat = true;
  // The iteration count "25 " writes no word, since the blank is ignored when it is compared with
  // the default. The convergence value is written exactly as typed, trailing zero included.
  p.conv = "0.0010";
  p.iter = "25 ";
  // Weighting is on but no weight variable is chosen, so nonorm is written without a weight= word.
  // The Mills ratio name loses its blanks on the way out.
  p.m_Weighted = 1;
  p.m_NoNorm = 1;
  p.m_CoefName = "bp";
  p.m_ImrName = " mills ";
  ASSERT_FALSE(probit.finish());
  EXPECT_EQ(probit.parts.m_OptionsText, "rstat conv=0.0010 nonorm coef=bp imr=mills ");
  EXPECT_EQ(probit.parts.m_CoefName, "bp");
  EXPECT_EQ(probit.text(),
            "probit y x1 x2 / rstat conv=0.0010 nonorm coef=bp "
            "imr=mills\r\n");

  ProbitPage logit;
  logit.m_Kind = 1;
  // The shortened "weight=we" is completed to the first listed name that starts with it, whatever
  // the case: "Weight" matches and "w2" does not. The list must be filled before load_options, as
  // that is where the name is looked up.
  logit.weight_list = {"Weight", "w2"};
  logit.set_defaults();
  // What counts as a known word depends on the kind. For logit, imr= and limit= are not taken and
  // survive as other options, while replicate, weight=, rstat and iter= are consumed.
  logit.load_options(2, "||replicate|weight=we|imr=m|limit=3|rstat|iter=40||");
  EXPECT_EQ(logit.m_WeightVar, "Weight");
  EXPECT_EQ(logit.iter, "40");
  EXPECT_TRUE(logit.rstat);
  EXPECT_EQ(logit.m_ImrName, "");  // logit has no inverse Mills ratio
  EXPECT_EQ(logit.m_OtherOptions, "||imr=m|limit=3||");
  ProbitPage saved;
  saved.set_defaults();
  // Saved defaults restore the nonorm flag but neither the weight variable nor the coefficient
  // name. Both words stay in the other options and weighting remains off.
  saved.load_options(1, "|weight=w|coef=b|nonorm|");
  EXPECT_EQ(saved.m_Weighted, 0);
  EXPECT_EQ(saved.m_NoNorm, 1);
  EXPECT_EQ(saved.m_OtherOptions, "|weight=w|coef=b|");
}

TEST(NlPages, FinishStepsMessagesAndWords) {
  ProcRun run("Nonlinear Regression");
  run.pg.select_variables.selected.clear();  // instruments may stay empty
  // The checks run in a fixed order, and each later message appears only once the earlier one is
  // satisfied: equations first, then the coefficient rows, then the number of coefficients.
  EXPECT_EQ(message(run.finish()), "At least one equation is required to be specified.");
  // The empty middle entry is skipped when the equations are written, so the count in the command
  // is 2 and not 3. Start choice 2 takes the starting values from the rows, which are still empty
  // here.
  run.pg.nl_equations.equations = {"y = a + b*x1", "", "z1 = c*x2"};
  run.pg.nl_coef.m_StartChoice = 2;
  EXPECT_EQ(message(run.finish()),
            "No coefficients were found in the list.  Please correct this before continuing.");
  // A reference to the page's own rows, so accepted additions count in the next finish. A refused
  // name or value adds no row, and accepted ones are trimmed: " a " with " 1 " comes out as "a 1".
  auto& rows = run.pg.nl_coef.rows;
  EXPECT_EQ(message(add_coefficient_row(rows, "  ", "1")), "Coefficient Name not specified.");
  EXPECT_EQ(message(add_coefficient_row(rows, "a", " ")), "Coefficient Value not specified.");
  ASSERT_FALSE(add_coefficient_row(rows, " a ", " 1 "));
  ASSERT_FALSE(add_coefficient_row(rows, "b", "0.5"));
  EXPECT_EQ(message(run.finish()), "Please enter the number of coefficients to be estimated.");
  run.pg.nl_coef.m_NCoef = "3";
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_NlEquations, "eq y = a + b*x1\r\neq z1 = c*x2\r\n");
  EXPECT_EQ(run.parts.m_NlEquationCount, "2");
  EXPECT_EQ(run.parts.m_NlCoefficients, "coef a 1 b 0.5");
  EXPECT_EQ(run.parts.m_OptionsText, "ncoef=3 ");  // a fresh page writes nothing else
  // The "@@" mark follows the last equation, before the coefficient line, and a closing "@@=end"
  // ends the group.
  EXPECT_EQ(run.text(),
            "nl 2 / ncoef=3\r\neq y = a + b*x1\r\neq z1 = c*x2@@\r\n"
            "coef a 1 b 0.5\r\n@@=end\r\n");

  NlPage& n = run.pg.nl;
  // Start choice 1 takes a named vector instead of the rows. The rows keep their entries, but the
  // coefficient line comes out empty below, so the two sources are not both written.
  run.pg.nl_coef.m_StartChoice = 1;
  EXPECT_EQ(message(run.finish()),
            "Please enter the name of the vector containing the starting values of the "
            "coefficients to be estimated.");
  run.pg.nl_coef.m_StartVector = "b0";
  n.m_GmmKind = 8;  // "Specified:" without a name writes nothing
  n.m_Method = 1;
  n.m_Iter = "200";
  n.m_StepSize = "1e-4";  // only the exact characters of the default are skipped
  // An empty order leaves out the order word while auto is still written. Estimation 2 gives
  // maxfunc, and the restoring test shows that 4 stands for solve.
  n.autoregressive = true;
  n.order = "";
  n.estimation = 2;
  n.genrvar = n.pcov = true;
  n.m_ZMatrixName = "z";
  n.m_GmmOutName = "g";
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_NlCoefficients, "");
  EXPECT_EQ(run.parts.m_OptionsText,
            "ncoef=3 start=b0 method=bfgs iter=200 stepsize=1e-4 genrvar auto maxfunc pcov "
            "zmatrix=z gmmout=g ");
  // The settings dialog is stricter than the finish step: it refuses kind 8 without a name,
  // although finish accepted that same pair above and simply wrote nothing for it.
  EXPECT_EQ(message(nl_settings_ok(8, "")), "Please enter the name of the Weighting Matrix to use");
  EXPECT_FALSE(nl_settings_ok(8, "w"));
}

TEST(NlPages, RestoringFromDefaultsAndFromAnEditedGroup) {
  NlPage saved;
  saved.set_defaults();
  // An empty gmm= and an unknown method= fall back to choice 0 and are still consumed. auto,
  // order= and coef= are not restored from saved defaults and stay as text, so autoregressive
  // remains off.
  saved.load_options(1, "|stepsize=1e-3|gmm=|method=xx|auto|order=2|solve|coef=b|");
  EXPECT_EQ(saved.m_StepSize, "1e-3");
  EXPECT_EQ(saved.m_GmmKind, 0);
  EXPECT_EQ(saved.m_Method, 0);
  EXPECT_EQ(saved.estimation, 4);
  EXPECT_FALSE(saved.autoregressive);
  EXPECT_EQ(saved.m_SaIter, "1000000");
  EXPECT_EQ(saved.m_SaLowFac, "-10");
  EXPECT_EQ(saved.m_OtherOptions, "|auto|order=2|coef=b|");
  CommandParts p;
  ASSERT_FALSE(finish_nl(saved, nullptr, p));
  EXPECT_EQ(p.m_OptionsText, "stepsize=1e-3 solve ");  // restored defaults are not written
  // The SA settings are written once they differ from their defaults; the untouched ones, such as
  // 1000000 iterations, stay out of the command.
  saved.m_SaNs = "30";
  saved.m_SaLower = "lo";
  ASSERT_FALSE(finish_nl(saved, nullptr, p));
  EXPECT_EQ(p.m_OptionsText, "stepsize=1e-3 salower=lo sans=30 solve ");
  NlPage gmm;
  // "w" is not one of the named kinds, so it is taken as the name of a weighting matrix and the
  // kind becomes 8, the one that needs a name.
  gmm.load_options(2, "|gmm=w|");
  EXPECT_EQ(gmm.m_GmmKind, 8);
  EXPECT_EQ(gmm.m_GmmMatrix, "w");

  // An edited group: count, start vector and hybrid leave the options.
  ProcRun run("Nonlinear Regression", false, nullptr,
              "@@nl|2|z1|/|ncoef=3|hybrid|start=s0|iter=50|@@eq|y|=|a+b*x1|@@eq|x2|=|c*z1+a|"
              "@@coef|a|1|b|2|c|@@end|");
  // The sheet shows the same option pages as the wizard, without the wizard's 202 at the start and
  // 205 at the end.
  EXPECT_EQ(run.plan.sheet_pages, (std::vector<int>{1520, 1578, 10016, 10015}));
  EXPECT_EQ(run.pg.nl_coef.m_NCoef, "3");
  EXPECT_EQ(run.pg.nl_coef.m_StartVector, "s0");
  EXPECT_EQ(run.pg.nl_coef.m_StartChoice, 3);
  EXPECT_EQ(run.pg.nl.m_EditOptions, "||iter=50||");
  EXPECT_EQ(run.pg.nl.m_Iter, "50");
  EXPECT_EQ(run.pg.nl_equations.equations, (std::vector<std::string>{"y = a+b*x1", "x2 = c*z1+a"}));
  EXPECT_EQ(run.pg.nl_coef.rows, (std::vector<CoefRow>{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(run.pg.select_variables.selected, (std::vector<std::string>{"z1"}));
}

TEST(ExogPages, HetTwoStageAndSystemWords) {
  ProcRun het("Heteroskedastic Models");
  EXPECT_EQ(het.pg.het.exog.available, (std::vector<std::string>{"Y", "w", "x1", "x2", "z1"}));
  ASSERT_FALSE(het.finish());
  EXPECT_EQ(het.parts.m_OptionsText, "");
  HetPage& h = het.pg.het;
  // Index 4 is z1 and index 1 is w, but they arrive as w, z1: moved entries keep the order of the
  // list and not the order in which they were picked.
  move_selected(h.exog.available, h.exog.selected, {4, 1});
  h.model = "ARCH Models";
  h.m_ArchOrder = "1";
  h.m_Iter = "100 ";  // the default with a blank is not written either
  h.m_Conv = "1e-5";
  h.numeric = true;
  h.m_StdResidName = "sr";
  ASSERT_FALSE(het.finish());
  EXPECT_EQ(het.parts.m_OptionsText, "model=arch numeric conv=1e-5 arch=1 stdresid=sr ");
  EXPECT_EQ(het.text(),
            "het y x1 x2 (w z1) / model=arch numeric conv=1e-5 "
            "arch=1 stdresid=sr\r\n");

  ProcRun two("Instrumental Variables Estimation", false);
  // The selection order is kept in the brackets, so "(z1 w)" is not sorted back into the order of
  // the available list.
  two.pg.two_sls.exog.selected = {"z1", "w"};
  two.pg.two_sls.nogf = two.pg.two_sls.noconexog = true;
  two.pg.two_sls.m_CoefName = "b2";
  ASSERT_FALSE(two.finish());
  EXPECT_EQ(two.text(), "@@=inst y x1 x2 (z1 w) / nogf noconexog coef=b2");

  ProcRun sys("Systems of Equations");
  EXPECT_EQ(message(sys.finish()), "Please add one or more equations before proceeding.");
  // Receives the finished equation when the dialog accepts. It is reused for both equations, so
  // each must be added to the page before the next call.
  std::string eq;
  EXPECT_EQ(message(equation_dialog_ok({}, {"x1"}, eq)), "Please select a dependent variable.");
  EXPECT_EQ(message(equation_dialog_ok({"y"}, {}, eq)),
            "Please select at least one independent variable.");
  // "Y2" is added before "y1" but comes out after it, because sorting ignores case. A plain byte
  // comparison would put the capital letter first. The case of the name itself is kept in the
  // command.
  ASSERT_FALSE(equation_dialog_ok({"Y2"}, {"x1", "z1"}, eq));
  add_equation_sorted(sys.pg.system.equations, eq);
  ASSERT_FALSE(equation_dialog_ok({"y1"}, {"x2"}, eq));
  add_equation_sorted(sys.pg.system.equations, eq);
  sys.pg.system.exog.selected = {"x1", "x2", "z1"};
  // Twenty iterations are written, while the convergence value 0.001 is the default and is left
  // out. The 2 after the command word is the number of equations.
  sys.pg.system.m_Iter = "20";
  sys.pg.system.m_Conv = "0.001";
  sys.pg.system.dn = sys.pg.system.psigma = true;
  ASSERT_FALSE(sys.finish());
  EXPECT_EQ(sys.text(),
            "system 2 x1 x2 z1 / dn psigma iter=20\r\nols y1 x2\r\n"
            "ols Y2 x1 z1\r\n");
}

TEST(ExogPages, EditedCommandsComeBack) {
  // "X" is in no list of known names, yet it is kept as selected; "w" is moved out of the
  // available names. The unknown method falls back to choice 0 and its word is dropped, and the
  // coefficient name comes back in small letters.
  ProcRun het("Heteroskedastic Models", true, nullptr,
              "@@het|y|x1|(X|w)|/|model=mult|coef=B|conv=1e-6|method=sa|linlog|");
  EXPECT_EQ(het.pg.variables.dependent, (std::vector<std::string>{"y"}));
  EXPECT_EQ(het.pg.variables.independent, (std::vector<std::string>{"x1"}));
  // "X" moves and "x1" stays: names compare whole.
  EXPECT_EQ(het.pg.het.exog.selected, (std::vector<std::string>{"X", "w"}));
  EXPECT_EQ(het.pg.het.exog.available, (std::vector<std::string>{"Y", "x1", "x2", "z1"}));
  EXPECT_EQ(het.pg.het.model, "Multiplicative Heteroskedasticity");
  EXPECT_EQ(het.pg.het.m_Conv, "1e-6");
  EXPECT_EQ(het.pg.het.m_Method, 0);
  EXPECT_EQ(het.pg.het.model_form, "Linear / Log");
  EXPECT_EQ(het.pg.het.m_OtherOptions, "|||");
  ASSERT_FALSE(het.finish());
  EXPECT_EQ(het.text(), "het y x1 (X w) / model=mult linlog conv=1e-6 coef=b");

  // The equations return in capitals and sorted, so the Y1 line precedes the Y2 line even though
  // the command had them the other way round. The exogenous names keep their own order and case.
  ProcRun sys("Systems of Equations", false, nullptr,
              "@@system|2|z1|x2|/|full|pinvev|iter=5|@@ols|y2|x1|@@ols|y1|z1|x2|");
  EXPECT_EQ(sys.pg.system.equations, (std::vector<std::string>{"OLS Y1 Z1 X2", "OLS Y2 X1"}));
  EXPECT_EQ(sys.pg.system.exog.selected, (std::vector<std::string>{"z1", "x2"}));
  EXPECT_TRUE(sys.pg.system.full);
  EXPECT_FALSE(sys.pg.system.pinvev);  // no box restores it: it stays an other option
  EXPECT_EQ(sys.pg.system.m_Iter, "5");
  ASSERT_FALSE(sys.finish());
  EXPECT_EQ(sys.text(), "@@=system 2 z1 x2 / pinvev full iter=5\r\n@@OLS Y1 Z1 X2\r\n@@OLS Y2 X1");
}

// An edited command split into the pages' choices assembles back into the
// same command (in the words' own order; names come back in small letters).
TEST(EditCommand, EveryFurtherProcedureAssemblesBack) {
  // The rows also cover words that move. The unknown extra=1 goes in front of the tobit words,
  // arch= comes before garch=, and the Bayesian command gains its end line. The
  // instrumental-variables row has no options and must not grow a slash.
  const struct {
    const char* title;
    const char* command;
    const char* sheet;
  } cases[] = {
      {"Generalized Least Squares", "@@gls|y|x1|/|coef=b|noanova|omega=om|dump|",
       "@@=gls y x1 / coef=b noanova omega=om dump"},
      {"Autocorrelation Models", "@@auto|y|x1|x2|/|dn|gs|loglog|ml|iter=30|order=2|",
       "@@=auto y x1 x2 / dn gs loglog ml iter=30 order=2"},
      {"Bayesian Inequality Constrained Estimation", "@@bayes|/|nsamp=50|df=4|psigma|",
       "@@=bayes / nsamp=50 df=4 psigma\r\n@@=end"},
      {"Probit Regression", "@@probit|y|x1|/|list|iter=40|weight=w|nonorm|coef=b|imr=m|",
       "@@=probit y x1 / list iter=40 weight=w nonorm coef=b imr=m"},
      {"Tobit Regression", "@@tobit|y|x1|/|limit=3|negative|extra=1|",
       "@@=tobit y x1 / extra=1 limit=3 negative"},
      {"Two Stage Least Squares", "@@2sls|y|x1|(z1|z2)|/|dn|coef=b|",
       "@@=2sls y x1 (z1 z2) / dn coef=b"},
      {"Instrumental Variables Estimation", "@@inst|y|x1|(z1)|", "@@=inst y x1 (z1)"},
      {"Heteroskedastic Models", "@@het|y|x1|(z1)|/|model=varlin|garch=1|arch=1|method=dfp|",
       "@@=het y x1 (z1) / model=varlin arch=1 garch=1 method=dfp"},
      {"Write or Print Active Variables", "@@?write(/tmp/o.vkd)|x1|y|/|names|nobyvar|close|",
       "@@=?write(/tmp/o.vkd) x1 y / names nobyvar close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ProcRun run(c.title, false, nullptr, c.command);
    // The streamed finish() is evaluated only if the assertion fails, where it repeats the refusal
    // to put its message in the report.
    ASSERT_FALSE(run.finish()) << message(run.finish());
    EXPECT_EQ(run.text(), c.sheet);
  }
}

TEST(WritePrintPage, TaskHeadsFilesAndMessages) {
  ProcRun run("Write or Print Active Variables");
  EXPECT_EQ(run.pg.write_print.m_TaskChoice, 0);
  EXPECT_EQ(message(run.finish()), "Please select one or more variables.");
  // "System" is the tree's root and not a variable: adding it lists all active variables at once.
  // Adding "X1" afterwards changes nothing, as "x1" is already there in another case.
  run.pg.write_print.add("System");
  run.pg.write_print.add("X1");  // already listed
  EXPECT_EQ(run.pg.write_print.selected, (std::vector<std::string>{"y", "x1", "x2", "z1"}));
  run.pg.write_print.m_FileName = "   ";
  EXPECT_EQ(message(run.finish()), "Please enter a filename for the variables to be written to.");
  // The name is trimmed, and the workspace's folder is cut from its front without regard to case,
  // so "/data/ws/Sales.CSV" shrinks to "Sales.CSV" under "/data/WS". Endings such as .CSV and .txt
  // are kept. An unknown ending counts as part of the name, so "out.dat.bak" becomes
  // "out.dat.bak.vkd".
  const struct {
    const char* typed;
    const char* workspace;
    const char* head;
  } cases[] = {
      {"/data/other/out", "/data/ws/a.vkw", "=?write(/data/other/out.vkd) "},
      {" /data/ws/Sales.CSV ", "/data/WS/a.vkw", "=?write(Sales.CSV) "},
      {"/data/ws/my file.txt", "/data/ws/a.vkw", "=?write(my file.txt) "},
      {"/data/ws/out.dat.bak", "/data/ws/a.vkw", "=?write(out.dat.bak.vkd) "},
      {"out", "", "=?write(out.vkd) "},
  };
  for (const auto& c : cases) {
    run.pg.write_print.m_FileName = c.typed;
    ASSERT_FALSE(run.finish(c.workspace)) << c.typed;
    // For this procedure the options text holds the head of the command, with the file name inside
    // the brackets, and not the words after the slash.
    EXPECT_EQ(run.parts.m_OptionsText, c.head);
    EXPECT_EQ(run.parts.m_WriteMode, 1);
  }
  // A closing bracket in the name would end the "=?write(...)" head too early, so it is refused.
  run.pg.write_print.m_FileName = "a)b";
  EXPECT_EQ(message(run.finish()),
            "A file name for the variables to be written to cannot contain \")\".");
  run.pg.write_print.m_FileName = "/tmp/out.vkd";
  ASSERT_FALSE(run.finish());
  // Built directly instead of through text(), because the output mode of the delivery is checked
  // as well as its text.
  const Delivery d = BuildWizardCommands(run.plan.analysis, run.parts, nullptr);
  EXPECT_EQ(d.text,
            "=?write(/tmp/out.vkd) y x1 x2 z1 / names "
            "nobyvar close\r\n");
  EXPECT_EQ(d.output_mode, 2);

  ProcRun wizard_print("Write or Print Active Variables", true, nullptr, "@@print|x2|/|names|");
  EXPECT_EQ(wizard_print.pg.write_print.m_TaskChoice, 1);
  EXPECT_EQ(wizard_print.pg.write_print.selected, (std::vector<std::string>{"x2"}));
  // A print command restores task choice 1, which turns the file name field off. finish() must
  // then succeed without asking for a file.
  ProcRun print("Write or Print Active Variables", false, nullptr, "@@print|x2|y|/|names|nobyvar|");
  EXPECT_EQ(print.pg.write_print.m_TaskChoice, 1);
  EXPECT_FALSE(print.pg.write_print.file_enabled());
  EXPECT_EQ(print.pg.write_print.selected, (std::vector<std::string>{"x2", "y"}));
  ASSERT_FALSE(print.finish());
  // Set on the parts after finish() and before the build, since the sheet builder is what reads
  // it. The title of the saved item names the task as well as the procedure.
  print.parts.m_Save = 1;
  const Delivery s = OnBuildSheetCommands(print.plan.analysis, print.parts);
  EXPECT_EQ(s.text, "@@=print x2 y / names nobyvar");
  EXPECT_EQ(s.item_title, "Write or Print Active Variables|?|Print Variables");
}

TEST(SavedDefaults, EveryFurtherOptionPageRoundTrips) {
  // One store serves all rows in turn, so each later check runs with the defaults of the earlier
  // procedures still in it. Keys that were not kept apart by procedure could show up as a wrong
  // restored value.
  MapStore store;
  const struct {
    const char* title;
    std::function<void(Pages&)> set;
    std::function<void(const Pages&)> check;
  } cases[] = {
      {"Generalized Least Squares",
       [](Pages& p) {
         // Needed only to get past finish(), which refuses a run without a matrix. The check below
         // expects the choice to be gone again: which matrix to use belongs to one run and is not
         // a default.
         p.gls.matrix = "om.mtx";
         p.gls.matrix_kind = 2;
         p.gls.blup = p.gls.dump = p.gls.nogf = true;
         p.gls.model_form = "Linear / Inverse";
       },
       [](const Pages& p) {
         EXPECT_EQ(p.gls.matrix_kind, 2);
         EXPECT_TRUE(p.gls.blup && p.gls.dump && p.gls.nogf);
         EXPECT_EQ(p.gls.model_form, "Linear / Inverse");
         EXPECT_EQ(p.gls.matrix, "");
       }},
      {"Autocorrelation Models",
       [](Pages& p) {
         p.autoc.ml = p.autoc.gs = true;
         p.autoc.model_form = "Log / Log";
       },
       [](const Pages& p) {
         EXPECT_TRUE(p.autoc.ml && p.autoc.gs);
         EXPECT_EQ(p.autoc.model_form, "Log / Log");
       }},
      {"Bayesian Inequality Constrained Estimation",
       [](Pages& p) {
         p.bayes.nsamp = "500";
         p.bayes.normal = true;
       },
       [](const Pages& p) {
         EXPECT_EQ(p.bayes.nsamp, "500");
         EXPECT_TRUE(p.bayes.normal);
       }},
      {"Logit Regression",
       [](Pages& p) {
         p.probit.log = p.probit.max = true;
         p.probit.iter = "40";
       },
       [](const Pages& p) {
         EXPECT_TRUE(p.probit.log && p.probit.max);
         EXPECT_EQ(p.probit.iter, "40");
       }},
      {"Heteroskedastic Models",
       [](Pages& p) {
         p.het.model = "Variance is linear function of exog vars";
         p.het.presamp = true;
       },
       [](const Pages& p) {
         EXPECT_EQ(p.het.model, "Variance is linear function of exog vars");
         EXPECT_TRUE(p.het.presamp);
       }},
      {"Two Stage Least Squares",
       [](Pages& p) {
         p.two_sls.dn = true;
         p.two_sls.m_CovName = "v";
       },
       [](const Pages& p) {
         EXPECT_TRUE(p.two_sls.dn);
         EXPECT_EQ(p.two_sls.m_CovName, "v");  // this page restores names from defaults too
       }},
      {"Systems of Equations",
       [](Pages& p) {
         // Without an equation finish() would refuse and nothing would be saved. The equations are
         // not part of the defaults, so the second run starts with none.
         p.system.equations = {"ols y x1"};
         p.system.full = true;
         p.system.m_PIter = "3";
       },
       [](const Pages& p) {
         EXPECT_TRUE(p.system.full);
         EXPECT_EQ(p.system.m_PIter, "3");
         EXPECT_TRUE(p.system.equations.empty());
       }},
      {"Nonlinear Regression",
       [](Pages& p) {
         // The equation and the coefficient count are there to satisfy the finish checks. What has
         // to come back is the method, the nodn flag and the mark that saved options exist.
         p.nl_equations.equations = {"y = a*x1"};
         p.nl_coef.m_NCoef = "1";
         p.nl.m_Method = 2;
         p.nl.nodn = true;
       },
       [](const Pages& p) {
         EXPECT_EQ(p.nl.m_Method, 2);
         EXPECT_TRUE(p.nl.nodn);
         EXPECT_EQ(p.nl.m_HasSavedOptions, 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ProcRun first(c.title);
    c.set(first.pg);
    // Must be set before finish(), so that the choice to save is known when the commands are
    // built.
    first.pg.end.m_CheckSaveDefaults = 1;
    ASSERT_FALSE(first.finish()) << message(first.finish());
    // The delivery is ignored, as the call is made for its effect on the store. The second run
    // gets fresh pages, so the store is the only link between the two.
    BuildWizardCommands(first.plan.analysis, first.parts, &store);
    ProcRun again(c.title, true, &store);
    c.check(again.pg);
  }
}

TEST(SubDialogs, LagEntriesParseAndComeBack) {
  // The point separates the first and last period and is no decimal sign: "1.6" means periods 1 to
  // 6. Order and end point follow after commas and may be missing. A range of 0.0 means no lag, so
  // that entry is written back as the bare name.
  const struct {
    const char* entry;
    LagEntry parts;
    const char* back;
  } cases[] = {
      {"X", {"X", "", "", "", ""}, "X"},
      {"X(0.4)", {"X", "0", "4", "", ""}, "X(0.4)"},
      {"X(0.4,2,1)", {"X", "0", "4", "2", "1"}, "X(0.4,2,1)"},
      {"GDP(1.6,3)", {"GDP", "1", "6", "3", ""}, "GDP(1.6,3)"},
      {"X(0.0)", {"X", "0", "0", "", ""}, "X"},
  };
  for (const auto& c : cases) {
    const LagEntry l = parse_lag_entry(c.entry);
    EXPECT_EQ(l.name, c.parts.name) << c.entry;
    EXPECT_EQ(l.first, c.parts.first) << c.entry;
    EXPECT_EQ(l.last, c.parts.last) << c.entry;
    EXPECT_EQ(l.order, c.parts.order) << c.entry;
    EXPECT_EQ(l.endpoint, c.parts.endpoint) << c.entry;
    EXPECT_EQ(lag_entry_text(l), c.back);
  }
  LagDialog d = open_lag_dialog("X");
  // Fills in the caption and the starting range for a variable without lags, from period 0 to
  // period 1.
  d.start();
  EXPECT_EQ(d.m_Caption, "Specify lags for variable X");
  EXPECT_EQ(d.m_FirstPeriod + "." + d.m_LastPeriod, "0.1");
  // Equal periods are refused here, yet 0 and 0 pass below, since that pair means no lags at all.
  // A negative first period is accepted as long as the last one is greater.
  const std::pair<const char*, const char*> refused[] = {{"2", "2"}, {"3", "1"}};
  for (const auto& [f, l] : refused) {
    d.m_FirstPeriod = f;
    d.m_LastPeriod = l;
    EXPECT_EQ(message(d.ok()),
              "Invalid lag specification, last period must be greater than first period");
  }
  const std::pair<const char*, const char*> accepted[] = {{"0", "0"}, {"-2", "1"}, {"0", "4"}};
  for (const auto& [f, l] : accepted) {
    d.m_FirstPeriod = f;
    d.m_LastPeriod = l;
    EXPECT_FALSE(d.ok()) << f << "." << l;
  }
  // The loop above leaves the range at 0 to 4, which is why the final entry reads "X(0.4,2,3)".
  // Changes in the advanced part act on a copy until take_advanced brings them back.
  LagDialog::Advanced adv = d.advanced();
  EXPECT_EQ(adv.m_Caption, "Advanced lag options for variable X");
  EXPECT_EQ(adv.m_PolyOrder, "0");
  EXPECT_EQ(adv.m_EndpointChoice, 0);
  adv.m_PolyOrder = "2";
  adv.m_EndpointChoice = 3;
  d.take_advanced(adv);
  EXPECT_EQ(lag_dialog_result(d), "X(0.4,2,3)");
  LagDialog outside = open_lag_dialog("X(0.4,2,7)");
  EXPECT_EQ(outside.advanced().m_EndpointChoice, 7);  // shows no entry selected
  // The end point 7 passes into the advanced part unchanged, but it matches no entry there. Taking
  // the unchanged part back therefore turns it into "-1" in the lag dialog.
  outside.take_advanced(outside.advanced());
  EXPECT_EQ(outside.m_EndpointChoice, "-1");
}

TEST(SubDialogs, LagDialogRewritesTheVariablesEntry) {
  ProcRun run("Ordinary Least Squares");
  EXPECT_TRUE(run.pg.variables.lags_offered());
  LagDialog d = open_lag_dialog(run.pg.variables.independent[1]);
  d.start();
  d.m_LastPeriod = "4";
  ASSERT_FALSE(d.ok());
  // The index names the entry to replace, here the second one. The last period is also kept on the
  // variables page, beside the rewritten entry "x2(0.4)".
  accept_lag_dialog(run.pg.variables, 1, d);
  EXPECT_EQ(run.pg.variables.independent, (std::vector<std::string>{"x1", "x2(0.4)"}));
  EXPECT_EQ(run.pg.variables.m_LagLast, "4");
  ASSERT_FALSE(run.finish());
  EXPECT_EQ(run.parts.m_IndependentText, "x1 x2(0.4) ");
  EXPECT_FALSE(ProcRun("Tobit Regression").pg.variables.lags_offered());
}

// An edited procedure command ends without a line break, since it replaces
// the command in the editor; the lines after it still start lines of their
// own.
TEST(WizardText, EditedCommandsKeepTheirFollowingLinesApart) {
  LaunchRequest r;
  r.title = r.subtitle = "Ordinary Least Squares";
  // Two tasks are requested, so the procedure's command is followed by a second line for the
  // confid page. That second line is what shows whether the break between them is present.
  r.tasks[0] = r.tasks[3] = 1;
  r.edit_mode = 1;
  r.command_text = "@@ols|y|x1|x2|/|list|weight=W|";
  r.active_variables = "|y|x1|x2|Weights|";
  Pages pg;
  LaunchPlan plan = PlanLaunch(r, pg);
  StartPages(plan, pg, nullptr);
  // The short "W" in the command is completed to the listed name "Weights", and the full name is
  // what the rebuilt command contains.
  EXPECT_EQ(pg.ols.weight, "Weights");
  pg.confid.selected = {"x1"};
  CommandParts parts;
  ASSERT_FALSE(FinishPages(plan, pg, parts, FinishContext{}, true));
  EXPECT_EQ(BuildWizardCommands(plan.analysis, parts, nullptr).text,
            "ols y x1 x2 / list weight=Weights\r\nconfid x1\r\n");

  // With a single equation, the last line before the coefficients is also the first, and it still
  // gets the "@@" mark and a break of its own.
  ProcRun nl("Nonlinear Regression", true, nullptr,
             "@@nl|1|/|ncoef=1|@@eq|y|=|a*x1|@@coef|a|2|@@end|");
  ASSERT_FALSE(nl.finish());
  EXPECT_EQ(nl.text(), "nl 1 / ncoef=1\r\neq y = a*x1@@\r\ncoef a 2\r\n@@=end\r\n");
}

TEST(SubDialogs, VariableTreeShowsEachNameOnce) {
  // A name belongs to the first root that lists it, whatever its case: x1 goes to a.vkd and is
  // left out of b.csv, and the system root keeps just "m". Both kinds of path separator are cut
  // from the file name. A file without variables still gets its root, which makes four.
  const std::vector<TreeRoot> tree = variable_tree(
      {{"/data/ws/a.vkd", "|Y|X1|"}, {"C:\\w\\b.csv", "|x1|Z|"}, {"bad.vkd", "|"}}, "|z|Y|m|");
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].text, "a.vkd");
  EXPECT_EQ(tree[0].variables, (std::vector<std::string>{"Y", "X1"}));
  EXPECT_EQ(tree[1].text, "b.csv");
  EXPECT_EQ(tree[1].variables, (std::vector<std::string>{"Z"}));
  EXPECT_TRUE(tree[2].variables.empty());
  EXPECT_TRUE(tree[3].system);
  EXPECT_EQ(tree[3].variables, (std::vector<std::string>{"m"}));
  // The blank entry is dropped when names are added, and "X1" is not added beside "x1", so "Y" is
  // the one new name.
  std::vector<std::string> independent = {"x1", "  "};
  add_root_variables(independent, tree[0]);
  EXPECT_EQ(independent, (std::vector<std::string>{"x1", "Y"}));
  // The root's label is not accepted as a variable here, in contrast to the write-or-print page,
  // where adding it brings in all active variables.
  add_variable(independent, "System");
  add_variable(independent, "m");
  add_variable(independent, "M");
  EXPECT_EQ(independent, (std::vector<std::string>{"x1", "Y", "m"}));
}

TEST(SubDialogs, WeightDialogKeepsTheProbitRestrictions) {
  ProcRun probit("Probit Regression");
  // Built by position: the four leading flags are all off, then come the wanted weight and the
  // list to find it in, and the last two flags forbid the untransformed and replicate choices.
  // Turning weighting on later enables the list, but those two stay off.
  WeightDialog d{false, false, false, false, "W", probit.pg.probit.weight_list, true, true};
  EXPECT_FALSE(d.list_enabled() || d.untransformed_enabled() || d.replicate_enabled());
  d.weighting = true;
  EXPECT_TRUE(d.list_enabled());
  EXPECT_FALSE(d.untransformed_enabled() || d.replicate_enabled());
  EXPECT_EQ(d.selected(), "w");
  d.no_untransformed = d.no_replicate = false;  // the OLS page's dialog
  EXPECT_TRUE(d.untransformed_enabled() && d.replicate_enabled());
}

TEST(SubDialogs, ModelFormsStepListsAndNameLists) {
  // Index 5 is the fallback: an unknown text, an empty one and a number out of range all end at
  // the log-log form. The linear form has an empty word, as nothing needs to be written for it.
  // The other words carry a trailing blank so they can be appended directly.
  EXPECT_EQ(model_form_index("Log / Inverse"), 4);
  EXPECT_EQ(model_form_index("anything"), 5);
  EXPECT_EQ(model_form_text(9), "Log / Log");
  EXPECT_EQ(model_form_word("Linear / Linear"), "");
  EXPECT_EQ(model_form_word(""), "loglog ");

  // The first list decides which names exist, so x4 is ignored. x2 is named in the stepped list
  // and goes there; x3 is in neither of the other two and ends up among those always in.
  const StepLists s = fill_step_lists("|x1|x2|x3|", "|x1|x4|", "|x2|");
  EXPECT_EQ(s.always_in, (std::vector<std::string>{"x1", "x3"}));
  EXPECT_EQ(s.stepped_in, (std::vector<std::string>{"x2"}));
  EXPECT_EQ(to_bar_list(s.always_in), "|x1|x3|");

  std::vector<std::string> names = {"Y"};
  add_names_once(names, {"y", "X1", "x1", "w"});
  EXPECT_EQ(names, (std::vector<std::string>{"Y", "X1", "w"}));
  EXPECT_EQ(first_starting_with(names, "x"), "X1");
  std::vector<std::string> to;
  // The positions are given out of order and 7 lies outside the list. The moved names still arrive
  // in list order, Y before w, and the bad position is ignored.
  move_selected(names, to, {2, 0, 7});
  EXPECT_EQ(names, (std::vector<std::string>{"X1"}));
  EXPECT_EQ(to, (std::vector<std::string>{"Y", "w"}));
}

// The editable line list: each operation on a list a b c, with the entries
// and the selection it leaves.
TEST(LineList, NewEditDeleteAndMoves) {
  using V = std::vector<std::string>;
  // A selection of -1 means that nothing is selected. The last field is the selection expected
  // after the operation, which matters because the next button press acts on it.
  struct Case {
    const char* name;
    int selected;
    std::function<void(LineList&)> act;
    V want;
    int want_selected;
  };
  // After a removal the selection stays at the same position, which is now the following entry, or
  // goes to the new last one: removing index 2 of three leaves 1. A moved entry keeps the
  // selection, and a target past the end is cut to the last position, so 9 becomes 2.
  const Case cases[] = {
      {"new entry typed",
       -1,
       [](LineList& l) { l.finish_edit(l.add_new(), "x1+x2=1"); },
       {"a", "b", "c", "x1+x2=1"},
       3},
      {"new entry left empty is gone",
       -1,
       [](LineList& l) { l.finish_edit(l.add_new(), ""); },
       {"a", "b", "c"},
       2},
      {"entry edited to blanks is gone",
       1,
       [](LineList& l) { l.finish_edit(1, "   "); },
       {"a", "c"},
       1},
      {"last entry edited to empty", 2, [](LineList& l) { l.finish_edit(2, ""); }, {"a", "b"}, 1},
      {"entry edited", 0, [](LineList& l) { l.finish_edit(0, "test a"); }, {"test a", "b", "c"}, 0},
      {"delete the middle", 1, [](LineList& l) { l.remove_selected(); }, {"a", "c"}, 1},
      {"delete the last", 2, [](LineList& l) { l.remove_selected(); }, {"a", "b"}, 1},
      {"delete without a selection",
       -1,
       [](LineList& l) { l.remove_selected(); },
       {"a", "b", "c"},
       -1},
      {"move up", 2, [](LineList& l) { l.move_up(); }, {"a", "c", "b"}, 1},
      {"move up at the top", 0, [](LineList& l) { l.move_up(); }, {"a", "b", "c"}, 0},
      {"move down", 0, [](LineList& l) { l.move_down(); }, {"b", "a", "c"}, 1},
      {"move down at the bottom", 2, [](LineList& l) { l.move_down(); }, {"a", "b", "c"}, 2},
      {"drag the first to the end", 0, [](LineList& l) { l.move(0, 2); }, {"b", "c", "a"}, 2},
      {"drag past the end", 1, [](LineList& l) { l.move(1, 9); }, {"a", "c", "b"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineList l(V{"a", "b", "c"});
    l.select(c.selected);
    c.act(l);
    EXPECT_EQ(l.entries(), c.want);
    EXPECT_EQ(l.selected(), c.want_selected);
  }
}

// Lines built in the list come out of the pages' finish in the list's
// order: Move Up reorders the "eq" lines, a blanked entry writes nothing.
TEST(LineList, FinishWritesTheListsOrder) {
  LineList eq;
  eq.finish_edit(eq.add_new(), "y = a + b*x1");
  eq.finish_edit(eq.add_new(), "x2 = c + d*x3");
  // The blank entry is removed again and the selection falls back to the second equation. move_up
  // therefore lifts that one above the first, and the count written below is 2.
  eq.finish_edit(eq.add_new(), "");
  eq.move_up();
  NlEquationsPage nl;
  nl.equations = eq.entries();
  CommandParts p;
  ASSERT_FALSE(finish_nl_equations(nl, p));
  EXPECT_EQ(p.m_NlEquationCount, "2");
  EXPECT_EQ(p.m_NlEquations, "eq x2 = c + d*x3\r\neq y = a + b*x1\r\n");

  LineList tests;
  // The list mixes plain restrictions with lines that are commands themselves. A bare "TEST" and
  // "end" pass through unchanged, while "x3=0" gets the word test in front of it.
  for (const char* t : {"TEST", "x1+x2=5", "x3=0", "end", "test x4=0"})
    tests.finish_edit(tests.add_new(), t);
  HypothesisPage h;
  h.entries = tests.entries();
  finish_hypothesis(h, p);
  EXPECT_EQ(p.m_TestText, "TEST\r\ntest x1+x2=5\r\ntest x3=0\r\nend\r\ntest test x4=0\r\n");
}

// "Add Equation": the dependent and independent variables from the tree,
// "<< &Remove" at the caret, the refusals of OK and the equation it gives.
TEST(SubDialogs, AddEquationDialog) {
  // The flag tells a variable from a node, and the node carries the names below it. Adding a node
  // to the independent side adds those names, while the dependent side takes variables alone.
  const TreeItem system{"System", false, {"Y", "X1", "X2"}};
  const TreeItem y{"Y", true, {}}, x2{"X2", true, {}}, y2{"y2", true, {}};
  EquationDialog d;
  EXPECT_EQ(message(d.OnOK()), "Please select a dependent variable.");
  d.OnAddDependent(system);  // a node is no dependent variable
  EXPECT_TRUE(d.dependent.empty());
  d.OnAddDependent(y);
  d.OnAddDependent(y2);  // replaces Y
  EXPECT_EQ(d.dependent, std::vector<std::string>{"y2"});
  EXPECT_EQ(message(d.OnOK()), "Please select at least one independent variable.");
  d.OnAddIndependent(x2);
  d.OnAddIndependent(system);  // X2 is not listed twice
  EXPECT_EQ(d.independent, (std::vector<std::string>{"X2", "Y", "X1"}));
  // The list is X2, Y, X1 at this point. Removing index 1 takes out Y, and the call without a
  // caret takes out X2, so X1 is left.
  d.OnRemove(1);
  d.OnRemove(-1);  // no caret: the first
  EXPECT_EQ(d.independent, std::vector<std::string>{"X1"});
  ASSERT_FALSE(d.OnOK());
  EXPECT_EQ(d.m_Dependent, "y2");
  // The independents are gathered with a blank before each name, so the equation can join them
  // straight after the dependent variable without adding a separator.
  EXPECT_EQ(d.m_Independents, " X1");
  EXPECT_EQ(d.equation(), "ols y2 X1");
  d.OnRemove(0);
  d.OnRemove(0);  // empty: nothing
  EXPECT_TRUE(d.independent.empty());
}

}  // namespace
}  // namespace vk::fe::wiz
