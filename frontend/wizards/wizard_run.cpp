/*
 * Decides which pages a procedure's wizard or sheet shows, fills their models, and gathers the
 * models into command parts at the end. PlanLaunch looks the title up in a table whose row names a
 * data check and a setup function, and returns a LaunchPlan with the page lists. StartPages,
 * PageShown and FinishPages all read that plan, so it must come first, and they work on the same
 * Pages object that the setups filled. Each of them chooses between the wizard's page list and the
 * sheet's, which lacks the intro and final pages. A refused launch comes back as a result code, a
 * refused finish as the first message met.
 */
#include "frontend/wizards/wizard_run.hpp"

#include <algorithm>
#include <optional>

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

namespace {

bool has_page(const std::vector<int>& pages, int id) {
  return std::find(pages.begin(), pages.end(), id) != pages.end();
}

// Stored command blocks use bars as separators; the edit fields that take this text get blanks
// instead.
std::string bars_to_blanks(std::string s) {
  std::replace(s.begin(), s.end(), '|', ' ');
  return s;
}

// Every name is followed by a line break, the last one too, and an empty list gives an empty text.
std::string join_crlf(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += n + "\r\n";
  return s;
}

// For procedures that can work on matrices as well as datasets.
const char* const kNoDataC =
    "There were no variables detected in memory and no datasets or matrices set for Automatic "
    "READ contained in the Workspace. Please Create, Open or Import data to the Workspace.";

// For procedures that need a dataset or variables in memory.
const char* const kNoDataA =
    "There were no variables detected in memory and no datasets set for Automatic READ contained "
    "in the Workspace.  Please Create, Open or Import data to the Workspace.";

// Used by setup_gls alone, once the dataset check has passed.
const char* const kNoDataB =
    "There were no variables detected in memory and/or no matrices set for Automatic READ "
    "contained in the Workspace that could be used for general covariance structures.";

// Used by setup_write_print, which can work only on variables in memory.
const char* const kNoDataD =
    "No Active variables were detected in memory.  Please run an Analytical Technique, Command "
    "File, or VOSKET Wizard before trying again.";

// Takes every item "|key=value" out of a bar text (its closing bar stays) and
// returns the value of the first; nullopt when there is none.
std::optional<std::string> take_option(std::string& options, const std::string& key) {
  // The key must be given in lower case, because the search runs over a lower-case copy. With
  // "|ncoef=3|start=b|" and key "ncoef" the item starts at 0, the value "3" at 7, and "|start=b|"
  // remains.
  const std::string needle = "|" + key + "=";
  // The position is found in the lower-case copy but used on the original, so both must have the
  // same length.
  const auto p = lower_ascii(options).find(needle);
  if (p == std::string::npos) return std::nullopt;
  const std::size_t b = p + needle.size();
  const std::size_t e = options.find('|', b);
  const std::string value = options.substr(b, e == std::string::npos ? std::string::npos : e - b);
  const std::string item = options.substr(p, (e == std::string::npos ? options.size() : e) - p);
  for (auto at = options.find(item); at != std::string::npos; at = options.find(item, at)) {
    // A match counts only when a bar or the end follows. Otherwise removing "|start=a" would also
    // cut the front off "|start=ab".
    const std::size_t end = at + item.size();
    if (end == options.size() || options[end] == '|')
      options.erase(at, item.size());
    else
      at = end;
  }
  return value;
}

// What the preparation of one procedure works on.
struct Launch {
  // These three refer to PlanLaunch's arguments and its local plan, so a Launch must not outlive
  // that call, and whatever a setup writes through pg or plan is what the caller gets.
  const LaunchRequest& r;
  Pages& pg;
  LaunchPlan& plan;
  bool edit;
  std::string command;       // the edited procedure command
  std::string edit_options;  // its option part in option-text form
  // The names the workspace datasets and the memory hold, each once.
  std::vector<std::string> names;

