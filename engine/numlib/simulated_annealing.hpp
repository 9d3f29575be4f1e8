// Bounded global optimisation by simulated annealing (Corana et al., in the
// form of Goffe, Ferrier and Rogers) on a private Marsaglia-Zaman generator.
#pragma once

#include <functional>
#include <string_view>

#include "engine/core/real.hpp"

namespace vk {

struct sa_switches {
  bool dump = false;  // the estimation command's DUMP option
  bool print = true;  // the output record's print switch
};

// The objective of the trial point (n reals). The caller binds its context.
using sa_objective = std::function<real(const real* x)>;

// Seeds the annealing generator. Returns false (after printing the range
// lines) when a seed is outside 0..31328 or 0..30081.
bool SASEED(int iseed1, int iseed2);

// One uniform deviate of the annealing generator.
real sa_uniform();

// Prints a vector under a title, ten values to a line.
void SAPRTS(const real* v, int n, std::string_view title);

// ier: 0 success, 1 too many evaluations, 2 start outside the bounds,
// 3 temperature not positive, 4 seeds out of range.
void SANNEA(int n, real* x, bool sign, real rt, real eps, int ns, int nt, int neps, int maxevl,
            real* lb, real* ub, const real* c, int iprint, int iseed1, int iseed2, real& t,
            real* vm, real* xopt, real& fopt, int& nacc, int& nfcnev, int& nobds, int& ier,
            real* fstar, real* xp, int* nacp, const sa_objective& fcn, const sa_switches& sw = {});

}  // namespace vk
