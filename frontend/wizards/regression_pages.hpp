// The option pages of four single-equation procedures: generalized least
// squares (214), autocorrelation models (1536), Bayesian inequality
// constrained estimation (1574) and probit / logit / tobit (1531). Each page
// model is what the page widget binds to: its check boxes and edits as
// fields, the values of its small dialogs (saved names, settings, weighting)
// as fields the dialogs copy in and out, start() to restore from saved
// defaults or an edited command, and a finish section that checks the page
// and writes its option words into the record. No widgets.
#pragma once

#include <string>
#include <vector>

#include "frontend/wizards/option_words.hpp"
#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

// The six names of the saved-variables dialog (215).
struct SavedNames {
  std::string coef, cov, resid, predict, tratio, stderr_name;
};

// 214 "Generalized Least Squares Options".
struct GlsPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::vector<std::string> matrices;  // list 1352, from the launcher's matrix list
  std::string matrix;                 // the selected entry; empty: none
  bool noconstant = false, noanova = false, list = false, rstat = false, dlag = false, dn = false,
       nogf = false, hetcov = false, pcor = false, pcov = false;
  std::string model_form = "Linear / Linear";  // 1331
  int matrix_kind = 0;                         // 0 "Omega matrix", 1 "Omega Inverse", 2 "P matrix"
  bool blup = false, fullmat = false, dump = false, ut = false, nomulsigsq = false;
  SavedNames names;

  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};
// Checking 1337 also checks 1341; checking 1333 shows kLaggedDependentNote.
extern const char* const kLaggedDependentNote;
Check finish_gls(const GlsPage& pg, CommandParts& p);

// 1536 "Autocorrelation Models" and its settings dialog (1538).
struct AutoPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  SavedNames names;
  std::string m_Conv = "0.001", m_Gap, m_Iter = "19", m_NMiss, m_NumArma, m_Order, m_Rho, m_SRho;
  bool noconstant = false, noanova = false, list = false, rstat = false, dlag = false, dn = false,
       pcor = false, pcov = false, gf = false, nopiter = false, miss = false, ml = false,
       max = false, dump = false, drop = false, pagan = false, gs = false;
  std::string model_form = "Linear / Linear";  // 1603

  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  // A click on "Use ML estimation (AR models)": checking it checks dn too.
  void click_ml(bool checked);
  WordTable words();  // in written order
};
Check finish_auto(const AutoPage& pg, CommandParts& p);

// 1574 "Bayesian Inequality Constrained Estimation".
struct BayesPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::string nsamp, df, outunit;  // 1746, 1745, 1747
  bool noantithet = false, psigma = false, normal = false;

  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};
Check finish_bayes(const BayesPage& pg, CommandParts& p);

// 1531: one page for logit (m_Kind 1), probit (2) and tobit (3).
struct ProbitPage {
  int m_Kind = 2;
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  bool noconstant = false, list = false, rstat = false, pcor = false, pcov = false, log = false,
       max = false, dump = false, upper = false, negative = false;
  std::string conv, iter, piter, limit;  // 1562, 1564, 1567, 1576
  // Result names (dialog 1534); imr only for probit.
  std::string m_CoefName, m_CovName, m_PredictName, m_TRatioName, m_StdErrName, m_IndexName,
      m_ImrName;
  // Weighting (dialog 217 with "untransformed" and "replication" kept off).
  int m_Weighted = 0;
  std::string m_WeightVar;
  int m_NoNorm = 0;
  std::vector<std::string> weight_list;  // the dialog's variables (launcher)

  std::string title() const;                          // "Logit Regression" ...
  bool tobit_enabled() const { return m_Kind == 3; }  // 1590 ... 1572; 1545, 1557 off
  bool imr_offered() const { return m_Kind == 2; }
  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  WordTable words();  // in written order
};
Check finish_probit(const ProbitPage& pg, CommandParts& p);

}  // namespace vk::fe::wiz
