// The three pages of "Nonlinear Regression": the options page (1578) with its
// settings and saved-names dialogs, the equations page (10016) and the
// coefficients page (10015). The finish runs the equations, the coefficients
// and then the options section, which also writes the coefficients page's
// count ("ncoef="), vector ("start=") and automatic choice ("hybrid"). A
// tuning or annealing value equal to its default (the engine's own) is not
// written. The widgets copy the coefficients page's buttons and edits into
// m_StartChoice, m_NCoef and m_StartVector whenever the user leaves it. No
// widgets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frontend/wizards/option_words.hpp"
#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

// 10016 "Equations": one equation per entry, in the user's order.
struct NlEquationsPage {
  int m_EditMode = 0;
  std::string m_EditOptions;  // edit mode: the equation lines, bars as blanks
  std::vector<std::string> equations;
  void start();
};

// 10015 "Coefficients".
struct NlCoefPage {
  int m_EditMode = 0;
  std::string m_EditOptions;  // edit mode: the coefficient block (bar form)
  std::string m_NCoef;        // 5122, required
  std::string m_StartVector;  // 5105
  // 0 all equal to 1, 1 a vector, 2 the listed values, 3 detected; -1 none.
  int m_StartChoice = -1;
  std::vector<std::pair<std::string, std::string>> rows;  // name, value
  void start();
  void load_coefficients(const std::string& text);
};

// 1578 "Nonlinear Regression Options" with the settings (10014) and saved
// names (10013) dialogs' values.
struct NlPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  int m_HasSavedOptions = 0;
  std::string m_CoefName, m_CovName, m_PredictName, m_ResidName, m_StdErrName, m_TRatioName,
      m_SigmaName, m_ZMatrixName, m_GmmOutName;
  std::string m_AutCov;
  // 0 none, 1 hetcov, 2 identity, 3 tukey, 4 parzen, 5 trunc, 6 bartlett, 7 qs,
  // 8 the matrix m_GmmMatrix.
  int m_GmmKind = 0;
  std::string m_GmmMatrix;
  int m_Method = 0;  // 0 default, 1 bfgs, 2 dfp, 3 simulated annealing
  std::string m_Conv, m_Iter, m_PIter, m_StepSize;
  std::string m_SaIter, m_SaConv, m_SaLower, m_SaUpper, m_SaNeps, m_SaNs, m_SaNt, m_SaTrf,
      m_SaUpFac, m_SaLowFac;
  bool nodn = false, eval = false, drho = false, across = false, numcov = false, numeric = false,
       noconexog = false, opgcov = false, genrvar = false, autoregressive = false;
  std::string order;  // 1757, enabled while autoregressive
  // 0 "Default handling", 1 minfunc, 2 maxfunc, 3 logden, 4 solve.
  int estimation = 0;
  bool list = false, rstat = false, pcov = false, nopsigma = false;

  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  // In written order; the first row is the GMM weighting, which the finish
  // writes before the coefficients page's starting values.
  WordTable words();
};

// OK of the settings dialog: "Specified:" needs a matrix name.
Check nl_settings_ok(int gmm_kind, const std::string& matrix);

Check finish_nl_equations(const NlEquationsPage& pg, CommandParts& p);
Check finish_nl_coefficients(const NlCoefPage& pg, CommandParts& p);
// coef: the coefficients page when the run has one, else null.
Check finish_nl(const NlPage& pg, const NlCoefPage* coef, CommandParts& p);

}  // namespace vk::fe::wiz