  // Refuses the launch with a message.
  bool refuse(const char* text) {
    // The false returned here lets a setup end with "return l.refuse(...)", which stops PlanLaunch
    // before the task pages are added.
    plan.result = 1;
    plan.message = {text, 48};
    return false;
  }
  // A "no data" check fails only in the step wizard, when the workspace
  // list holds no name and nothing is in memory.
  bool no_data(const std::string& list) const {
    // An empty memory list is a lone "|" or an empty text, hence the size of at most 1. Outside
    // the step wizard this is false whatever the lists hold.
    return r.step_wizard && list == "|" && r.active_variables.size() <= 1;
  }
  void add_pages(std::initializer_list<int> ids) {
    // Pages appear in the order they are added, so the order of these calls is the order the user
    // walks through.
    plan.wizard_pages.insert(plan.wizard_pages.end(), ids);
  }
  // The option page of the procedure: it restores the edited options.
  template <class Page>
  void option_page(int id, Page& page) {
    // Beyond adding the page, this records it as the analysis's option page. Setups that call
    // edit_page directly leave that record untouched.
    add_pages({id});
    plan.analysis.m_OptionPage = id;
    edit_page(page);
  }
  template <class Page>
  void edit_page(Page& page) {
    // Outside edit mode the page's edit fields are left as they were.
    if (!edit) return;
    page.m_EditMode = 1;
    page.m_EditOptions = edit_options;
  }
  // The variables page from the edited command.
  void fill_variables() {
    if (!edit) return;
    // The title is passed along with the command, so the parser can tell which procedure's syntax
    // it is reading.
    const VariablesFromCommand v = FillVariablesFromCommand(r.title, command);
    pg.variables.m_EditMode = 1;
    pg.variables.m_DependentName = v.dependent;
    pg.variables.m_IndependentNames = join_crlf(v.independent);
  }
  void fill_selection(SelectionPage& s, std::vector<std::string> selected) {
    // Callers parse the command before coming here even when nothing is edited; the command is
    // then empty and the parsed names are dropped.
    if (!edit) return;
    s.m_EditMode = 1;
    s.m_SelectedNames = join_crlf(selected);
  }
};

// The procedures' own preparations: pages, lists and edit-mode inputs; false
// when the launch stops (plan.result says why).
bool setup_ols(Launch& l) {
  l.add_pages({kVariablesPage});
  l.option_page(kOlsPage, l.pg.ols);
  // The diagnostics page belongs directly behind the OLS page. plan_tasks fills its edit fields
  // later but does not add the page.
  if (l.plan.analysis.m_TaskDiagnostics) l.add_pages({kDiagnosticsPage});
  // Cleared first so that names from an earlier launch on the same Pages do not remain. The
  // dataset names come before the memory names, as in l.names.
  l.pg.ols.weight_list.clear();
  add_names_once(l.pg.ols.weight_list, l.names);
  l.fill_variables();
  if (!l.edit) return true;
  const VariablesFromCommand v = FillVariablesFromCommand(l.r.title, l.command);
  // Names in parentheses mark a stepwise command: they become the stepped-in list, and the names
  // from the option part become the always-in list, both closed with bars on each side.
  if (!v.parenthesised.empty()) {
    l.pg.ols.m_EditSteppedIn = "|" + v.parenthesised + "|";
    l.pg.ols.m_EditAlwaysIn = "|" + FillOptionsFromCommand(l.command) + "|";
  }
  return true;
}

bool setup_forecast(Launch& l) {
  l.add_pages({kVariablesPage, kForecastPage});
  // The model is preset here for a forecast launched as a procedure of its own; plan_tasks, which
  // adds the same page behind another procedure, does not set it.
  l.pg.forecast.m_Model = "OLS";
  l.edit_page(l.pg.forecast);
  l.fill_variables();
  return true;
}

bool setup_arima(Launch& l) {
  l.add_pages({kSelectVariablePage});
  int stage = l.r.arima_stage;
  // A stage of -2 from the step wizard ends the launch with result 3 and no message text.
  if (l.r.step_wizard && stage == -2) {
    l.plan.result = 3;
    return false;
  }
  // A sheet takes its stage from the subtitle instead of the request. "ARIMA Estimation" gives 1,
  // and an unknown subtitle gives -1, which leaves only the variable page.
  if (!l.r.step_wizard) {
    const std::string& t = l.r.subtitle;
    stage = t == "ARIMA Identification" ? 0
            : t == "ARIMA Estimation"   ? 1
            : t == "ARIMA Forecasting"  ? 2
                                        : -1;
  }
  if (stage >= 0 && stage <= 2) {
    // One model serves all three stages, so the stage is set before page_id() is asked which page
    // to add.
    l.pg.arima.stage = stage;
    l.option_page(l.pg.arima.page_id(), l.pg.arima);
  }
  l.fill_selection(l.pg.select_variable, FillSelectVariablesFromCommand(l.command));
  return true;
}

bool setup_distrib(Launch& l) {
  l.add_pages({kSelectVariablesPage, kDistribPage});
  // This procedure has no stored defaults to save; StartPages likewise starts its page without the
  // option store.
  l.pg.end.m_DisableSaveDefaults = 1;
  l.edit_page(l.pg.distrib);
  l.fill_selection(l.pg.select_variables, FillSelectVariablesFromCommand(l.command));
  return true;
}

bool setup_stat(Launch& l) {
  l.add_pages({kSelectVariablesPage});
  l.option_page(kStatPage, l.pg.stat);
  l.pg.stat.weight_list.clear();
  // Only dataset variables are offered as weights here, whereas the OLS and probit setups offer
  // the names in memory too.
  add_names_once(l.pg.stat.weight_list, bar_list_names(l.r.dataset_variables));
  l.fill_selection(l.pg.select_variables, FillSelectVariablesFromCommand(l.command));
  return true;
}

bool setup_coint(Launch& l) {
  l.add_pages({kVariablesPage});
  l.option_page(kCointPage, l.pg.coint);
  l.fill_variables();
  return true;
}

bool setup_diagnostics(Launch& l) {
  l.add_pages({kDiagnosticsPage});
  l.edit_page(l.pg.diagnostics);
  // Diagnostics follow an estimation, so the final page does not offer to run them on their own.
  l.pg.end.m_DisableExecute = 1;
  return true;
}

bool setup_confid(Launch& l) {
  l.add_pages({kConfidPage});
  l.edit_page(l.pg.confid);
  // The page gets the whole command here. When confidence intervals are only a task behind another
  // procedure, plan_tasks passes the separate confidence block instead.
  if (l.edit) l.pg.confid.m_EditedCommand = l.command;
  l.pg.end.m_DisableExecute = 1;
  return true;
}

bool setup_hypothesis(Launch& l) {
  l.add_pages({kHypothesisPage});
  l.pg.end.m_DisableExecute = l.pg.end.m_DisableSaveDefaults = 1;
  // An edited command without a test block leaves the page in its normal mode, so it starts as for
  // a new entry.
  if (l.edit && !l.plan.blocks.m_strTestBlock.empty()) {
    l.pg.hypothesis.m_EditMode = 1;
    l.pg.hypothesis.m_EditOptions = bars_to_blanks(l.plan.blocks.m_strTestBlock);
  }
  return true;
}

bool setup_restrictions(Launch& l) {
  l.add_pages({kRestrictionsPage});
  l.pg.end.m_DisableExecute = l.pg.end.m_DisableSaveDefaults = 1;
  // As for the hypothesis page, edit mode needs a block to restore.
  if (l.edit && !l.plan.blocks.m_strRestrictBlocks.empty()) {
    l.pg.restrictions.m_EditMode = 1;
    l.pg.restrictions.m_EditOptions = bars_to_blanks(l.plan.blocks.m_strRestrictBlocks);
  }
  return true;
}

bool setup_gls(Launch& l) {
  l.add_pages({kVariablesPage});
  l.option_page(kGlsPage, l.pg.gls);
  l.fill_variables();
  // A second check after the table's own: datasets "|" and matrices "|" with nothing in memory are
  // caught earlier, while a dataset without a matrix gets as far as this one.
  if (l.no_data(l.r.matrices)) return l.refuse(kNoDataB);
  // Matrices and memory variables go into one list, matrices first. Both texts carry outer bars,
  // so "|m|" and "|x|" join as "|m||x|".
  l.pg.gls.matrices = bar_list_names(l.r.matrices + l.r.active_variables);
  return true;
}

bool setup_nl(Launch& l) {
  l.add_pages({kSelectVariablesPage, kNlPage, kNlEqPage, kNlCoefPage});
  // Set by hand because the edited options are split between two pages below, which option_page
  // cannot do.
  l.plan.analysis.m_OptionPage = kNlPage;
  if (!l.edit) return true;
  Pages& pg = l.pg;
  // A working copy: the items that belong to the coefficient page are taken out, and what is left
  // goes to the options page.
  std::string options = l.edit_options;
  pg.nl_coef.m_EditMode = pg.nl_equations.m_EditMode = 1;
  // A coefficient block selects choice 2; a hybrid option found next overrides it with 3, so the
  // order matters.
  if (!l.plan.blocks.m_strCoefBlock.empty()) pg.nl_coef.m_StartChoice = 2;
  if (const auto h = lower_ascii(options).find("|hybrid|"); h != std::string::npos) {
    pg.nl_coef.m_StartChoice = 3;
    // Seven characters are "|hybrid" without its closing bar, so "|a|hybrid|b|" becomes "|a|b|"
    // and stays a proper bar list.
    options.erase(h, 7);
  }
  if (auto v = take_option(options, "ncoef")) pg.nl_coef.m_NCoef = *v;
  if (auto v = take_option(options, "start")) pg.nl_coef.m_StartVector = *v;
  pg.nl.m_EditMode = 1;
  pg.nl.m_EditOptions = options;
  pg.nl_equations.m_EditOptions = bars_to_blanks(l.plan.blocks.m_strEqBlock);
  // The coefficient block keeps its bars, unlike the equation block above.
  pg.nl_coef.m_EditOptions = l.plan.blocks.m_strCoefBlock;
  // The variable part begins with the number of equations.
  std::vector<std::string> instruments = FillSelectVariablesFromCommand(l.command);
  if (!instruments.empty()) instruments.erase(instruments.begin());
  l.fill_selection(pg.select_variables, instruments);
  return true;
}

bool setup_auto(Launch& l) {
  l.add_pages({kVariablesPage});
  l.option_page(kAutoPage, l.pg.autoc);
  l.fill_variables();
  return true;
}

bool setup_bayes(Launch& l) {
  // There is no variables page, as the restrictions apply to an estimation that has already been
  // made.
  l.option_page(kBayesPage, l.pg.bayes);
  if (!l.edit) l.pg.end.m_DisableExecute = 1;  // nothing to run on its own
  return true;
}

// Heteroskedastic models, two-stage least squares and instrumental variables.
bool setup_exog(Launch& l) {
  // Instrumental variables and two-stage least squares share one page model; only the
  // heteroskedastic title has its own.
  const bool het = l.r.title == "Heteroskedastic Models";
  l.add_pages({kVariablesPage});
  if (het)
    l.option_page(kHetPage, l.pg.het);
  else
    l.option_page(kTwoSlsPage, l.pg.two_sls);
  (het ? l.pg.het.names : l.pg.two_sls.names) = l.names;
  // The exogenous names are read from the command separately, since fill_variables restores just
  // the dependent and independent names.
  if (l.edit)
    (het ? l.pg.het.m_ExogList : l.pg.two_sls.m_ExogList) =
        FillSystemFromCommand(l.r.title, l.command);
  l.fill_variables();
  return true;
}

bool setup_system(Launch& l) {
  // The option page is the procedure's only page of its own, so the names to choose from are
  // handed to it directly.
  l.option_page(kSystemPage, l.pg.system);
  l.pg.system.names = l.names;
  if (l.edit) l.pg.system.m_ExogList = FillSystemFromCommand(l.r.title, l.command);
  return true;
}

bool setup_probit(Launch& l) {
  const std::string& t = l.r.title;
  l.add_pages({kVariablesPage});
  l.option_page(kProbitPage, l.pg.probit);
  // The kind goes to both the page and the analysis record: 1 for logit, 3 for tobit, and 2 for
  // probit, the one remaining title that uses this setup.
  l.plan.analysis.m_ProbitModel = l.pg.probit.m_Kind = t == "Logit Regression"   ? 1
                                                       : t == "Tobit Regression" ? 3
                                                                                 : 2;
  l.pg.probit.weight_list.clear();
  add_names_once(l.pg.probit.weight_list, l.names);
  l.fill_variables();
  return true;
}

bool setup_write_print(Launch& l) {
  l.add_pages({kWritePrintPage});
  // PlanLaunch sets the key from the command word before any setup runs, so "PRINT" or "print"
  // selects the print task here.
  if (lower_ascii(l.plan.analysis.m_ProcedureKey) == "print") l.pg.write_print.m_TaskChoice = 1;
  // Unlike no_data this test applies to the sheet as well, and no dataset can make up for an empty
  // memory.
  if (l.r.active_variables.size() <= 1) return l.refuse(kNoDataD);
  if (l.edit) {
    const WritePrintFromCommand f = FillWritePrintVarsFromCommand(l.command);
    l.edit_page(l.pg.write_print);
    l.pg.write_print.m_FileName = f.file_name;
    l.pg.write_print.m_SelectedNames = join_crlf(f.names);
  }
  // Setups run after PlanLaunch's general flags, so Execute is switched on here even if a pending
  // action had switched it off.
  l.pg.end.m_DisableExecute = 0;
  l.pg.end.m_DisableSaveDefaults = 1;
  return true;
}

// Which "no data" check a procedure makes before its preparation.
enum class NeedsData { No, Datasets, DatasetsOrMatrices };

// One row per procedure: its title, key, description, data check and
// preparation.
struct Procedure {
  // Compared exactly with the request's title, case included; it is the only key of the lookup.
  const char* title;
  const char* key;
  const char* description;
  NeedsData needs = NeedsData::No;
  // PlanLaunch calls this without a test for null, so a row must name a setup.
  bool (*setup)(Launch&) = nullptr;
};

// A new procedure needs a row here, and any new page it brings needs a case in StartPages and a
// step in FinishPages. Rows marked No reach their setup without a data check; such a setup may
// still refuse, as setup_write_print does.
const Procedure kProcedures[] = {
    {"Ordinary Least Squares", "OLS",
     "Model, test and forecast univariate and multivariate linear models including Weighted Least "
     "Squares, Ridge Regression, Log-linear Modelling and Stepwise Regression.",
     NeedsData::No, setup_ols},
    {"Generalized Least Squares", "GLS",
     "GLS is allows for general error covariance structures.  It can be applied in the presence "
     "of heteroscedasticity, or when there is a degree of correlation between observations.",
     NeedsData::Datasets, setup_gls},
    {"Diagnostic Tests", "DIAG",
     "VOSKET can perform a number of diagnostic tests after estimating a single equation "
     "regression model including tests on recursive residuals, Goldfeld-Quandt tests, Chow "
     "tests, RESET specification error tests, and tests for autocorrelation and "
     "heteroskedasticity.",
     NeedsData::No, setup_diagnostics},
    {"Forecasting", "FC",
     "In general forecasting is performed using coefficients estimated from the immediately "
     "preceeding procedure however you may continue by specifying the name of a variable "
     "containing the coefficients.",
     NeedsData::Datasets, setup_forecast},
    {"Confidence Intervals", "CONFID",
     "Confidence interval calculations must follow an estimation command.  Ensure the variables "
     "you select are used in an immediately preceeding estimation.",
     NeedsData::Datasets, setup_confid},
    {"ARIMA Modelling", "ARIMA",
     "Identify, Model and Forecast ARIMA models using the Box-Jenkins methodology (see Box and "
     "Jenkins[1976]).",
     NeedsData::Datasets, setup_arima},
    {"Autocorrelation Models", "AUTO",
     "This procedure provides features for the estimation of models with autocorrelated or "
     "moving average errors. Lower or higher order autocorrelations may be modelled.",
     NeedsData::Datasets, setup_auto},
    {"Cointegration and Unit Root Tests", "COINT",
     "This procedure implements tests for unit roots and cointegration including Dickey-Fuller "
     "unit root tests, Phillips-Perron unit root tests, and the residuals of a cointegrating "
     "regression.",
     NeedsData::Datasets, setup_coint},
    {"Heteroskedastic Models", "HET",
     "This procedure implements maximum likelihood estimation of models which require "
     "corrections for heteroskedastic errors.",
     NeedsData::Datasets, setup_exog},
    {"Logit Regression", "LOGIT",
     "This procedure can be used for the analysis of binary choice models where the dependent "
     "variable Y is a 0-1 dummy variable.",
     NeedsData::Datasets, setup_probit},
    {"Probit Regression", "PROBIT",
     "This procedure can be used for the analysis of binary choice models where the dependent "
     "variable Y is a 0-1 dummy variable.",
     NeedsData::Datasets, setup_probit},
    {"Tobit Regression", "TOBIT",
     "This procedure can be used for regressions with limited dependent variables.",
     NeedsData::Datasets, setup_probit},
    {"Bayesian Inequality Constrained Estimation", "BAYES",
     "This procedure provides a method for applying inequality restrictions following an "
     "Estimation step.  WARNING: This procedure cannot be run alone; first perform an "
     "Estimation. ",
     NeedsData::No, setup_bayes},
    {"Nonlinear Regression", "NL",
     "Estimate general nonlinear models including single or multiple nonlinear simultaneous "
     "equations, Generalised Methods of Moments (GMM) and Seemingly Unrelated (SUR) Models.",
     NeedsData::No, setup_nl},
    {"Probability Distributions", "DISTRIB",
     "This procedure provides functions of probability distributions for one or more variables, "
     "including critical values, log likelihood functions and inverse survival functions.",
     NeedsData::Datasets, setup_distrib},
    {"Instrumental Variables Estimation", "INST",
     "Instrumental Variables Estimation (INST) is a single equation technique for estimating "
     "equations in a simultaneous equation model, each equation is estimated separately.",
     NeedsData::Datasets, setup_exog},
    {"Two Stage Least Squares", "2SLS",
     "Two Stage Least Squares (2SLS) is a single equation technique for estimating equations in "
     "a simultaneous equation model, each equation is estimated separately.",
     NeedsData::Datasets, setup_exog},
    {"Systems of Equations", "SYSTEM",
     "VOSKET can estimate a system of linear equations.  Linear restrictions can be imposed on "
     "coefficients within or across equations.",
     NeedsData::Datasets, setup_system},
    {"Descriptive Statistics", "STAT",
     "Descriptive Statistics for one or more variables or matrices including means, medians, "
     "modes, covariances, correlations, normality tests, homogeneity of variance, ANOVA and "
     "more.",
     NeedsData::DatasetsOrMatrices, setup_stat},
    {"Hypothesis Tests", "TEST", "TODO", NeedsData::No, setup_hypothesis},
    {"Restrictions", "RESTRICT", "TODO", NeedsData::No, setup_restrictions},
    {"Write or Print Active Variables", "",
     "Print to a new window or write variables to a VOSKET Data within the Workspace.",
     NeedsData::No, setup_write_print},
};

const Procedure* procedure(const std::string& title) {
  // The pointer leads into the static table, so callers may keep it. The table is short enough for
  // a plain search.
  for (const Procedure& p : kProcedures)
    if (title == p.title) return &p;
  return nullptr;
}

}  // namespace

