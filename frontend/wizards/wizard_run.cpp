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

std::string bars_to_blanks(std::string s) {
  std::replace(s.begin(), s.end(), '|', ' ');
  return s;
}

std::string join_crlf(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += n + "\r\n";
  return s;
}

const char* const kNoDataC =
    "There were no variables detected in memory and no datasets or matrices set for Automatic "
    "READ contained in the Workspace. Please Create, Open or Import data to the Workspace.";

const char* const kNoDataA =
    "There were no variables detected in memory and no datasets set for Automatic READ contained "
    "in the Workspace.  Please Create, Open or Import data to the Workspace.";

const char* const kNoDataB =
    "There were no variables detected in memory and/or no matrices set for Automatic READ "
    "contained in the Workspace that could be used for general covariance structures.";

const char* const kNoDataD =
    "No Active variables were detected in memory.  Please run an Analytical Technique, Command "
    "File, or VOSKET Wizard before trying again.";

// Takes every item "|key=value" out of a bar text (its closing bar stays) and
// returns the value of the first; nullopt when there is none.
std::optional<std::string> take_option(std::string& options, const std::string& key) {
  const std::string needle = "|" + key + "=";
  const auto p = lower_ascii(options).find(needle);
  if (p == std::string::npos) return std::nullopt;
  const std::size_t b = p + needle.size();
  const std::size_t e = options.find('|', b);
  const std::string value = options.substr(b, e == std::string::npos ? std::string::npos : e - b);
  const std::string item = options.substr(p, (e == std::string::npos ? options.size() : e) - p);
  for (auto at = options.find(item); at != std::string::npos; at = options.find(item, at)) {
    const std::size_t end = at + item.size();
    if (end == options.size() || options[end] == '|')
      options.erase(at, item.size());
    else
      at = end;
  }
  return value;
}

struct Described {
  const char* title;
  const char* key;
  const char* description;
};

const Described kProcedures[] = {
    {"Ordinary Least Squares", "OLS",
     "Model, test and forecast univariate and multivariate linear models including Weighted Least "
     "Squares, Ridge Regression, Log-linear Modelling and Stepwise Regression."},
    {"Generalized Least Squares", "GLS",
     "GLS is allows for general error covariance structures.  It can be applied in the presence "
     "of heteroscedasticity, or when there is a degree of correlation between observations."},
    {"Diagnostic Tests", "DIAG",
     "VOSKET can perform a number of diagnostic tests after estimating a single equation "
     "regression model including tests on recursive residuals, Goldfeld-Quandt tests, Chow "
     "tests, RESET specification error tests, and tests for autocorrelation and "
     "heteroskedasticity."},
    {"Forecasting", "FC",
     "In general forecasting is performed using coefficients estimated from the immediately "
     "preceeding procedure however you may continue by specifying the name of a variable "
     "containing the coefficients."},
    {"Confidence Intervals", "CONFID",
     "Confidence interval calculations must follow an estimation command.  Ensure the variables "
     "you select are used in an immediately preceeding estimation."},
    {"ARIMA Modelling", "ARIMA",
     "Identify, Model and Forecast ARIMA models using the Box-Jenkins methodology (see Box and "
     "Jenkins[1976])."},
    {"Autocorrelation Models", "AUTO",
     "This procedure provides features for the estimation of models with autocorrelated or "
     "moving average errors. Lower or higher order autocorrelations may be modelled."},
    {"Cointegration and Unit Root Tests", "COINT",
     "This procedure implements tests for unit roots and cointegration including Dickey-Fuller "
     "unit root tests, Phillips-Perron unit root tests, and the residuals of a cointegrating "
     "regression."},
    {"Heteroskedastic Models", "HET",
     "This procedure implements maximum likelihood estimation of models which require "
     "corrections for heteroskedastic errors."},
    {"Logit Regression", "LOGIT",
     "This procedure can be used for the analysis of binary choice models where the dependent "
     "variable Y is a 0-1 dummy variable."},
    {"Probit Regression", "PROBIT",
     "This procedure can be used for the analysis of binary choice models where the dependent "
     "variable Y is a 0-1 dummy variable."},
    {"Tobit Regression", "TOBIT",
     "This procedure can be used for regressions with limited dependent variables."},
    {"Bayesian Inequality Constrained Estimation", "BAYES",
     "This procedure provides a method for applying inequality restrictions following an "
     "Estimation step.  WARNING: This procedure cannot be run alone; first perform an "
     "Estimation. "},
    {"Nonlinear Regression", "NL",
     "Estimate general nonlinear models including single or multiple nonlinear simultaneous "
     "equations, Generalised Methods of Moments (GMM) and Seemingly Unrelated (SUR) Models."},
    {"Probability Distributions", "DISTRIB",
     "This procedure provides functions of probability distributions for one or more variables, "
     "including critical values, log likelihood functions and inverse survival functions."},
    {"Instrumental Variables Estimation", "INST",
     "Instrumental Variables Estimation (INST) is a single equation technique for estimating "
     "equations in a simultaneous equation model, each equation is estimated separately."},
    {"Two Stage Least Squares", "2SLS",
     "Two Stage Least Squares (2SLS) is a single equation technique for estimating equations in "
     "a simultaneous equation model, each equation is estimated separately."},
    {"Systems of Equations", "SYSTEM",
     "VOSKET can estimate a system of linear equations.  Linear restrictions can be imposed on "
     "coefficients within or across equations."},
    {"Descriptive Statistics", "STAT",
     "Descriptive Statistics for one or more variables or matrices including means, medians, "
     "modes, covariances, correlations, normality tests, homogeneity of variance, ANOVA and "
     "more."},
    {"Hypothesis Tests", "TEST", "TODO"},
    {"Restrictions", "RESTRICT", "TODO"},
    {"Write or Print Active Variables", "",
     "Print to a new window or write variables to a VOSKET Data within the Workspace."},
};

}  // namespace

