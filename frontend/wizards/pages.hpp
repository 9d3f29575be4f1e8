// The page models of the analysis wizards: what each page shows and keeps,
// how it restores itself from saved defaults or from an edited command, and
// its section of the finish (checks and collected words). One model per page
// kind serves the step-by-step wizard and the analytics sheet alike; the
// widgets bind to these fields. No widgets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/wizards/command_parts.hpp"
#include "frontend/wizards/option_text.hpp"
#include "frontend/wizards/option_words.hpp"

namespace vk::fe::wiz {

// A refused finish: the message and its box's icon (48 exclamation, 0 none,
// 16 stop; 36 with an empty text: a Yes/No question was answered No). Only
// the first refusal is reported.
struct Refusal {
  std::string text;
  int icon = 48;
};
using Check = std::optional<Refusal>;

// The sample group of the variable pages: radio "Use Existing" (0) or
// "Specify" (1) and the two edit fields.
struct SampleChoice {
  int m_SampleChoice = -1;
  std::string m_SampleBegin, m_SampleEnd;
};

// Restores a page: saved defaults (mode 1) unless the launcher gave an edited
// command's options (mode 2), which win.
struct OptionSource {
  int mode = 0;
  std::string text;
};
OptionSource option_source(const OptionStore* store, const std::string& section, int edit_mode,
                           const std::string& edit_options);

// 204 "Select Variables".
struct VariablesPage {
  std::string m_Title;
  int m_EditMode = 0;
  std::string m_DependentName;     // edit mode, from the command
  std::string m_IndependentNames;  // edit mode: names each followed by CR LF
  SampleChoice sample;
  std::vector<std::string> dependent;    // list 1485 (at most one entry)
  std::vector<std::string> independent;  // list 1213
  // The values last accepted in the lag dialog (accept_lag_dialog()).
  std::string m_LagFirst, m_LagLast, m_LagOrder, m_LagEndpoint;
  void start();  // OnInitDialog: edit-mode names into the lists
  // "Lags..." belongs to the procedures whose variables may carry lags.
  bool lags_offered() const;
};

// 1520 several variables, 1559 one variable, and the variable list of 1528.
struct SelectionPage {
  std::string m_Title;
  int m_EditMode = 0;
  std::string m_SelectedNames;  // edit mode: names each followed by CR LF
  SampleChoice sample;
  std::vector<std::string> selected;
  // one_variable: page 1559, which lists every edited name; page 1520 leaves
  // out a name whose leading integer is not 0 (a count of equations).
  void start(bool one_variable = false);
};

// 212 OLS options.
struct OlsPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_EditSteppedIn = "", m_EditAlwaysIn = "";  // bar lists from the launcher
  std::string m_OtherOptions;
  // Check boxes of the page.
  bool noconstant = false, noanova = false, list = false, rstat = false, dlag = false, dn = false,
       nogf = false, hetcov = false, pcor = false, pcov = false, graph = false, auxrsqr = false,
       dwpvalue = false;
  std::string model_form = "Linear / Linear";  // 1390
  std::string order;                           // 1416
  // Saved variables (dialog 215).
  std::string coef, cov, resid, predict, tratio, stderr_name;
  // Weighted least squares (dialog 217).
  bool weighting = false, replicate = false, untransformed = false, nonorm = false;
  std::string weight;
  std::vector<std::string> weight_list;  // the weighting dialog's variables (launcher)
  // Influence (218).
  bool influence = false, dfbetas = false;
  std::string hatdiag;
  // Advanced (219) and stepwise (220).
  bool pil = false, plush = false, newey_west = false, ridge = false, nomulsigsq = false;
  int method = 0;  // 0 Gram Schmidt, 1 Householder, 2 Choleski
  std::string autcov_lags, ridge_k;
  bool stepwise = false, step_criteria = false, f_criteria = false;
  std::string always_in = "|", stepped_in = "|", enter, exit;
  std::string regressors = "|";  // refreshed when the page becomes active

  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};