bool procedure_offered(const std::string& t) { return procedure(t) != nullptr; }

std::string procedure_key(const std::string& title, const std::string& procedure_command) {
  // Writing and printing share one title, so only the command itself can tell the two apart; the
  // table's key for this row is empty.
  if (title == "Write or Print Active Variables") return GetCommandWord(procedure_command);
  const Procedure* p = procedure(title);
  // An unknown title gives an empty key instead of a failure; PlanLaunch reports it separately.
  return p ? p->key : std::string();
}

std::string procedure_description(const std::string& title) {
  const Procedure* p = procedure(title);
  return p ? p->description : std::string();
}

namespace {

// The analysis record from the request.
void copy_request(const LaunchRequest& r, Analysis& a) {
  a.m_Title = r.title;
  a.m_Subtitle = r.subtitle;
  a.m_SheetTitle = r.sheet_title;
  // The positions in the task array are fixed: confidence is 3 and tests 4, although the pages and
  // the intro text put tests before confidence.
  a.m_TaskProcedure = r.tasks[0];
  a.m_TaskRestrictions = r.tasks[1];
  a.m_TaskDiagnostics = r.tasks[2];
  a.m_TaskConfidence = r.tasks[3];
  a.m_TaskTests = r.tasks[4];
  a.m_TaskForecast = r.tasks[5];
  a.m_EditMode = r.edit_mode;
  a.m_StepWizard = r.step_wizard;
}

// The edited command: a nonlinear command is a group (equations,
// coefficients, end line), and both containers take it apart so that no
// equation is lost; the sheet takes every command apart.
std::string edited_command(const LaunchRequest& r, LaunchPlan& plan) {
  std::string command;
  if (r.edit_mode == 1) {
    // In the step wizard an edited command other than a nonlinear one is used whole, and the other
    // blocks stay empty. A sheet, and any nonlinear command, goes through the splitter, which
    // fills plan.blocks.
    if (r.step_wizard && r.title != "Nonlinear Regression") {
      command = r.command_text;
      // The block mark in front is no part of the command word.
      if (command.rfind("@@", 0) == 0) command.erase(0, 2);
    } else {
      plan.blocks = SplitCommandBlocks(r.command_text);
      command = plan.blocks.m_strProcedureCommand;
    }
  }
  // Stored back so that the plan holds the command whichever way it was taken; without an edit it
  // is empty.
  plan.blocks.m_strProcedureCommand = command;
  return command;
}

// The sample of an edited command goes to every variable page.
void restore_sample(const CommandBlocks& blocks, Pages& pg) {
  // No sample block means the pages keep the sample choice they have.
  if (blocks.m_strSampleBlock.empty()) return;
  const auto tokens = bar_list_names(blocks.m_strSampleBlock);
  for (SampleChoice* s : {&pg.variables.sample, &pg.select_variables.sample,
                          &pg.select_variable.sample, &pg.write_print.sample}) {
    s->m_SampleChoice = 1;
    // The first piece is passed over. Of three pieces a, b and c, the begin becomes b and the end
    // c; with two pieces only the begin is set.
    if (tokens.size() > 1) s->m_SampleBegin = tokens[1];
    if (tokens.size() > 2) s->m_SampleEnd = tokens[2];
  }
}

// The intro page and its list of the chosen tasks.
void plan_intro(const LaunchRequest& r, const Analysis& a, Pages& pg, std::vector<int>& w) {
  // The intro belongs to launches that perform the procedure itself; plan_tasks ties the final
  // page to the same condition.
  if (a.m_TaskProcedure != 1) return;
  // A hidden intro adds no page and no texts, but its flag is kept so that the choice carries on.
  if (r.hide_intro == 1) {
    pg.intro.m_HideIntro = 1;
    return;
  }
  w.push_back(kIntroPage);
  pg.intro.m_HideIntro = 0;
  pg.intro.m_TitleText = r.title;
  std::string d = "You have selected to perform the following tasks:\r\n\r\n";
  // The list order is the order of the text, and it matches the order in which plan_tasks adds the
  // task pages.
  const std::pair<int, const char*> tasks[] = {
      {a.m_TaskProcedure, " * Perform Procedure\r\n"},
      {a.m_TaskRestrictions, " * Specify Restrictions\r\n"},
      {a.m_TaskDiagnostics, " * Run Diagnostics\r\n"},
      {a.m_TaskTests, " * Perform Hypothesis Tests\r\n"},
      {a.m_TaskConfidence, " * Construct Confidence Intervals\r\n"},
      {a.m_TaskForecast, " * Forecast\r\n"}};
  for (const auto& [on, line] : tasks)
    if (on) d += line;
  pg.intro.m_Description1 = d;
}

// The pages of the chosen tasks after the procedure's own, and the final page.
void plan_tasks(Launch& l) {
  const Analysis& a = l.plan.analysis;
  const CommandBlocks& b = l.plan.blocks;
  Pages& pg = l.pg;
  // No page is added for this task here: setup_ols and setup_diagnostics place the diagnostics
  // page themselves.
  if (a.m_TaskDiagnostics && l.edit) {
    pg.diagnostics.m_EditMode = 1;
    // Options are wrapped in outer bars so that the first and last item can be found as "|item|"
    // like the others.
    pg.diagnostics.m_EditOptions = "|" + b.m_strDiagnosOptions + "|";
  }
  if (a.m_TaskRestrictions) {
    l.add_pages({kRestrictionsPage});
    if (l.edit) {
      pg.restrictions.m_EditMode = 1;
      // Edit mode is set here even when the block is empty, unlike in setup_restrictions.
      pg.restrictions.m_EditOptions = bars_to_blanks(b.m_strRestrictBlocks);
    }
  }
  if (a.m_TaskTests) {
    l.add_pages({kHypothesisPage});
    if (l.edit) {
      pg.hypothesis.m_EditMode = 1;
      pg.hypothesis.m_EditOptions = bars_to_blanks(b.m_strTestBlock);
    }
  }
  if (a.m_TaskConfidence) {
    l.add_pages({kConfidPage});
    if (l.edit) {
      pg.confid.m_EditMode = 1;
      // This page needs both the block, for the names, and its options apart from it.
      pg.confid.m_EditedCommand = b.m_strConfidBlock;
      pg.confid.m_EditOptions = "|" + b.m_strConfidOptions + "|";
    }
  }
  if (a.m_TaskForecast) {
    l.add_pages({kForecastPage});
    if (l.edit) {
      pg.forecast.m_EditMode = 1;
      pg.forecast.m_EditOptions = "|" + b.m_strForecastOptions + "|";
    }
  }
  // The final page must be added last, behind every task page.
  if (a.m_TaskProcedure == 1) {
    l.add_pages({kEndPage});
    pg.end.m_Comment = l.r.title;
  }
}

}  // namespace