bool procedure_offered(const std::string& t) {
  for (const Described& d : kProcedures)
    if (t == d.title) return true;
  return false;
}

std::string procedure_key(const std::string& title, const std::string& procedure_command) {
  if (title == "Write or Print Active Variables") return GetCommandWord(procedure_command);
  for (const Described& d : kProcedures)
    if (title == d.title) return d.key;
  return {};
}

std::string procedure_description(const std::string& title) {
  for (const Described& d : kProcedures)
    if (title == d.title) return d.description;
  return {};
}

LaunchPlan PlanLaunch(const LaunchRequest& r, Pages& pg) {
  LaunchPlan plan;
  Analysis& a = plan.analysis;
  a.m_Title = r.title;
  a.m_Subtitle = r.subtitle;
  a.m_SheetTitle = r.sheet_title;
  a.m_TaskProcedure = r.tasks[0];
  a.m_TaskRestrictions = r.tasks[1];
  a.m_TaskDiagnostics = r.tasks[2];
  a.m_TaskConfidence = r.tasks[3];
  a.m_TaskTests = r.tasks[4];
  a.m_TaskForecast = r.tasks[5];
  a.m_EditMode = r.edit_mode;
  a.m_StepWizard = r.step_wizard;
  const bool edit = r.edit_mode == 1;

  std::string command;
  if (edit) {
    // A nonlinear command is a group (equations, coefficients, end line):
    // both containers take it apart so that no equation is lost.
    if (r.step_wizard && r.title != "Nonlinear Regression") {
      command = r.command_text;
      // The block mark in front is no part of the command word.
      if (command.rfind("@@", 0) == 0) command.erase(0, 2);
    } else {
      plan.blocks = SplitCommandBlocks(r.command_text);
      command = plan.blocks.m_strProcedureCommand;
    }
  }
  plan.blocks.m_strProcedureCommand = command;

  if (!r.sheet_title.empty())
    plan.caption = r.sheet_title;
  else if (r.title != r.subtitle)
    plan.caption = r.title + " - " + r.subtitle;
  else
    plan.caption = r.title;

  // The sample of an edited command goes to every variable page.
  if (!plan.blocks.m_strSampleBlock.empty()) {
    const auto tokens = bar_list_names(plan.blocks.m_strSampleBlock);
    for (SampleChoice* s : {&pg.variables.sample, &pg.select_variables.sample,
                            &pg.select_variable.sample, &pg.write_print.sample}) {
      s->m_SampleChoice = 1;
      if (tokens.size() > 1) s->m_SampleBegin = tokens[1];
      if (tokens.size() > 2) s->m_SampleEnd = tokens[2];
    }
  }

  const std::string edit_options = edit ? EditOptions(command, r.title) : std::string();
  pg.end.m_DisableExecute = 0;
  pg.end.m_DisableSaveDefaults = 0;
  pg.end.m_DisableComment = 0;
  if (r.pending_action == 1) pg.end.m_DisableComment = pg.end.m_DisableExecute = 1;

  pg.variables.m_Title = pg.confid.m_Title = pg.forecast.m_Title = r.title;
  pg.select_variables.m_Title = pg.select_variable.m_Title = r.title;

  std::vector<int>& w = plan.wizard_pages;
  if (a.m_TaskProcedure == 1) {
    if (r.hide_intro == 1) {
      pg.intro.m_HideIntro = 1;
    } else {
      w.push_back(kIntroPage);
      pg.intro.m_HideIntro = 0;
      pg.intro.m_TitleText = r.title;
      std::string d = "You have selected to perform the following tasks:\r\n\r\n";
      if (a.m_TaskProcedure) d += " * Perform Procedure\r\n";
      if (a.m_TaskRestrictions) d += " * Specify Restrictions\r\n";
      if (a.m_TaskDiagnostics) d += " * Run Diagnostics\r\n";
      if (a.m_TaskTests) d += " * Perform Hypothesis Tests\r\n";
      if (a.m_TaskConfidence) d += " * Construct Confidence Intervals\r\n";
      if (a.m_TaskForecast) d += " * Forecast\r\n";
      pg.intro.m_Description1 = d;
      pg.intro.m_Description2.clear();
    }
  }
  a.m_ProcedureKey = procedure_key(r.title, command);
  plan.description = procedure_description(r.title);
  pg.intro.m_Description2 = plan.description;

  // A "no data" check fails only in the step wizard, when the workspace list
  // holds no name and nothing is in memory.
  const bool nothing_in_memory = r.active_variables.size() <= 1;
  auto no_data = [&](const std::string& list) {
    return r.step_wizard && list == "|" && nothing_in_memory;
  };
  auto refuse_launch = [&](const char* text) {
    plan.result = 1;
    plan.message = {text, 48};
    return plan;
  };
  // The names the workspace datasets and the memory hold, each once.
  std::vector<std::string> names;
  add_names_once(names, bar_list_names(r.dataset_variables));
  add_names_once(names, bar_list_names(r.active_variables));
  auto fill_variables = [&] {
    if (!edit) return;
    const VariablesFromCommand v = FillVariablesFromCommand(r.title, command);
    pg.variables.m_EditMode = 1;
    pg.variables.m_DependentName = v.dependent;
    pg.variables.m_IndependentNames = join_crlf(v.independent);
  };

  const std::string& t = r.title;
  if (t == "Ordinary Least Squares") {
    w.insert(w.end(), {kVariablesPage, kOlsPage});
    if (a.m_TaskDiagnostics) w.push_back(kDiagnosticsPage);
    a.m_OptionPage = kOlsPage;
    pg.ols.weight_list.clear();
    add_names_once(pg.ols.weight_list, names);
    if (edit) {
      pg.ols.m_EditMode = 1;
      pg.ols.m_EditOptions = edit_options;
      const VariablesFromCommand v = FillVariablesFromCommand(t, command);
      pg.variables.m_EditMode = 1;
      pg.variables.m_DependentName = v.dependent;
      pg.variables.m_IndependentNames = join_crlf(v.independent);
      if (!v.parenthesised.empty()) {
        pg.ols.m_EditSteppedIn = "|" + v.parenthesised + "|";
        pg.ols.m_EditAlwaysIn = "|" + FillOptionsFromCommand(command) + "|";
      }
    }
  } else if (t == "Forecasting") {
    if (no_data(r.datasets)) {
      plan.result = 1;
      plan.message = {kNoDataA, 48};
      return plan;
    }
    w.insert(w.end(), {kVariablesPage, kForecastPage});
    pg.forecast.m_Model = "OLS";
    if (edit) {
      pg.forecast.m_EditMode = 1;
      pg.forecast.m_EditOptions = edit_options;
      pg.forecast.m_Title = "Forecasting";
      fill_variables();
    }
  } else if (t == "ARIMA Modelling") {
    if (no_data(r.datasets)) {
      plan.result = 1;
      plan.message = {kNoDataA, 48};
      return plan;
    }
    w.push_back(kSelectVariablePage);
    int stage = r.arima_stage;
    if (r.step_wizard && stage == -2) {
      plan.result = 3;
      return plan;
    }
    if (!r.step_wizard)
      stage = r.subtitle == "ARIMA Identification" ? 0
              : r.subtitle == "ARIMA Estimation"   ? 1
              : r.subtitle == "ARIMA Forecasting"  ? 2
                                                   : -1;
    if (stage >= 0 && stage <= 2) {
      pg.arima.stage = stage;
      w.push_back(pg.arima.page_id());
      a.m_OptionPage = pg.arima.page_id();
      if (edit) {
        pg.arima.m_EditMode = 1;
        pg.arima.m_EditOptions = edit_options;
      }
    }
    if (edit) {
      pg.select_variable.m_EditMode = 1;
      pg.select_variable.m_SelectedNames = join_crlf(FillSelectVariablesFromCommand(command));
    }
  } else if (t == "Probability Distributions") {
    pg.end.m_DisableSaveDefaults = 1;
    if (no_data(r.datasets)) {
      plan.result = 1;
      plan.message = {kNoDataA, 48};
      return plan;
    }
    w.insert(w.end(), {kSelectVariablesPage, kDistribPage});
    if (edit) {
      pg.distrib.m_EditMode = 1;
      pg.distrib.m_EditOptions = edit_options;
      pg.select_variables.m_EditMode = 1;
      pg.select_variables.m_SelectedNames = join_crlf(FillSelectVariablesFromCommand(command));
    }
  } else if (t == "Descriptive Statistics") {
    if (no_data(r.datasets) && r.matrices == "|") {
      plan.result = 1;
      plan.message = {kNoDataC, 48};
      return plan;
    }
    w.insert(w.end(), {kSelectVariablesPage, kStatPage});
    a.m_OptionPage = kStatPage;
    pg.stat.weight_list.clear();
    for (const std::string& n : bar_list_names(r.dataset_variables)) {
      bool seen = false;
      for (const std::string& e : pg.stat.weight_list)
        seen = seen || lower_ascii(e) == lower_ascii(n);
      if (!seen) pg.stat.weight_list.push_back(n);
    }
    if (edit) {
      pg.stat.m_EditMode = 1;
      pg.stat.m_EditOptions = edit_options;
      pg.select_variables.m_EditMode = 1;
      pg.select_variables.m_SelectedNames = join_crlf(FillSelectVariablesFromCommand(command));
    }
  } else if (t == "Cointegration and Unit Root Tests") {
    if (no_data(r.datasets)) {
      plan.result = 1;
      plan.message = {kNoDataA, 48};
      return plan;
    }
    w.insert(w.end(), {kVariablesPage, kCointPage});
    a.m_OptionPage = kCointPage;
    if (edit) {
      pg.coint.m_EditMode = 1;
      pg.coint.m_EditOptions = edit_options;
      fill_variables();
    }
  } else if (t == "Diagnostic Tests") {
    w.push_back(kDiagnosticsPage);
    if (edit) {
      pg.diagnostics.m_EditMode = 1;
      pg.diagnostics.m_EditOptions = edit_options;
    }
    pg.end.m_DisableExecute = 1;
  } else if (t == "Confidence Intervals") {
    if (no_data(r.datasets)) {
      plan.result = 1;
      plan.message = {kNoDataA, 48};
      return plan;
    }
    w.push_back(kConfidPage);
    if (edit) {
      pg.confid.m_EditMode = 1;
      pg.confid.m_EditOptions = edit_options;
      pg.confid.m_EditedCommand = command;
    }
    pg.end.m_DisableExecute = 1;
  } else if (t == "Hypothesis Tests") {
    w.push_back(kHypothesisPage);
    pg.end.m_DisableExecute = pg.end.m_DisableSaveDefaults = 1;
    if (edit && !plan.blocks.m_strTestBlock.empty()) {
      pg.hypothesis.m_EditMode = 1;
      pg.hypothesis.m_EditOptions = bars_to_blanks(plan.blocks.m_strTestBlock);
    }
  } else if (t == "Restrictions") {
    w.push_back(kRestrictionsPage);
    pg.end.m_DisableExecute = pg.end.m_DisableSaveDefaults = 1;
    if (edit && !plan.blocks.m_strRestrictBlocks.empty()) {
      pg.restrictions.m_EditMode = 1;
      pg.restrictions.m_EditOptions = bars_to_blanks(plan.blocks.m_strRestrictBlocks);
    }
  } else if (t == "Generalized Least Squares") {
    if (no_data(r.datasets)) return refuse_launch(kNoDataA);
    w.insert(w.end(), {kVariablesPage, kGlsPage});
    a.m_OptionPage = kGlsPage;
    if (edit) {
      pg.gls.m_EditMode = 1;
      pg.gls.m_EditOptions = edit_options;
      fill_variables();
    }
    if (no_data(r.matrices)) return refuse_launch(kNoDataB);
    pg.gls.matrices = bar_list_names(r.matrices + r.active_variables);
  } else if (t == "Nonlinear Regression") {
    w.insert(w.end(), {kSelectVariablesPage, kNlPage, kNlEqPage, kNlCoefPage});
    a.m_OptionPage = kNlPage;
    if (edit) {
      std::string options = edit_options;
      pg.nl_coef.m_EditMode = pg.nl_equations.m_EditMode = 1;
      if (!plan.blocks.m_strCoefBlock.empty()) pg.nl_coef.m_StartChoice = 2;
      const std::string lower = lower_ascii(options);
      if (const auto h = lower.find("|hybrid|"); h != std::string::npos) {
        pg.nl_coef.m_StartChoice = 3;
        options.erase(h, 7);
      }
      if (auto v = take_option(options, "ncoef")) pg.nl_coef.m_NCoef = *v;
      if (auto v = take_option(options, "start")) pg.nl_coef.m_StartVector = *v;
      pg.nl.m_EditMode = 1;
      pg.nl.m_EditOptions = options;
      pg.nl_equations.m_EditOptions = bars_to_blanks(plan.blocks.m_strEqBlock);
      pg.nl_coef.m_EditOptions = plan.blocks.m_strCoefBlock;
      // The variable part begins with the number of equations.
      std::vector<std::string> instruments = FillSelectVariablesFromCommand(command);
      if (!instruments.empty()) instruments.erase(instruments.begin());
      pg.select_variables.m_EditMode = 1;
      pg.select_variables.m_SelectedNames = join_crlf(instruments);
    }
  } else if (t == "Autocorrelation Models") {
    if (no_data(r.datasets)) return refuse_launch(kNoDataA);
    w.insert(w.end(), {kVariablesPage, kAutoPage});
    a.m_OptionPage = kAutoPage;
    if (edit) {
      pg.autoc.m_EditMode = 1;
      pg.autoc.m_EditOptions = edit_options;
      fill_variables();
    }
  } else if (t == "Bayesian Inequality Constrained Estimation") {
    w.push_back(kBayesPage);
    a.m_OptionPage = kBayesPage;
    if (edit) {
      pg.bayes.m_EditMode = 1;
      pg.bayes.m_EditOptions = edit_options;
    } else {
      pg.end.m_DisableExecute = 1;
    }
  } else if (t == "Heteroskedastic Models" || t == "Two Stage Least Squares" ||
             t == "Instrumental Variables Estimation") {
    if (no_data(r.datasets)) return refuse_launch(kNoDataA);
    const bool het = t == "Heteroskedastic Models";
    w.insert(w.end(), {kVariablesPage, het ? kHetPage : kTwoSlsPage});
    a.m_OptionPage = het ? kHetPage : kTwoSlsPage;
    (het ? pg.het.names : pg.two_sls.names) = names;
    if (edit) {
      const std::string exog = FillSystemFromCommand(t, command);
      if (het) {
        pg.het.m_EditMode = 1;
        pg.het.m_EditOptions = edit_options;
        pg.het.m_ExogList = exog;
      } else {
        pg.two_sls.m_EditMode = 1;
        pg.two_sls.m_EditOptions = edit_options;
        pg.two_sls.m_ExogList = exog;
      }
      fill_variables();
    }
  } else if (t == "Systems of Equations") {
    if (no_data(r.datasets)) return refuse_launch(kNoDataA);
    w.push_back(kSystemPage);
    a.m_OptionPage = kSystemPage;
    pg.system.names = names;
    if (edit) {
      pg.system.m_EditMode = 1;
      pg.system.m_EditOptions = edit_options;
      pg.system.m_ExogList = FillSystemFromCommand(t, command);
    }
  } else if (t == "Logit Regression" || t == "Probit Regression" || t == "Tobit Regression") {
    if (no_data(r.datasets)) return refuse_launch(kNoDataA);
    w.insert(w.end(), {kVariablesPage, kProbitPage});
    a.m_OptionPage = kProbitPage;
    a.m_ProbitModel = pg.probit.m_Kind = t == "Logit Regression"   ? 1
                                         : t == "Tobit Regression" ? 3
                                                                   : 2;
    pg.probit.weight_list.clear();
    add_names_once(pg.probit.weight_list, names);
    if (edit) {
      pg.probit.m_EditMode = 1;
      pg.probit.m_EditOptions = edit_options;
      fill_variables();
    }
  } else if (t == "Write or Print Active Variables") {
    w.push_back(kWritePrintPage);
    if (lower_ascii(a.m_ProcedureKey) == "print") pg.write_print.m_TaskChoice = 1;
    if (r.active_variables.size() <= 1) return refuse_launch(kNoDataD);
    if (edit) {
      const WritePrintFromCommand f = FillWritePrintVarsFromCommand(command);
      pg.write_print.m_EditMode = 1;
      pg.write_print.m_EditOptions = edit_options;
      pg.write_print.m_FileName = f.file_name;
      pg.write_print.m_SelectedNames = join_crlf(f.names);
    }
    pg.end.m_DisableExecute = 0;
    pg.end.m_DisableSaveDefaults = 1;
  } else {
    plan.result = 2;
    return plan;
  }

  // Task pages.
  if (a.m_TaskDiagnostics && edit) {
    pg.diagnostics.m_EditMode = 1;
    pg.diagnostics.m_EditOptions = "|" + plan.blocks.m_strDiagnosOptions + "|";
  }
  if (a.m_TaskRestrictions) {
    w.push_back(kRestrictionsPage);
    if (edit) {
      pg.restrictions.m_EditMode = 1;
      pg.restrictions.m_EditOptions = bars_to_blanks(plan.blocks.m_strRestrictBlocks);
    }
  }
  if (a.m_TaskTests) {
    w.push_back(kHypothesisPage);
    if (edit) {
      pg.hypothesis.m_EditMode = 1;
      pg.hypothesis.m_EditOptions = bars_to_blanks(plan.blocks.m_strTestBlock);
    }
  }
  if (a.m_TaskConfidence) {
    w.push_back(kConfidPage);
    if (edit) {
      pg.confid.m_EditMode = 1;
      pg.confid.m_EditedCommand = plan.blocks.m_strConfidBlock;
      pg.confid.m_EditOptions = "|" + plan.blocks.m_strConfidOptions + "|";
    }
  }
  if (a.m_TaskForecast) {
    w.push_back(kForecastPage);
    if (edit) {
      pg.forecast.m_EditMode = 1;
      pg.forecast.m_EditOptions = "|" + plan.blocks.m_strForecastOptions + "|";
    }
  }
  if (a.m_TaskProcedure == 1) {
    w.push_back(kEndPage);
    pg.end.m_Comment = r.title;
  }
  for (int id : w)
    if (id != kIntroPage && id != kEndPage) plan.sheet_pages.push_back(id);
  return plan;
}

