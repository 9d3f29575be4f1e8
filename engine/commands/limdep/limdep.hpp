// Limited dependent-variable and transformation models: the PROBIT, LOGIT
// and TOBIT commands, the censored-regression forecast that FCAST shares,
// and BOX.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/data_matrix.hpp"

namespace vk {

// Controller of PROBIT, LOGIT and TOBIT: options, list, sample and output
// variables, then the maximum-likelihood estimation of the model.
void PROBC();

// What the controller hands the Tobit estimator.
struct tobit_setup {
  est::data_matrix* dm = nullptr;  // regressors, constant, dependent (weight after)
  std::vector<int> rows;           // observation of each row
  int nf = 0;                      // list entries: regressors, constant, dependent
  bool weighted = false, normaliz = true, upper = false, negative = false, dump = false;
  bool incoef = false;
  int iter = 25, piter = 1;
  real conv = 0, limit = 0;
  std::int32_t kpred = 0, kindex = 0;  // PREDICT= and INDEX= slots
  std::int64_t mend = 0;               // last observation of the output series
  std::vector<real> b;                 // INCOEF values (a then h) when incoef
  bool readsv = false;                 // starting values typed after the command
  std::vector<real> typed;             // READSV values (b then h)
};

// TOBIT: censored regression by maximum likelihood in the normalised
// parameters (a = b/s, h = 1/s), the estimates, the published result and
// the observation table of TOBP.
void TOBIT(tobit_setup& s);

// TOBP: the Tobit index, probabilities and expected values of every row
// (x the K regressors of each row, y the dependent values, w the weights or
// empty), b the K normalised coefficients then h, the limit and the side
// of the censoring; lists them under list, fills the PREDICT and INDEX
// series (slots, 0 for none), prints the fit measures and returns the
// log-likelihood ($LLF set).
real TOBP(const std::vector<std::vector<real>>& x, const std::vector<real>& y,
          const std::vector<real>& w, const std::vector<int>& obs, const std::vector<real>& b,
          real limit, bool upper, bool negative, bool list, std::int32_t kpred,
          std::int32_t kindex);

// Controller of BOX: Box-Cox regression, with AR(1) errors, and Box-Tidwell.
void BOXC();

}  // namespace vk