LaunchPlan PlanLaunch(const LaunchRequest& r, Pages& pg) {
  LaunchPlan plan;
  Analysis& a = plan.analysis;
  copy_request(r, a);
  const bool edit = r.edit_mode == 1;
  // Must come before anything that reads plan.blocks, such as restore_sample below and the setups.
  const std::string command = edited_command(r, plan);

  // A sheet title wins. Otherwise title and subtitle are joined, as in "ARIMA Modelling - ARIMA
  // Estimation", unless they are equal, when the title stands alone.
  if (!r.sheet_title.empty())
    plan.caption = r.sheet_title;
  else if (r.title != r.subtitle)
    plan.caption = r.title + " - " + r.subtitle;
  else
    plan.caption = r.title;
  restore_sample(plan.blocks, pg);

  // The flags are cleared before the setups run, because the setups only change the ones they care
  // about and the same Pages may carry flags from an earlier launch.
  pg.end.m_DisableExecute = 0;
  pg.end.m_DisableSaveDefaults = 0;
  pg.end.m_DisableComment = 0;
  if (r.pending_action == 1) pg.end.m_DisableComment = pg.end.m_DisableExecute = 1;
  pg.variables.m_Title = pg.confid.m_Title = pg.forecast.m_Title = r.title;
  pg.select_variables.m_Title = pg.select_variable.m_Title = r.title;

  // Called before the setup so that the intro is first in the page list.
  plan_intro(r, a, pg, plan.wizard_pages);
  // Has to precede the setup, since setup_write_print reads the key.
  a.m_ProcedureKey = procedure_key(r.title, command);
  plan.description = procedure_description(r.title);
  pg.intro.m_Description2 = plan.description;

  // Options are taken from the command only in edit mode; otherwise the text is empty. The list of
  // names starts empty and is filled by the next two lines.
  Launch l{r, pg, plan, edit, command, edit ? EditOptions(command, r.title) : std::string(), {}};
  // Dataset names go in first, so a name that is also in memory keeps its dataset position.
  add_names_once(l.names, bar_list_names(r.dataset_variables));
  add_names_once(l.names, bar_list_names(r.active_variables));

  const Procedure* p = procedure(r.title);
  if (!p) {
    // Result 2 marks a title without a table row. The caption and any intro page are already in
    // the plan, but no procedure page is.
    plan.result = 2;
    return plan;
  }
  // no_data is true only in the step wizard, so a sheet opens even with an empty workspace.
  if (p->needs == NeedsData::Datasets && l.no_data(r.datasets)) {
    l.refuse(kNoDataA);
    return plan;
  }
  // A matrix list such as "|m|" is enough to pass, even with no dataset and nothing in memory.
  if (p->needs == NeedsData::DatasetsOrMatrices && l.no_data(r.datasets) && r.matrices == "|") {
    l.refuse(kNoDataC);
    return plan;
  }
  // The setup has already stored its reason in the plan. The task pages and the sheet list are
  // left out, so the caller must look at the result before using the pages.
  if (!p->setup(l)) return plan;
  plan_tasks(l);
  // Built last, from the finished wizard list, so both containers show the procedure and task
  // pages in the same order.
  for (int id : plan.wizard_pages)
    if (id != kIntroPage && id != kEndPage) plan.sheet_pages.push_back(id);
  return plan;
}

