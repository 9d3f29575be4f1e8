// What the controller of ROBUST, NONPAR and FLS hands to its estimators:
// the shared option table and the loaded sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/session/options.hpp"

namespace vk::robust {

inline constexpr option_table<26, 5, 10, 17> options{
    {{"MAX",    "CONSTANT", "DUMP",     "LIST",     "RSTAT",   "DN",     "GASTWIRT",
      "TUKEY",  "FIVEQUAN", "LAE",      "FULL",     "PCOV",    "PCOR",   "LOGLOG",
      "LOGLIN", "LINLOG",   "UNCORREL", "SKIPZERO", "GNU",     "APPEND", "DENSITY",
      "PCOEF",  "LININVER", "LOGINVER", "WIDE",     "GRAPHICS"}},
    {{"BEG", "END", "MULTIT", "DIFF", "ITERATIO"}},
    {{"THETA", "THETABEG", "THETAEND", "THETAINC", "TRIMM", "TOLERANC", "CONVERGE", "DELTA",
      "SMOOTH", "BRHO"}},
    {{"PREDICT", "RESID", "COEFFIC", "COVARIAN", "STDERR", "TRATIO", "RWEIGHTS", "SMATRIX",
      "METHOD", "INCOVARI", "SIGMA", "OUTPUT", "DEVICE", "PORT", "COMMFILE", "HATDIAG", "FCSE"}}};
using shared_opt = est::shared_options<options>;

#define VK_SW(id, word) inline constexpr int id = options.switches.position(word)
VK_SW(s_max, "MAX");
VK_SW(s_constant, "CONSTANT");
VK_SW(s_dump, "DUMP");
VK_SW(s_list, "LIST");
VK_SW(s_rstat, "RSTAT");
VK_SW(s_dn, "DN");
VK_SW(s_gastwirt, "GASTWIRT");
VK_SW(s_tukey, "TUKEY");
VK_SW(s_fivequan, "FIVEQUAN");
VK_SW(s_lae, "LAE");
VK_SW(s_full, "FULL");
VK_SW(s_pcov, "PCOV");
VK_SW(s_pcor, "PCOR");
VK_SW(s_loglog, "LOGLOG");
VK_SW(s_loglin, "LOGLIN");
VK_SW(s_linlog, "LINLOG");
VK_SW(s_uncorrel, "UNCORREL");
VK_SW(s_skipzero, "SKIPZERO");
VK_SW(s_gnu, "GNU");
VK_SW(s_append, "APPEND");
VK_SW(s_density, "DENSITY");
VK_SW(s_pcoef, "PCOEF");
VK_SW(s_lininver, "LININVER");
VK_SW(s_loginver, "LOGINVER");
VK_SW(s_wide, "WIDE");
VK_SW(s_graphics, "GRAPHICS");
#undef VK_SW
inline constexpr int i_multit = options.integers.position("MULTIT");
inline constexpr int i_diff = options.integers.position("DIFF");
inline constexpr int i_iteratio = options.integers.position("ITERATIO");
inline constexpr int r_theta = options.reals.position("THETA");
inline constexpr int r_thetabeg = options.reals.position("THETABEG");
inline constexpr int r_thetaend = options.reals.position("THETAEND");
inline constexpr int r_thetainc = options.reals.position("THETAINC");
inline constexpr int r_trimm = options.reals.position("TRIMM");
inline constexpr int r_toleranc = options.reals.position("TOLERANC");
inline constexpr int r_converge = options.reals.position("CONVERGE");
inline constexpr int r_delta = options.reals.position("DELTA");
inline constexpr int r_smooth = options.reals.position("SMOOTH");
inline constexpr int r_brho = options.reals.position("BRHO");
inline constexpr int n_coeffic = options.names.position("COEFFIC");
inline constexpr int n_covarian = options.names.position("COVARIAN");
inline constexpr int n_rweights = options.names.position("RWEIGHTS");
inline constexpr int n_smatrix = options.names.position("SMATRIX");
inline constexpr int n_method = options.names.position("METHOD");
inline constexpr int n_incovari = options.names.position("INCOVARI");
inline constexpr int n_sigma = options.names.position("SIGMA");
inline constexpr int n_output = options.names.position("OUTPUT");
inline constexpr int n_device = options.names.position("DEVICE");
inline constexpr int n_port = options.names.position("PORT");
inline constexpr int n_commfile = options.names.position("COMMFILE");
inline constexpr int n_hatdiag = options.names.position("HATDIAG");
inline constexpr int n_fcse = options.names.position("FCSE");

// The loaded sample: N rows of the list's columns (regressors 1..K, the
// dependent variable at K + 1), column-major with leading dimension N, and
// the observation number of each row.
struct sample {
  int cmd = 0;
  std::int64_t N = 0;
  int K = 0;
  int nf = 0;
  std::vector<real> X;
  std::vector<int> obs;
  std::vector<est::list_ref> cols;
  real* col(int j) { return X.data() + static_cast<std::int64_t>(j - 1) * N; }
  const real* col(int j) const { return X.data() + static_cast<std::int64_t>(j - 1) * N; }
  real& at(std::int64_t i, int j) { return X[static_cast<std::size_t>((j - 1) * N + (i - 1))]; }
  real at(std::int64_t i, int j) const {
    return X[static_cast<std::size_t>((j - 1) * N + (i - 1))];
  }
};

// Output variables the controller created (0 for those not named).
struct outputs {
  std::int32_t pred = 0, res = 0, coef = 0, cov = 0, stderr_ = 0, tratio = 0;
  std::int32_t rweights = 0, smatrix = 0, hatdiag = 0, fcse = 0;
};

// The estimators.
void ROBUST(sample& s, const outputs& o);
void ROBFLS(sample& s, const outputs& o, real delta);
void LOWESS(sample& s, const outputs& o, const std::string& method, real smooth,
            const std::vector<real>& incovar);

// A gnuplot graph of the command: the OUTPUT=, DEVICE=, PORT= and
// COMMFILE= settings, one data file written first, then one command file
// per plot.
class gnuplot_graphs {
 public:
  gnuplot_graphs();
  // Opens a command file (the first also opens the data file).
  void open();
  void data(const std::string& line);
  // Closes the data file; its name as the plot commands quote it.
  std::string end_data();
  void line(const std::string& text);
  // "pause -1" when plots wait, then the command file is finished and drawn
  // (with its caption on the page of recent plots).
  void finish(const std::string& caption = {});

 private:
  std::string output_, device_, port_, commfile_, data_ = "DATA.GNU";
  std::int32_t status_ = -1;
  bool append_ = false, data_open_ = false;
};

// The result the estimator leaves: the residual vector and fitted values at
// the sample's observations (the missing-value code at skipped ones).
void store_fit(const sample& s, const outputs& o, const std::vector<real>& fitted,
               const std::vector<real>& resid);

}  // namespace vk::robust