Check StartPages(const LaunchPlan& plan, Pages& pg, const OptionStore* store,
                 const std::string& active_variables) {
  const auto& ids = plan.analysis.m_StepWizard ? plan.wizard_pages : plan.sheet_pages;
  Check notice;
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
      default:
        break;
    }
  return notice;
}

Check PageShown(const LaunchPlan& plan, Pages& pg, int shown, bool wizard) {
  const auto& ids = wizard ? plan.wizard_pages : plan.sheet_pages;
  const bool variables = has_page(ids, kVariablesPage);
  if (has_page(ids, kOlsPage)) {
    if (!variables) return Refusal{"Internal Error: OLS page but no Variables page", 16};
    if (shown == kOlsPage) {
      pg.ols.regressors = "|";
      for (const std::string& n : pg.variables.independent) pg.ols.regressors += n + "|";
    }
  }
  if (has_page(ids, kConfidPage) && plan.analysis.m_Title != "Confidence Intervals") {
    const std::vector<std::string>* source = nullptr;
    if (variables)
      source = &pg.variables.independent;
    else if (has_page(ids, kSelectVariablesPage))
      source = &pg.select_variables.selected;
    else
      return Refusal{"Internal Error: Confidence Intervals page but no Variables page", 16};
    if (shown == kConfidPage) pg.confid.synchronise(*source);
  }
  return std::nullopt;
}