Check StartPages(const LaunchPlan& plan, Pages& pg, const OptionStore* store,
                 const std::string& active_variables) {
  // Only the pages of the container in use are started; the models of the others are left as they
  // are.
  const auto& ids = plan.analysis.m_StepWizard ? plan.wizard_pages : plan.sheet_pages;
  Check notice;
  // Start reads the edit fields that PlanLaunch set, so the plan must be made for this same Pages
  // object. Pages started without the store do not draw on saved options.
  for (int id : ids) switch (id) {
      case kGlsPage:
        pg.gls.start(store);
        break;
      case kAutoPage:
        pg.autoc.start(store);
        break;
      case kBayesPage:
        pg.bayes.start(store);
        break;
      case kProbitPage:
        pg.probit.start(store);
        break;
      case kHetPage:
        pg.het.start(store);
        break;
      case kTwoSlsPage:
        pg.two_sls.start(store);
        break;
      case kSystemPage:
        pg.system.start(store);
        break;
      case kNlPage:
        pg.nl.start(store);
        break;
      case kNlEqPage:
        pg.nl_equations.start();
        break;
      case kNlCoefPage:
        pg.nl_coef.start();
        break;
      case kWritePrintPage:
        // The only start whose result is kept. It does not end the loop, so the remaining pages
        // are still started before the notice is returned.
        notice = pg.write_print.start(active_variables);
        break;
      case kVariablesPage:
        pg.variables.start();
        break;
      case kSelectVariablesPage:
        pg.select_variables.start();
        break;
      case kSelectVariablePage:
        pg.select_variable.start(true);
        break;
      case kOlsPage:
        pg.ols.start(store);
        break;
      case kDiagnosticsPage:
        pg.diagnostics.start(store);
        break;
      case kRestrictionsPage:
        pg.restrictions.start();
        break;
      case kHypothesisPage:
        pg.hypothesis.start();
        break;
      case kConfidPage:
        pg.confid.start(store);
        break;
      case kForecastPage:
        pg.forecast.start(store);
        break;
      // The three ids are stages of one model, and setup_arima adds at most one of them.
      case kArimaIdentPage:
      case kArimaEstPage:
      case kArimaForecastPage:
        pg.arima.start(store);
        break;
      case kDistribPage:
        pg.distrib.start();
        break;
      case kStatPage:
        pg.stat.start(store);
        break;
      // The intro and final pages end up here: PlanLaunch has already filled them.
      default:
        break;
    }
  return notice;
}

