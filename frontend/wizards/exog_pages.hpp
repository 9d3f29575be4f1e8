// The option pages that choose exogenous variables besides their switches:
// heteroskedastic models (1544), two-stage least squares and instrumental
// variables (10038), and systems of equations (10039, with its equation list).
// Each keeps an "Available" and a "Selected" list (moved with
// move_selected()), filled at start from the workspace datasets' and the
// memory's names and, when a command is edited, from its exogenous list. No
// widgets.
#pragma once

#include <string>
#include <vector>

#include "frontend/wizards/option_words.hpp"
#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

// The exogenous lists of a page.
struct ExogLists {
  std::vector<std::string> available, selected;
  // The start: every name once (letter case ignored), datasets first.
  void fill(const std::vector<std::string>& names);
  // Restoring an edited command's list ("|(a|b)|" or "|3|a|b|"): each item,
  // parentheses removed, not yet selected goes to the selected list and
  // leaves the available one (letter case ignored). skip_counts: items that
  // begin with a digit (the systems command's number of equations) are not
  // variables.
  void restore(const std::string& exog_list, bool skip_counts);
};

// 1544 "Heteroskedastic Models" with its settings (1547) and saved names (1549).
struct HetPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::string m_ExogList;          // edit mode, from the launcher
  std::vector<std::string> names;  // dataset and memory names (launcher)
  ExogLists exog;
  // 1634: "ARCH Models", "Dependent Variable Heteroskedasticity",
  // "Multiplicative Heteroskedasticity", "Std dev is linear function of exog
  // vars", "Variance is linear function of exog vars".
  std::string model;
  bool noconstant = false, list = false, rstat = false, pcor = false, pcov = false, max = false,
       presamp = false, numcov = false, opgcov = false, numeric = false;
  std::string model_form = "Linear / Linear";  // 1626
  std::string m_CoefName, m_CovName, m_ResidName, m_PredictName, m_TRatioName, m_StdErrName,
      m_GMatrixName, m_StdResidName;
  std::string m_ArchOrder, m_ArchMForm, m_Conv, m_GarchOrder, m_Iter, m_MaOrder, m_PIter,
      m_StartName, m_StepSize;
  int m_Method = 0;  // 0 default, 1 bfgs, 2 dfp

  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};
// The five entries of the model list, in list order.
const std::vector<std::string>& het_models();
Check finish_het(const HetPage& pg, CommandParts& p);

// 10038: "Two Stage Least Squares" and "Instrumental Variables Estimation".
struct TwoSlsPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::string m_ExogList;
  std::vector<std::string> names;
  ExogLists exog;
  bool noconstant = false, list = false, rstat = false, dn = false, nogf = false, pcor = false,
       pcov = false, noconexog = false;
  std::string m_CoefName, m_CovName, m_ResidName, m_PredictName, m_TRatioName, m_StdErrName;

  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};
Check finish_two_sls(const TwoSlsPage& pg, CommandParts& p);

// 10039 "Systems of Equations" with its iteration (10040) and saved names
// (10041) dialogs; equations come from equation_dialog_ok() and are kept
// with add_equation_sorted().
struct SystemPage {
  int m_EditMode = 0;
  std::string m_EditOptions;  // edit mode: options and equations
  std::string m_OtherOptions;
  std::string m_ExogList;  // edit mode: number of equations, then the exogenous names
  std::vector<std::string> names;
  ExogLists exog;
  std::vector<std::string> equations;  // sorted, letter case ignored
  bool noconstant = false, nogf = false, dn = false, noconexog = false, pinvev = false,
       list = false, full = false, pcor = false, pcov = false, rstat = false, psigma = false;
  std::string m_CoefName, m_CovName, m_ResidName, m_PredictName, m_TRatioName, m_StdErrName,
      m_CoefMatName, m_SigmaName;
  std::string m_Conv = "0.001", m_Iter = "1", m_PIter = "1";

  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};
Check finish_system(const SystemPage& pg, CommandParts& p);

}  // namespace vk::fe::wiz
