// Minimisers of the nonlinear estimators and the objective convention they
// share: the quasi-Newton optimiser with a strong-Wolfe line search (NLQN),
// the variable-metric driver with L D L' factors (NLFMIN), central
// difference derivatives (NLNUM) and the packed factor updates.
//
// An objective returns the value to be minimised at x and fills the
// gradient; it reports a point where the value does not exist (an illegal
// operation, 0/0, an overflowing EXP, a determinant that is not positive)
// by returning false. Every minimiser then treats the point as +infinity:
// it is never accepted, compared or reported as a minimum.
#pragma once

#include <functional>

#include "engine/core/real.hpp"

namespace vk::nl {

struct objective {
  // F at x and its gradient g (n reals). False: x has no value.
  std::function<bool(const real* x, real& f, real* g)> eval;
  // The final call at the converged point (optional): F and g again, and a
  // packed matrix of the objective's own (upper triangle by columns,
  // n(n+1)/2) in h when it returns true; h is then the covariance basis
  // the minimiser hands back unchanged.
  std::function<bool(const real* x, real& f, real* g, real* h)> final_call;
  // F, its gradient and a positive semi-definite approximation C of the
  // Hessian at x (the Gauss-Newton matrix of a least-squares criterion),
  // packed upper by columns (optional). With it NLFMIN checks that a stop
  // is a minimum, and from a stop that is none (steps below the tolerance
  // far from the minimum, no descent, no lower point) goes on with
  // Levenberg-Marquardt steps, whose damping keeps them safe where C is
  // nearly singular.
  std::function<bool(const real* x, real& f, real* g, real* c)> curvature;
  // F alone at x (NLFLCH, which differences it itself).
  std::function<bool(const real* x, real& f)> value;
};

// How a minimisation ended.
enum exit_code {
  refused = 0,       // the starting factor was not positive definite
  converged = 1,     // steps below the tolerance, or the predicted decrease
  not_downhill = 2,  // the direction does not descend
  iteration_limit = 3,
  no_decrease = 4,    // the line search found no lower point (a rise or invalid points)
  start_invalid = 5,  // the objective has no value at the start
  singular = 6        // a stationary point where the curvature is singular: no verified minimum
};

struct settings {
  real converge = VK_R(1e-5);  // tolerance (NLQN: predicted decrease; NLFMIN: scales eps)
  real stepsize = VK_R(1e-4);  // derivative step of NLNUM
  real estfn = 100;            // expected first reduction (NLFMIN)
  real previous_f = 0;         // function value before the run (estfn 0)
  int iter = 100;              // iteration limit
  int piter = 0;               // print interval (0: warnings only)
  bool print = true;           // the output switch
  bool dfp = false;            // NLQN: the DFP update
  bool numeric = false;        // NLQN: gradients by NLNUM after each line-search point
  bool auto_step = false;      // NLFLCH: difference steps from the precision, not stepsize
  bool start_h = false;        // NLQN: h holds the starting matrix B (packed), not the identity
  bool bound_first = false;    // NLQN: from the identity, bound the first trial step
  // NLQN with the objective's curvature: a stop is taken only when the
  // decrease predicted by that curvature (g'C^-1 g / 2) is below the
  // tolerance too, and its Newton step C^-1 g moves no coefficient by more
  // than the tolerance times max(|x|, 1); otherwise the search goes on
  // from C's factor.
  bool verify_decrease = false;
  bool show_f = false;           // display F itself (instruments, SOLVE, MINFUNC)
  bool function_label = false;   // label " FUNCTION VALUE=" instead of the log-likelihood
  real nobs = 1;                 // NLFMIN: the value per observation on the function line
  const char* method_word = "";  // NLQN header
  // NLQN: a line naming the criterion (GME), printed after the time line of
  // every statistics block; none when null.
  const char* criterion_line = nullptr;
  // Called with the iterate and the displayed value (OUT= units).
  std::function<void(const real* x, int n, real v)> write_iterate;
  // The time printed on the statistics lines (seconds).
  std::function<real()> elapsed;
};

struct outcome {
  int code = converged;
  real f = 0;  // F at the returned point
  int iterations = 0;
  int evaluations = 0;
  int updates = 0;            // accepted steps that changed the Hessian approximation
  bool h_inverse = false;     // H holds B^-1 (NLQN) or the objective's final matrix
  bool final_matrix = false;  // H is the objective's final-call matrix
};

// Packed upper factor U (reciprocal diagonal) of B: U := factor of B + z z'
// (Givens sweep; z destroyed) and of B - sigma v v' (v destroyed).
void PCHUPD(real* u, int n, real* z);
void PCHDWN(real* u, int n, real* v, real sigma);

// Central differences with the absolute step h: mode 1 gradient, 2
// gradient and Hessian (packed upper), 3 Hessian only. Returns the value at
// b (its final evaluation); valid is false when any evaluation had none.
real NLNUM(const objective& fcn, real* b, int n, real h, real* g, real* hess, int mode,
           bool& valid);

// Quasi-Newton optimiser. h: in, the starting matrix under start_h (the
// identity when it is not given or not positive definite); out, B^-1 when
// it could be formed (any exit), or the objective's final matrix on
// convergence. x: start in, last accepted point out; g its gradient.
outcome NLQN(const objective& fcn, int n, real* x, real* h, real* g, const settings& s);

// Variable-metric driver. h: out, the L D L' factors packed by columns of
// the lower triangle (column j: D(j), L(j+1, j) .. L(n, j)), or the
// objective's final matrix when final_matrix is set. eps: step tolerance of
// each coefficient.
outcome NLFMIN(const objective& fcn, int n, real* x, real* h, real* g, const real* eps,
               const settings& s);

// Finite-difference quasi-Newton minimiser of a value-only objective
// (fcn.value): forward differences, central ones once the forward ones stop
// giving progress, L D L' factors (packed as NLFMIN keeps them, in h)
// modified by BFGS or DFP at each step, a halving, interpolating and
// doubling line search. scale: the coefficients' scale factors; the
// difference step of coefficient i is stepsize * scale[i].
outcome NLFLCH(const objective& fcn, int n, real* x, real* h, real* g, const real* scale,
               const settings& s);

// L D L' + sigma z z' on factors packed as NLFMIN keeps them; a diagonal
// that would not stay positive takes dmin. work: 2n reals.
void ldl_rank_one(real* ld, int n, const real* z, real sigma, real& dmin, real* work);

// (L D L')^-1 as a packed upper matrix (n(n+1)/2) from NLFMIN's factors.
// False when a D(j) is not positive.
bool ldl_inverse(const real* ld, int n, real* inv);

}  // namespace vk::nl