Check PageShown(const LaunchPlan& plan, Pages& pg, int shown, bool wizard) {
  const auto& ids = wizard ? plan.wizard_pages : plan.sheet_pages;
  // The page list, not the title, tells where the names come from, so this works for any mix of
  // tasks.
  const bool variables = has_page(ids, kVariablesPage);
  if (has_page(ids, kOlsPage)) {
    // Checked whichever page is shown, so a bad page list is reported at once and not only on
    // reaching the OLS page.
    if (!variables) return Refusal{"Internal Error: OLS page but no Variables page", 16};
    if (shown == kOlsPage) {
      // Rebuilt from a lone bar at each visit, so a changed selection replaces the old one. Names
      // x1 and x2 give "|x1|x2|".
      pg.ols.regressors = "|";
      for (const std::string& n : pg.variables.independent) pg.ols.regressors += n + "|";
    }
  }
  // A confidence launch of its own has no variables page by design, so it is exempt from this
  // check.
  if (has_page(ids, kConfidPage) && plan.analysis.m_Title != "Confidence Intervals") {
    const std::vector<std::string>* source = nullptr;
    if (variables)
      source = &pg.variables.independent;
    else if (has_page(ids, kSelectVariablesPage))
      source = &pg.select_variables.selected;
    else
      return Refusal{"Internal Error: Confidence Intervals page but no Variables page", 16};
    // The names are passed on only when the page comes up, by which time the variable page before
    // it has been saved.
    if (shown == kConfidPage) pg.confid.synchronise(*source);
  }
  return std::nullopt;
}

