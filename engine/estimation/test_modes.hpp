// Restrictions of the estimation controllers that keep them in the work
// array across their iterations: read once before estimating (modes 3 and
// 8), imposed at each iteration (mode 4) and, after the iterations, turned
// into the restricted covariance (mode 5).
#pragma once

#include <cstdint>

#include "engine/core/real.hpp"
#include "engine/core/records.hpp"

namespace vk {

// The mode word of TEST and TESTH.
inline std::int64_t& KENT() { return ADDCOM.KTTOP; }

enum test_mode : int {
  kent_test = 1,         // the TEST command
  kent_impose = 2,       // OLSQ, GLS with RESTRICT
  kent_read = 3,         // an estimation controller with RESTRICT
  kent_iterate = 4,      // impose the stored restrictions at the current b
  kent_covariance = 5,   // restricted covariance after the iterations
  kent_lags_impose = 7,  // OLSQ, GLS: distributed-lag restrictions only
  kent_lags_read = 8     // a controller: distributed-lag restrictions only
};

// Positions (1-based work-array words) of a test area with base p for K
// coefficients and Q restrictions.
struct test_area {
  std::int64_t p = 0;
  int k = 0, q = 0;
  std::int64_t values() const { return p + 1; }  // c(1..Q), left minus right at b
  std::int64_t multipliers() const { return p + q + 1; }
  std::int64_t constants() const { return p + 2 * std::int64_t{k} + 1; }  // values at b = 0
  std::int64_t row(int i) const {  // gradient row i, K reals; rows 1..Q start matrix A
    return p + 3 * std::int64_t{k} + 1 + std::int64_t{i - 1} * k;
  }
  std::int64_t matrix_b() const { return row(2 * q + 1); }  // after A's 2Q columns
  std::int64_t end() const {                                // first word after the area
    return matrix_b() + std::int64_t{q} * (q + 1) / 2;
  }
};

// The test area in use: base KKTEST, K = NPARM, Q = NQ.
test_area current_test_area();

// TEST for an estimation controller, by the mode word (KENT()):
//  3: zeroes b, generates the distributed-lag restrictions when the
//     distributed-lag flag is on (OLSQ, AUTO, POOL, GLS, BOX), reads RESTRICT,
//     TEST, LAMBDA (BOX) and LAGS (DLAGS) lines to END and keeps each
//     restriction's gradient row and constant in a test area at NEED;
//  8: as 3 with the distributed-lag restrictions only (no lines read); the
//     mode word becomes 3;
//  4: imposes the stored restrictions on b with values constant + R b;
//  5: the restricted covariance from what the last mode-4 call left.
// Before the call the controller sets KTEST (nonzero), NPARM (K), KCOEF (b in
// the work array), NEED, KPOW (BOX, DLAGS: one real per list entry), LKOD,
// the list VLIST/VLAG with NF entries (the coefficients' K first), the
// restricted-covariance and distributed-lag words of OLSCOM and XLSCOM.DF. v
// is the packed covariance of b (used by modes 4 and 5 only). Afterwards:
// NQ, KKTEST and the test area (modes 3, 8), NEED past the whole area with
// room for A and B, NR and the restricted b and v (modes 4, 5). The list
// and NF are left as they were; the command number is TEST's (15) after a
// block was read and after modes 4 and 5. A failure prints its line and sets
// $ERR and the error flag.
void TEST_estimation(real* v);

}  // namespace vk
