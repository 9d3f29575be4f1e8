// Linear hypotheses on the coefficients of the last estimation: the joint
// test and the restricted estimates (TESTH), and the restriction lines that
// feed them (TEST).
#pragma once

#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Q restrictions on K coefficients: row i (gradient of restriction i at b)
// is rows[(i-1)K .. iK-1], its value (left minus right at b) c[i-1].
struct restriction_set {
  int k = 0;
  std::vector<real> rows;
  std::vector<real> c;
  int q() const { return static_cast<int>(c.size()); }
};

// Modes of TESTH, the values of the mode word (ADDCOM.KTTOP): 1 test (any
// value outside 2..5 alike), 2 and 3 impose with the values c as given, 4
// impose with c recomputed as constant + R b, 5 restricted covariance only
// from A and B as a mode-4 call left them.
enum testh_mode : int {
  testh_test = 1,
  testh_impose = 2,
  testh_impose_estimator = 3,
  testh_iterate = 4,
  testh_covariance = 5,
  testh_group_f = 6
};

// TESTH on caller storage (the test area of an estimation). a: leading
// dimension ld >= K, 2Q columns; columns 1..Q hold the gradient rows and
// are left as they are, columns Q+1..2Q receive V r_i. bm: Q(Q+1)/2 reals,
// receives R V R' and then its inverse. c: c[0..Q-1] the restriction values
// (negated in modes 2 to 4), c[Q..2Q-1] the multipliers, and in mode 4 the
// constants at c[2K..2K+Q-1]. v: packed K x K covariance; b: K coefficients.
// Sets NR (Q when imposing, 0 when testing); with restricted_cov in modes 2
// to 4, and always in mode 5, also updates v and sets the mode word to 1.
// False when R V R' could not be inverted or a single test has no variance.
// Mode 6 (silent F statistic of the Q values c against their covariance
// matrix, given packed in bm; a, v and b are not used): bm[0] receives
// c' bm^-1 c / Q, or -99999 when bm cannot be inverted; nothing is printed.
bool TESTH(int mode, int K, int Q, real* a, int ld, real* bm, real* v, real* c, real* b,
           bool restricted_cov);

// Test mode: prints the t (one restriction), F, Wald and Chebychev lines and
// sets the result variables. Impose mode: b := b + V R'(R V R')^-1 (-c);
// with restricted_cov also V := V - V R'(R V R')^-1 R V. v is packed
// (upper triangle by columns). Returns false when R V R' could not be
// inverted (the warning is printed; in impose mode the error flag is set).
bool TESTH(int mode, const restriction_set& rs, std::vector<real>& v, std::vector<real>& b,
           bool restricted_cov);

// Reads restriction lines for the coefficients b of the equation list refs
// (list references: the K coefficients' entries first, then any further
// entries such as the dependent variable): the text after the command word
// of the current line when single is true, else the following RESTRICT/TEST
// lines up to END, with LAMBDA lines (after BOX) and LAGS lines (after
// DLAGS) setting the per-variable values of refs' entries at KPOW. Fills
// rs (cleared first unless append); false on failure (message printed,
// error flag set). names: the coefficients' own names, when they have them.
bool read_restrictions(const std::vector<std::int32_t>& refs, const std::vector<real>& b,
                       bool single, restriction_set& rs, bool append = false,
                       const std::vector<std::string>* names = nullptr);

// Restrictions of an OLSQ command (its list in VLIST): those of its
// polynomial distributed lags and, when read_lines, the RESTRICT lines up to
// END; imposed on b and the packed covariance v (restricted covariance
// too); sets NR. False after a failure (error flag set).
bool impose_restrictions(std::vector<real>& b, std::vector<real>& v, bool read_lines);

// The restrictions of an estimation that imposes them at each of its
// estimates: those of the polynomial lags of VLIST(1..K) and, when
// read_lines, the RESTRICT lines up to END, kept with their values at b = 0.
// False after a failure (error flag set).
bool collect_restrictions(int K, bool read_lines, restriction_set& rs);
// Imposes rs (as collect_restrictions left it) on b and its packed
// covariance v (restricted covariance too); sets NR.
bool impose_at(const restriction_set& rs, std::vector<real>& b, std::vector<real>& v);

// The restrictions of the polynomial distributed lags of the list (lag
// words with a degree): the (d+1)-th differences of each group's lag
// coefficients vanish, with the end-point constraints of its type. Appends
// them to rs; false (error 15013) when they outnumber the coefficients.
bool pdl_restrictions(const std::vector<std::int32_t>& refs, const std::vector<std::int32_t>& lags,
                      const std::vector<real>& b, restriction_set& rs);

// The TEST command after an estimation.
void TEST_command();

}  // namespace vk