Check FinishPages(const LaunchPlan& plan, Pages& pg, CommandParts& parts, FinishContext ctx,
                  bool wizard) {
  const auto& ids = wizard ? plan.wizard_pages : plan.sheet_pages;
  // ctx is a copy, so these settings do not reach the caller. The pointers in it lead to the plan
  // and the pages and hold for this call.
  ctx.analysis = &plan.analysis;
  ctx.wizard = wizard;
  ctx.has_coint_page = has_page(ids, kCointPage);
  // Null for a sheet, which has no final page; code that uses the context must allow for that.
  ctx.end_page = wizard && has_page(ids, kEndPage) ? &pg.end : nullptr;
  auto present = [&ids](int id) { return has_page(ids, id); };
  // Both texts start empty on each call, so nothing from an earlier attempt that was refused stays
  // in them.
  parts.m_OptionsText.clear();
  parts.m_SampleText.clear();
  // Taken over before the checks, so the choice is kept even if a page refuses to finish.
  if (wizard && present(kIntroPage)) pg.intro.m_HideIntro = pg.intro.hide_checked ? 1 : 0;

  Check c;
  // Each step assigns its result to c inside the condition, and the first one that holds a message
  // ends the run. Later pages are then not finished and parts is only partly filled. The variable
  // pages go first.
  if (present(kVariablesPage) && (c = finish_variables(pg.variables, parts, ctx))) return c;
  if (present(kSelectVariablesPage) &&
      (c = finish_select_variables(pg.select_variables, parts, ctx)))
    return c;
  if (present(kSelectVariablePage) && (c = finish_select_variable(pg.select_variable, parts)))
    return c;
  if (present(kWritePrintPage) && (c = finish_write_print_variables(pg.write_print, parts)))
    return c;
  if (present(kOlsPage)) {
    // Counts the restrictions that are not blank: "a=1", " " and "b=0" make 2. Without a
    // restrictions page the count is 0.
    int count = 0;
    if (present(kRestrictionsPage))
      for (const std::string& e : pg.restrictions.entries)
        if (!trim(e).empty()) ++count;
    if ((c = finish_ols(pg.ols, parts, ctx, count))) return c;
  }
  if (present(kNlEqPage) && (c = finish_nl_equations(pg.nl_equations, parts))) return c;
  if (present(kNlCoefPage) && (c = finish_nl_coefficients(pg.nl_coef, parts))) return c;
  // Comes after the equations and coefficients. The coefficient model is passed as well, because
  // options such as the number of coefficients are kept there; it is null when that page is
  // absent.
  if (present(kNlPage) &&
      (c = finish_nl(pg.nl, present(kNlCoefPage) ? &pg.nl_coef : nullptr, parts)))
    return c;
  if (present(kGlsPage) && (c = finish_gls(pg.gls, parts))) return c;
  if ((present(kArimaIdentPage) || present(kArimaEstPage) || present(kArimaForecastPage)) &&
      (c = finish_arima(pg.arima, parts)))
    return c;
  if (present(kDistribPage) && (c = finish_distrib(pg.distrib, parts))) return c;
  if (present(kAutoPage) && (c = finish_auto(pg.autoc, parts))) return c;
  if (present(kCointPage) && (c = finish_coint(pg.coint, parts))) return c;
  if (present(kBayesPage) && (c = finish_bayes(pg.bayes, parts))) return c;
  if (present(kHetPage) && (c = finish_het(pg.het, parts))) return c;
  if (present(kTwoSlsPage) && (c = finish_two_sls(pg.two_sls, parts))) return c;
  if (present(kSystemPage) && (c = finish_system(pg.system, parts))) return c;
  if (present(kProbitPage) && (c = finish_probit(pg.probit, parts))) return c;
  // The second half of this page: its variables were finished near the top with the other variable
  // pages, and its remaining settings follow here.
  if (present(kWritePrintPage) && (c = finish_write_print(pg.write_print, parts, ctx))) return c;
  if (present(kStatPage) && (c = finish_stat(pg.stat, parts))) return c;
  if (present(kDiagnosticsPage) && (c = finish_diagnostics(pg.diagnostics, parts, ctx))) return c;
  // Restrictions and hypothesis tests give no message back, so they cannot stop the finish.
  if (present(kRestrictionsPage)) finish_restrictions(pg.restrictions, parts);
  if (present(kHypothesisPage)) finish_hypothesis(pg.hypothesis, parts);
  if (present(kConfidPage) && (c = finish_confid(pg.confid, parts, ctx))) return c;
  if (present(kForecastPage) && (c = finish_forecast(pg.forecast, parts, ctx))) return c;
  // Runs last, once every page has been accepted, and gets null if the wizard was planned without
  // a final page.
  if (wizard) finish_end_page(present(kEndPage) ? &pg.end : nullptr, parts);
  return std::nullopt;
}

}  // namespace vk::fe::wiz
