// TEST for the estimation controllers that impose their restrictions at
// every iteration: the restrictions are read once into a test area of the
// work array (gradient rows and constants), and each later call imposes
// them at the current coefficients or forms the restricted covariance.
#include "engine/estimation/test_modes.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk {
namespace {

// Estimations whose polynomial distributed lags are imposed as
// restrictions: OLSQ, AUTO, POOL, GLS and BOX.
bool lags_restricted(int lkod) {
  return lkod == 6 || lkod == 26 || lkod == 29 || lkod == 30 || lkod == 43;
}

void fail(const std::string& line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  set_err(err);
}

// NEED := the first word after the area; the memory message when the work
// array cannot hold it.
bool claim(const test_area& t) {
  ADDCOM.NEED = t.end();
  if (t.end() <= ADDCOM.MAXADD) return true;
  NOCORE();
  return false;
}

// Modes 3 and 8: the restrictions (distributed-lag ones first, then the
// lines of the block in mode 3) at b = 0, stored in a test area at NEED.
void read_mode(int mode) {
  const int K = GENCOM.NPARM;
  const std::int64_t P = ADDCOM.NEED;
  ADDCOM.KKTEST = P;
  GENCOM.NQ = 0;
  const std::vector<real> b(static_cast<std::size_t>(K), 0);
  const int n = std::max<int>(SCNCOM.NF, K);
  std::vector<std::int32_t> refs(static_cast<std::size_t>(n)), lags(refs);
  for (int j = 1; j <= n; ++j) {
    refs[static_cast<std::size_t>(j - 1)] = VLIST(j);
    lags[static_cast<std::size_t>(j - 1)] = VLAG(j);
  }
  // The lines read must not disturb the controller's list.
  const auto saved_list = WS.vlist;
  const std::int32_t nf = SCNCOM.NF;
  restriction_set rs;
  rs.k = K;
  bool ok = true;
  if (INPCOM.IKOD != cmd_test && lags_restricted(INPCOM.LKOD) && oc(oc_dlflag))
    ok = pdl_restrictions(refs, lags, b, rs);
  if (ok && mode == kent_read) ok = read_restrictions(refs, b, false, rs, true);
  WS.vlist = saved_list;
  SCNCOM.NF = nf;
  if (!ok || on(OCOM.ODONT)) return;
  if (mode == kent_lags_read) KENT() = kent_read;
  const int Q = rs.q();
  const test_area t{P, K, Q};
  if (!claim(t)) return;
  GENCOM.NQ = Q;
  for (std::int64_t w = P + 1; w < t.end(); ++w) WK(w) = 0;
  for (int i = 1; i <= Q; ++i) {
    const real c = rs.c[static_cast<std::size_t>(i - 1)];
    WK(t.values() + i - 1) = c;
    WK(t.constants() + i - 1) = c;
    for (int k = 1; k <= K; ++k)
      WK(t.row(i) + k - 1) = rs.rows[static_cast<std::size_t>(i - 1) * K + k - 1];
  }
}

// Modes 4 and 5 (and any mode above 8): TESTH on the stored area.
void stored_mode(real* v) {
  const int K = GENCOM.NPARM, Q = GENCOM.NQ;
  const test_area t = current_test_area();
  INPCOM.IKOD = cmd_test;
  if (!claim(t)) return;
  if (on(OSCOM.OSCAN) || Q < 1) return;
  TESTH(static_cast<int>(KENT()), K, Q, &WK(t.row(1)), K, &WK(t.matrix_b()), v, &WK(t.values()),
        &WK(ADDCOM.KCOEF), oc(oc_rcov));
  OCOM.OGENR = F_;
}

}  // namespace

test_area current_test_area() { return test_area{ADDCOM.KKTEST, GENCOM.NPARM, GENCOM.NQ}; }

void TEST_estimation(real* v) {
  trace_if("TEST");
  const auto mode = KENT();
  const int K = GENCOM.NPARM;
  const bool has_b = K >= 1 && ADDCOM.KCOEF >= 1 && ADDCOM.KCOEF + K - 1 <= ADDCOM.MAXADD;
  if (INPCOM.LKOD == cmd_stats || !has_b) {
    fail(" ...ERROR..THIS COMMAND MUST FOLLOW AN ESTIMATION COMMAND", 15014);
    return;
  }
  // The restriction values then come out as the restrictions' constants.
  if (mode == kent_read || mode == kent_lags_read)
    for (int k = 0; k < K; ++k) WK(ADDCOM.KCOEF + k) = 0;
  if (ADDCOM.KTEST == 0) {
    fail(" ...ERROR..THIS COMMAND MUST FOLLOW AN ESTIMATION COMMAND", 15014);
    return;
  }
  if (mode == kent_read || mode == kent_lags_read) {
    read_mode(static_cast<int>(mode));
  } else if (mode == kent_iterate || mode == kent_covariance || mode > kent_lags_read) {
    if (v == nullptr || ADDCOM.KKTEST < 0 || GENCOM.NQ > K) {
      fail(" ...ERROR..ABOVE COMMAND IS INVALID FOR THIS PROBLEM", 15017);
      return;
    }
    stored_mode(v);
  } else {
    // The TEST command and OLSQ read and impose their restrictions themselves.
    fail(" ...ERROR..ABOVE COMMAND IS INVALID FOR THIS PROBLEM", 15017);
  }
}

}  // namespace vk
