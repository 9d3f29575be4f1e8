// One run of an analysis wizard, widget-free: which pages the procedure and
// its tasks need and in what order (step-by-step wizard and analytics sheet),
// the "no data" checks, the edited command handed to the pages, the page
// bookkeeping of Next and of a tab change, and the finish that checks every
// present page in one fixed order and fills the record of collected choices.
#pragma once

#include <string>
#include <vector>

#include "frontend/wizards/arima_pages.hpp"
#include "frontend/wizards/coint_page.hpp"
#include "frontend/wizards/command_edit.hpp"
#include "frontend/wizards/command_parts.hpp"
#include "frontend/wizards/distrib_page.hpp"
#include "frontend/wizards/exog_pages.hpp"
#include "frontend/wizards/nl_pages.hpp"
#include "frontend/wizards/pages.hpp"
#include "frontend/wizards/regression_pages.hpp"
#include "frontend/wizards/stat_page.hpp"
#include "frontend/wizards/write_print_page.hpp"

namespace vk::fe::wiz {

// Every page object of a run (the launcher builds one of each).
struct Pages {
  IntroPage intro;
  VariablesPage variables;
  SelectionPage select_variables;  // 1520
  SelectionPage select_variable;   // 1559
  OlsPage ols;
  DiagnosticsPage diagnostics;
  RestrictionsPage restrictions;
  HypothesisPage hypothesis;
  ConfidPage confid;
  ForecastPage forecast;
  ArimaPage arima;  // the one stage page of an ARIMA run
  DistribPage distrib;
  StatPage stat;
  CointPage coint;
  GlsPage gls;
  AutoPage autoc;  // 1536
  BayesPage bayes;
  ProbitPage probit;  // logit, probit and tobit
  HetPage het;
  TwoSlsPage two_sls;  // 2SLS and INST
  SystemPage system;
  NlPage nl;
  NlEquationsPage nl_equations;
  NlCoefPage nl_coef;
  WritePrintPage write_print;
  EndPage end;
};

// What the main frame stored for the analysis.
struct LaunchRequest {
  std::string title, subtitle, sheet_title;
  // procedure, restrictions, diagnostics, confidence intervals, hypothesis
  // tests, forecast
  int tasks[6] = {0, 0, 0, 0, 0, 0};
  int edit_mode = 0;
  std::string command_text;  // normalised form
  bool step_wizard = true;
  std::string datasets = "|";    // workspace datasets set for automatic READ
  std::string matrices = "|";    // matrix files set for automatic READ (names)
  std::string active_variables;  // variables in memory, bar list
  // The variable names the workspace datasets hold (bar list), for the
  // statistics page's weight list.
  std::string dataset_variables = "|";
  int pending_action = 0;  // 1: a console session has the text
  int hide_intro = 0;      // profile Wizard\Config HidePWPage1
  // ARIMA in the step wizard: the stage dialog's answer (0, 1, 2; -1 no stage
  // checked; -2 the dialog was closed without OK). The sheet takes the stage
  // from the subtitle.
  int arima_stage = -1;
};

struct LaunchPlan {
  // 0 show a container, 1 "no data" (message), 2 title not offered here,
  // 3 cancelled (the ARIMA stage dialog)
  int result = 0;
  Refusal message;
  Analysis analysis;
  std::string caption;
  std::string description;
  std::vector<int> wizard_pages;  // in order, with 202 and 205 when present
  std::vector<int> sheet_pages;   // the same without 202 and 205
  CommandBlocks blocks;           // of an edited sheet command
};

// The procedures whose pages this library builds.
bool procedure_offered(const std::string& title);
// Key ("OLS" ...) and description text of a procedure title.
std::string procedure_key(const std::string& title, const std::string& procedure_command);
std::string procedure_description(const std::string& title);

// Sets up a run: the pages and their inputs (edit mode included).
LaunchPlan PlanLaunch(const LaunchRequest& r, Pages& pages);

// Starts the pages of the plan as their windows would (saved defaults or the
// edited command restore the option pages). active_variables: the memory's
// bar list, for the write-or-print page's tree; the notice that page gives
// when the tree stays empty is returned.
Check StartPages(const LaunchPlan& plan, Pages& pages, const OptionStore* store,
                 const std::string& active_variables = "|");

// Moving onto a page (Next, or a tab change): the OLS page's regressor list
// and the confidence page's lists follow the variables page. A refusal is
// one of the two internal errors (stop icon).
Check PageShown(const LaunchPlan& plan, Pages& pages, int shown_page, bool wizard);

// The finish of either container: every present page's section in the fixed
// order; the first refusal stops it. wizard: also the intro flag and the
// final page. ctx.analysis is set from the plan.
Check FinishPages(const LaunchPlan& plan, Pages& pages, CommandParts& parts, FinishContext ctx,
                  bool wizard);

}  // namespace vk::fe::wiz