Check FinishPages(const LaunchPlan& plan, Pages& pg, CommandParts& parts, FinishContext ctx,
                  bool wizard) {
  const auto& ids = wizard ? plan.wizard_pages : plan.sheet_pages;
  ctx.analysis = &plan.analysis;
  ctx.wizard = wizard;
  ctx.has_coint_page = has_page(ids, kCointPage);
  ctx.end_page = wizard && has_page(ids, kEndPage) ? &pg.end : nullptr;
  auto present = [&ids](int id) { return has_page(ids, id); };
  parts.m_OptionsText.clear();
  parts.m_SampleText.clear();
  if (wizard && present(kIntroPage)) pg.intro.m_HideIntro = pg.intro.hide_checked ? 1 : 0;

  Check c;
  if (present(kVariablesPage) && (c = finish_variables(pg.variables, parts, ctx))) return c;
  if (present(kSelectVariablesPage) &&
      (c = finish_select_variables(pg.select_variables, parts, ctx)))
    return c;
  if (present(kSelectVariablePage) && (c = finish_select_variable(pg.select_variable, parts)))
    return c;
  if (present(kWritePrintPage) && (c = finish_write_print_variables(pg.write_print, parts)))
    return c;
  if (present(kOlsPage)) {
    int count = 0;
    if (present(kRestrictionsPage))
      for (const std::string& e : pg.restrictions.entries)
        if (!trim(e).empty()) ++count;
    if ((c = finish_ols(pg.ols, parts, ctx, count))) return c;
  }
  if (present(kNlEqPage) && (c = finish_nl_equations(pg.nl_equations, parts))) return c;
  if (present(kNlCoefPage) && (c = finish_nl_coefficients(pg.nl_coef, parts))) return c;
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
  if (present(kWritePrintPage) && (c = finish_write_print(pg.write_print, parts, ctx))) return c;
  if (present(kStatPage) && (c = finish_stat(pg.stat, parts))) return c;
  if (present(kDiagnosticsPage) && (c = finish_diagnostics(pg.diagnostics, parts, ctx))) return c;
  if (present(kRestrictionsPage)) finish_restrictions(pg.restrictions, parts);
  if (present(kHypothesisPage)) finish_hypothesis(pg.hypothesis, parts);
  if (present(kConfidPage) && (c = finish_confid(pg.confid, parts, ctx))) return c;
  if (present(kForecastPage) && (c = finish_forecast(pg.forecast, parts, ctx))) return c;
  if (wizard) finish_end_page(present(kEndPage) ? &pg.end : nullptr, parts);
  return std::nullopt;
}

}  // namespace vk::fe::wiz