// 209 Diagnostics.
struct DiagnosticsPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  bool list = false, acf = false, het = false, hansen = false, jackknife = false, ctest = false,
       reset = false, chowtest = false, recur = false, backward = false, graph = false,
       norecest = false, norecresid = false, harvey = false, bootstrap = false, bootlist = false;
  std::string chowone, gqobs, siglevel, mhet, bootsamp;
  std::string output_file, coef_file;  // units 25 and 26
  bool harvey_enabled() const { return chowtest || recur; }
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
};

// 207 Restrictions and 210 Hypothesis tests: one line per entry.
struct RestrictionsPage {
  int m_EditMode = 0;
  std::string m_EditOptions;  // edit mode: the restrict lines, bars as blanks
  std::vector<std::string> entries;
  void start();
};
struct HypothesisPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::vector<std::string> entries;
  void start();
};

// 208 Confidence intervals.
struct ConfidPage {
  std::string m_Title;
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_EditedCommand;
  std::string m_OtherOptions;
  std::vector<std::string> available, selected;
  bool t_distribution = true;  // 1276, else 1275 normal
  std::string df, tcrit;
  bool ellipse = false, nofplot = false, notplot = false, noaxis = false, nomid = false;
  std::string points = "200", ellipse_df, fcrit;
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  // Keeps the lists in step with the procedure's regressors (when shown).
  void synchronise(const std::vector<std::string>& source);
};

// 211 Forecasting.
struct ForecastPage {
  std::string m_Title;
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::string m_ResidName, m_PredictName, m_CoefName, m_Model;
  bool dynamic = false, percent = false, list = false, nogf = false, meanpred = false,
       noconstant = false, fixed = false, blup = false, iblup = false, afcse = false, upper = false;
  std::string beg, end, rho, estend, order, srho, csnum, nc, poolse, limit;
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
};

// 202 intro and 205 final page.
struct IntroPage {
  std::string m_TitleText, m_Description1, m_Description2;
  int m_HideIntro = 0;
  bool hide_checked = false;
};
struct EndPage {
  int m_CheckNewEditor = 0, m_CheckInsert = 1, m_CheckExecute = 1, m_CheckSaveDefaults = 0;
  bool comment_checked = false;
  std::string m_Comment;
  int m_DisableExecute = 0, m_DisableSaveDefaults = 0, m_DisableComment = 0;
};

// What a finish section needs beyond its page.
struct FinishContext {
  const Analysis* analysis = nullptr;
  bool has_coint_page = false;
  const EndPage* end_page = nullptr;  // the wizard's final page, when it has one
  // Asks a Yes/No question (question icon); true for Yes. Unset: No.
  std::function<bool(const std::string&)> ask;
  std::string workspace_path;  // the open workspace file, for output names
  // The step-by-step wizard, where every page is a task the user chose; in
  // the analytics sheet the task tabs are offered, and a confidence tab with
  // no variable or a forecasting tab with no coefficient vector writes nothing.
  bool wizard = true;
};

Check finish_variables(const VariablesPage& pg, CommandParts& p, const FinishContext& c);
Check finish_select_variables(const SelectionPage& pg, CommandParts& p, const FinishContext& c);
Check finish_select_variable(const SelectionPage& pg, CommandParts& p);
Check finish_ols(const OlsPage& pg, CommandParts& p, const FinishContext& c, int restriction_count);
Check finish_diagnostics(const DiagnosticsPage& pg, CommandParts& p, const FinishContext& c);
void finish_restrictions(const RestrictionsPage& pg, CommandParts& p);
void finish_hypothesis(const HypothesisPage& pg, CommandParts& p);
Check finish_confid(const ConfidPage& pg, CommandParts& p, const FinishContext& c);
Check finish_forecast(const ForecastPage& pg, CommandParts& p, const FinishContext& c);
void finish_end_page(const EndPage* pg, CommandParts& p);

// The name of an output file as the FILE line writes it: name and extension
// alone when it lies in the folder of the open workspace; a name with blanks
// in double quotes.
std::string output_file_name(const std::string& typed, const std::string& workspace_path);

}  // namespace vk::fe::wiz
