// TESTH: joint tests of restrictions on the coefficients and restricted
// estimates, from the gradient rows and values of the restrictions.
#include "engine/estimation/test_statistics.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/packed_index.hpp"

#if defined(VK_HAVE_CBLAS) && VK_QUAD == 0
#include <cblas.h>
#endif

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk {
namespace {

// Positions handed to set_result. The single-restriction and joint branches of TESTH share most of
// them; the joint branch writes 0 to res_t and res_stes, having no single t ratio or standard
// error.
constexpr int res_t = 1, res_f = 2, res_chi = 3, res_df1 = 4, res_df2 = 5, res_stes = 6,
              res_val = 27, res_val1 = 29, res_val2 = 30, res_ct11 = 57, res_ct12 = 58,
              res_ct22 = 59, res_pval = 60;

// Statistics go through this switch, whereas the warnings in TESTH call print_line directly and so
// do not depend on OPUT.
void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// Wald and Chebychev lines.
void wald_lines(real w, int q) {
  real cdf = 0;
  const real pw = PCHI(w, q, cdf);
  out(" WALD CHI-SQUARE STATISTIC =" + ed::G(w, 16, 8) + " WITH " + ed::I(q, 4) + " D.F." +
      "  P-VALUE=" + ed::F(pw, 8, 5));
  // The bound is q / w capped at 1: w = 10 with q = 2 gives 0.2. A w of zero or less takes 1
  // without dividing.
  const real bound = w > 0 ? std::min(VK_R(1.0), q / w) : VK_R(1.0);
  out(" UPPER BOUND ON P-VALUE BY CHEBYCHEV INEQUALITY =" + ed::F(bound, 8, 5));
}

}  // namespace

// Works in the caller's arrays: a has 2Q columns, gradient rows first and V R' after them; bm
// receives R V R' and then its inverse; c holds the values followed by the multipliers. Testing
// modes stop after the statistics, imposing modes go on to change b, and the covariance step
// changes v. False means that the variance was not positive, an inversion failed, or a group F had
// no restrictions.
bool TESTH(int mode, int K, int Q, real* a, int ld, real* bm, real* v, real* c, real* b,
           bool restricted_cov) {
  trace_if("TESTH");
  const std::size_t LD = static_cast<std::size_t>(ld);
  // Column i (1..2Q) of a, row k (1..K).
  auto A = [&](int i, int k) -> real& { return a[static_cast<std::size_t>(i - 1) * LD + k - 1]; };
  auto B = [&](int i, int j) -> real& { return bm[packed_at(i, j)]; };
  if (mode == testh_group_f) {  // B is given: no products, no output
    if (Q < 1) return false;
    int fault = 0;
    // The caller's matrix in bm is inverted in place, and its first element then carries the
    // answer back: the F value, or -99999 on failure. The quadratic form must therefore be
    // finished before bm[0] is overwritten.
    if (PCHINV(bm, Q, fault) != 0) {
      bm[0] = VK_R(-99999.0);
      return false;
    }
    real w = 0;
    for (int i = 1; i <= Q; ++i)
      for (int j = 1; j <= Q; ++j) w += c[i - 1] * B(i, j) * c[j - 1];
    bm[0] = w / Q;
    return true;
  }
  const bool imposing = mode >= testh_impose && mode <= testh_iterate;
  const bool testing = mode < testh_impose || mode > testh_covariance;
  const bool dn = oc(oc_dn);
  const real df = static_cast<real>(static_cast<long long>(XLSCOM.DF));
  // Covariance mode skips all of this and relies on the V R' columns in a and the inverse in bm
  // left by an earlier imposing call with the same arrays.
  if (mode != testh_covariance) {
    if (testing) {
      GENCOM.NR = 0;
      if (Q <= 1) {
        real s = 0;
        for (int k = 1; k <= K; ++k)
          for (int l = 1; l <= K; ++l) s += A(1, k) * v[packed_at(k, l)] * A(1, l);
        // Written as a negation so that a NaN variance is rejected along with zero and negative
        // ones.
        if (!(s > 0)) {
          print_line(" ...WARNING..TEST COULD NOT BE DONE");
          set_err(15015);
          return false;
        }
        // With one restriction the statistics collapse into one another: c[0] = 3 and s = 2.25
        // give se = 1.5, t = 2, and both F and chi-square equal to 4.
        const real se = sqrt(s), t = c[0] / se;
        set_result(res_stes, se);
        set_result(res_val, c[0]);
        set_result(res_t, t);
        set_result(res_f, t * t);
        set_result(res_chi, t * t);
        set_result(res_df1, 1);
        set_result(res_df2, df);
        // With output off, this return comes before the p-value is computed, so res_pval is not
        // set here; the joint branch below sets it regardless of output.
        if (!on(OCOM.OPUT)) return true;
        out(" TEST VALUE =" + ed::G(c[0], 13, 5) + " STD. ERROR OF TEST VALUE" + ed::G(se, 13, 5));
        if (!dn) {
          const real p = FPROB(t * t, 1, df);
          set_result(res_pval, p);
          out(" T STATISTIC =" + ed::G(t, 16, 8) + " WITH " + ed::I(static_cast<long long>(df), 4) +
              " D.F." + "    P-VALUE=" + ed::F(p, 8, 5));
          out(" F STATISTIC =" + ed::G(t * t, 16, 8) + " WITH " + ed::I(1, 4) + " AND " +
              ed::I(static_cast<long long>(df), 4) + " D.F." + "  P-VALUE=" + ed::F(p, 8, 5));
        } else {
          // Two-sided p-value from the upper tail u: t = 1.96 gives u = 0.025 and t = -1.96 gives
          // u = 0.975, and both lead to about 0.05.
          const real u = 1 - CDFNOR(t);
          const real p = u < VK_R(0.5) ? 2 * u : 2 * (1 - u);
          out(" ASYMPTOTIC NORMAL STATISTIC =" + ed::G(t, 16, 8) + "  P-VALUE=" + ed::F(p, 8, 5));
        }
        wald_lines(t * t, 1);
        return true;
      }
    } else {
      GENCOM.NR = Q;
      if (Q < 1) return true;
      if (mode == testh_iterate)  // values at the current b: constant + R b
        for (int i = 1; i <= Q; ++i) {
          // The constants sit 2K reals after the values, as test_area lays them out. Values and
          // multipliers take 2Q reals in front of them, so Q must not exceed K or the multipliers
          // would overwrite constants needed at the next iteration.
          real s = c[2 * K + i - 1];
          for (int k = 1; k <= K; ++k) s += A(i, k) * b[k - 1];
          c[i - 1] = s;
        }
      // The sign is turned so that adding V R' m cancels the violation. With b = 5, the
      // restriction b = 3 and v = 4, c goes from 2 to -2, m = -2 / 4 = -0.5, and b becomes 5 + 4 *
      // (-0.5) = 3.
      for (int i = 0; i < Q; ++i) c[i] = -c[i];
    }
    // Columns Q+1..2Q of a: V R'; bm: R V R' packed.
    for (int i = 1; i <= Q; ++i)
      for (int k = 1; k <= K; ++k) {
        real s = 0;
        for (int l = 1; l <= K; ++l) s += v[packed_at(k, l)] * A(i, l);
        A(Q + i, k) = s;
      }
    for (int j = 1; j <= Q; ++j)
      for (int i = 1; i <= j; ++i) {
        real s = 0;
        for (int k = 1; k <= K; ++k) s += A(j, k) * A(Q + i, k);
        B(i, j) = s;
      }
    if (on(OSCOM.ODMMP)) {
      const std::vector<real> rvr(bm, bm + static_cast<std::size_t>(Q) * (Q + 1) / 2);
      est::MDUMP(rvr, Q, est::mdump_plain, {}, " TEST COVAR MATRIX      ");
    }
    // These elements must be saved before PCHINV replaces bm with its inverse.
    if (Q == 2) {
      set_result(res_val1, c[0]);
      set_result(res_val2, c[1]);
      set_result(res_ct11, B(1, 1));
      set_result(res_ct12, B(1, 2));
      set_result(res_ct22, B(2, 2));
    }
    int fault = 0;
    if (PCHINV(bm, Q, fault) != 0) {
      INVERR(fault);
      // A failed imposition also raises ODONT, while a failed test only warns and sets its error
      // code.
      if (imposing) {
        print_line(" ...WARNING..RESTRICTIONS COULD NOT BE DONE");
        set_err(15016);
        OCOM.ODONT = T_;
      } else {
        print_line(" ...WARNING..TEST COULD NOT BE DONE");
        set_err(15015);
      }
      return false;
    }
    // Multipliers m = (R V R')^-1 c and the Wald form c' m.
    real w = 0;
    for (int i = 1; i <= Q; ++i) {
      real s = 0;
      for (int j = 1; j <= Q; ++j) s += B(i, j) * c[j - 1];
      // The multipliers go behind the Q values because the update of b below reads them from
      // there.
      c[Q + i - 1] = s;
      w += c[i - 1] * s;
    }
    if (testing) {
      const real f = w / Q;
      set_result(res_t, 0);
      set_result(res_stes, 0);
      set_result(res_f, f);
      set_result(res_chi, w);
      set_result(res_df1, Q);
      set_result(res_df2, df);
      if (!dn) {
        const real p = FPROB(f, Q, df);
        set_result(res_pval, p);
        out(" F STATISTIC =" + ed::G(f, 16, 8) + " WITH " + ed::I(Q, 4) + " AND " +
            ed::I(static_cast<long long>(df), 4) + " D.F." + "  P-VALUE=" + ed::F(p, 8, 5));
      }
      wald_lines(w, Q);
      return true;
    }
    // b := b + (V R') m: for many coefficients through the general matrix
    // product in the binary64 build, with plain loops otherwise.
#if defined(VK_HAVE_CBLAS) && VK_QUAD == 0
    if (K > 200) {
      // The factor 1.0 before b makes the product add to the coefficients instead of replacing
      // them.
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, K, 1, Q, 1.0, &A(Q + 1, 1), ld, c + Q,
                  Q, 1.0, b, K);
    } else
#endif
    {
      for (int k = 1; k <= K; ++k)
        for (int i = 1; i <= Q; ++i) b[k - 1] += A(Q + i, k) * c[Q + i - 1];
    }
    if (!restricted_cov) return true;
  }
  // Restricted covariance V := V - V R' (R V R')^-1 R V from columns
  // Q+1..2Q of a and the inverse in bm. Row l of V R' (R V R')^-1 is formed
  // one at a time, so the gradient rows in columns 1..Q stay for later calls.
  ADDCOM.KTTOP = 1;
  std::vector<real> g(static_cast<std::size_t>(std::max(Q, 1)), 0);
  for (int l = 1; l <= K; ++l) {
    for (int i = 1; i <= Q; ++i) {
      real s = 0;
      for (int j = 1; j <= Q; ++j) s += A(Q + j, l) * B(j, i);
      g[static_cast<std::size_t>(i - 1)] = s;
    }
    // v can be changed in place because the correction reads only a and bm. Continuing the example
    // with v = 4, V R' = 4 and inverse 0.25, g is 1 and v becomes 4 - 1 * 4 = 0: a fully fixed
    // coefficient has no variance left.
    for (int k = 1; k <= l; ++k) {
      real s = 0;
      for (int i = 1; i <= Q; ++i) s += g[static_cast<std::size_t>(i - 1)] * A(Q + i, k);
      v[packed_at(k, l)] -= s;
    }
  }
  return true;
}

// Runs TESTH on a restriction_set with temporary work arrays, so rs is untouched while v and b are
// updated in place. V R' and the inverse vanish on return, so a restricted covariance must be
// requested in the same call as the imposition. c has room for values and multipliers only, not
// for the constants testh_iterate reads.
bool TESTH(int mode, const restriction_set& rs, std::vector<real>& v, std::vector<real>& b,
           bool restricted_cov) {
  const int K = rs.k, Q = rs.q();
  // The factor 2 leaves room for the V R' columns behind the copied gradient rows.
  std::vector<real> a(static_cast<std::size_t>(K) * 2 * std::max(Q, 1), 0);
  std::copy(rs.rows.begin(), rs.rows.end(), a.begin());
  std::vector<real> bm(static_cast<std::size_t>(Q) * (Q + 1) / 2 + 1, 0);
  std::vector<real> c(static_cast<std::size_t>(2 * std::max(Q, 1)), 0);
  std::copy(rs.c.begin(), rs.c.end(), c.begin());
  return TESTH(mode, K, Q, a.data(), K, bm.data(), v.data(), c.data(), b.data(), restricted_cov);
}

}  // namespace vk
