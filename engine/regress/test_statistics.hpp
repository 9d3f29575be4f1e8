// Linear hypotheses on the coefficients of the last estimation: the joint
// test and the restricted estimates (TESTH), and the restriction lines that
// feed them (TEST).
#pragma once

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

// Modes of TESTH.
enum testh_mode : int { testh_test = 1, testh_impose = 2 };

// Test mode: prints the t (one restriction), F, Wald and Chebychev lines and
// sets the result variables. Impose mode: b := b + V R'(R V R')^-1 (-c);
// with restricted_cov also V := V - V R'(R V R')^-1 R V. v is packed
// (upper triangle by columns). Returns false when R V R' could not be
// inverted (the warning is printed; in impose mode the error flag is set).
bool TESTH(int mode, const restriction_set& rs, std::vector<real>& v, std::vector<real>& b,
           bool restricted_cov);

// Reads restriction lines for the coefficients b of the equation list refs
// (K entries, list references): the text after the command word of the
// current line when single is true, else the following RESTRICT/TEST lines
// up to END. Fills rs; false on failure (message printed, error flag set).
bool read_restrictions(const std::vector<std::int32_t>& refs, const std::vector<real>& b,
                       bool single, restriction_set& rs);

// Restrictions of an OLSQ command (its list in VLIST): those of its
// polynomial distributed lags and, when read_lines, the RESTRICT lines up to
// END; imposed on b and the packed covariance v (restricted covariance
// too); sets NR. False after a failure (error flag set).
bool impose_restrictions(std::vector<real>& b, std::vector<real>& v, bool read_lines);

// The restrictions of the polynomial distributed lags of the list (lag
// words with a degree): the (d+1)-th differences of each group's lag
// coefficients vanish, with the end-point constraints of its type. Appends
// them to rs; false (error 15013) when they outnumber the coefficients.
bool pdl_restrictions(const std::vector<std::int32_t>& refs, const std::vector<std::int32_t>& lags,
                      const std::vector<real>& b, restriction_set& rs);

// The TEST command after an estimation.
void TEST_command();

}  // namespace vk
