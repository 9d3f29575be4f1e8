// The STEP method of QP and its non-negative least squares. With Q = L L'
// the objective c'x + x'Qx equals |Y - X x|^2 less a constant for X = L'
// and Y = -L^-1 c / 2, so the method solves least-squares problems: first
// without the constraints (non-negative when needed), then with growing
// sets of constraints held as equalities, substituting coefficients out
// through each set, until a non-negative candidate meets every constraint
// and its multipliers show it optimal.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/optim/optim_common.hpp"
#include "engine/commands/optim/qp_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/parallel_work.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::optim {
namespace {

using vec = std::vector<real>;

std::size_t at(int i, int j, int ld) { return std::size_t(j) * std::size_t(ld) + std::size_t(i); }

// Least squares on the columns in P of Z (n rows): the normal equations
// through the packed Cholesky factor. False when they are singular.
bool ls_subset(int n, const vec& y, const vec& Z, const std::vector<int>& P, vec& s) {
  const int p = static_cast<int>(P.size());
  vec a(std::size_t(p) * std::size_t(p + 1) / 2), rhs(static_cast<std::size_t>(p));
  for (int j = 0; j < p; ++j) {
    for (int i = 0; i <= j; ++i) {
      real sum = 0;
      for (int t = 0; t < n; ++t)
        sum += Z[at(t, P[std::size_t(i)], n)] * Z[at(t, P[std::size_t(j)], n)];
      a[packed_at(i + 1, j + 1)] = sum;
    }
    real sum = 0;
    for (int t = 0; t < n; ++t) sum += Z[at(t, P[std::size_t(j)], n)] * y[std::size_t(t)];
    rhs[std::size_t(j)] = sum;
  }
  int fault = 0;
  if (p > 0 && PCHSLV(a.data(), p, rhs.data(), fault) != 0) return false;
  s = rhs;
  return true;
}

// Active-set finish from the minimiser's point: the support is refined
// until the least-squares solution on it is positive and no coefficient
// outside it would lower the sum of squares (the Kuhn-Tucker conditions).
// False when the normal equations fail; beta is then left alone.
bool finish_support(int n, int k, const vec& y, const vec& Z, vec& beta) {
  real bmax = 0;
  for (real b : beta) bmax = std::max(bmax, b);
  vec cur(static_cast<std::size_t>(k), VK_R(0.0));
  std::vector<char> inP(static_cast<std::size_t>(k), 0);
  for (int j = 0; j < k; ++j)
    if (beta[std::size_t(j)] > VK_R(1e-10) * bmax) {
      inP[std::size_t(j)] = 1;
      cur[std::size_t(j)] = beta[std::size_t(j)];
    }
  real scale = 0;
  for (int j = 0; j < k; ++j) {
    real s = 0;
    for (int t = 0; t < n; ++t) s += fabs(Z[at(t, j, n)] * y[std::size_t(t)]);
    scale = std::max(scale, s);
  }
  const real tol = VK_R(1e-12) * (scale + 1);
  for (int outer = 0; outer < 3 * k + 10; ++outer) {
    for (int inner = 0; inner <= k; ++inner) {
      std::vector<int> P;
      for (int j = 0; j < k; ++j)
        if (inP[std::size_t(j)]) P.push_back(j);
      vec s;
      if (!ls_subset(n, y, Z, P, s)) return false;
      real alpha = 1;
      bool cut = false;
      for (std::size_t q = 0; q < P.size(); ++q)
        if (s[q] <= 0) {
          const real b = cur[std::size_t(P[q])];
          const real a = b / (b - s[q]);
          if (!cut || a < alpha) alpha = a;
          cut = true;
        }
      for (std::size_t q = 0; q < P.size(); ++q) {
        real& b = cur[std::size_t(P[q])];
        b = cut ? b + alpha * (s[q] - b) : s[q];
        if (cut && b <= VK_R(1e-14) * (bmax + 1)) {
          b = 0;
          inP[std::size_t(P[q])] = 0;
        }
      }
      if (!cut) break;
    }
    // Gradient of the fit for the coefficients held at zero.
    int best = -1;
    real wbest = tol;
    for (int j = 0; j < k; ++j) {
      if (inP[std::size_t(j)]) continue;
      real w = 0;
      for (int t = 0; t < n; ++t) {
        real e = y[std::size_t(t)];
        for (int q = 0; q < k; ++q) e -= Z[at(t, q, n)] * cur[std::size_t(q)];
        w += Z[at(t, j, n)] * e;
      }
      if (w > wbest) {
        wbest = w;
        best = j;
      }
    }
    if (best < 0) {
      beta = cur;
      return true;
    }
    inP[std::size_t(best)] = 1;
  }
  return false;
}

void report_ls_failure(const qp_state& st, int rc) {
  if (rc == err_nl_iterations) {
    QPITER(st);
  } else if (rc == qp_err_infinite) {
    qp_fail(st,
            {" ...ERROR..AN INFINITE COEFFICIENT HAS BEEN CALCULATED DURING THE STEP METHOD.",
             " ...NOTE..TRY DECREASING THE VALUE OF OPTION ZEROTOL."},
            qp_err_infinite);
  } else {
    qp_fail(st,
            {" ...ERROR..AN ERROR HAS OCCURRED DURING SOLUTION OF LEAST SQUARES PROBLEM IN STEP "
             "METHOD. NO SOLUTION WAS FOUND."},
            qp_err_ls);
  }
}

// Next R-subset of 1..N in lexicographic order; false after the last.
bool QPCOMB(std::vector<int>& ir, int R, int N) {
  if (ir[0] == 0) {
    for (int i = 0; i < R; ++i) ir[std::size_t(i)] = i + 1;
    return R <= N;
  }
  for (int i = R - 1; i >= 0; --i)
    if (ir[std::size_t(i)] < N - R + i + 1) {
      ++ir[std::size_t(i)];
      for (int j = i + 1; j < R; ++j) ir[std::size_t(j)] = ir[std::size_t(i)] + (j - i);
      return true;
    }
  return false;
}

// Adds a member (sorted) to the list unless an equal one is there. False
// when the list would pass its bound K.
bool add_member(std::vector<std::vector<int>>& list, std::vector<int> member, long long K) {
  std::sort(member.begin(), member.end());
  for (const auto& m : list)
    if (m == member) return true;
  if (static_cast<long long>(list.size()) >= K) return false;
  list.push_back(std::move(member));
  return true;
}

// A new list would pass its bound K: the error, and under DUMP its sizes.
int list_overflow(const qp_state& st, int R, std::size_t k, long long K) {
  std::vector<std::string> lines{
      " ...ERROR..STEP METHOD CANNOT CONVERGE. PLEASE CHECK INPUTS, OTHERWISE TRY METHOD=POWELL."};
  if (st.dump) {
    lines.push_back(" ...NOTE..THE SIZE OF SET K_" + ed::I(R + 1, 3) + " IS " +
                    ed::I(static_cast<std::int64_t>(k), 8));
    lines.push_back(
        " ...NOTE..MAXIMUM ALLOWED SET SIZE IN STEP METHOD IS SET TO NCON*(NCON-1)*(NCON-2) = " +
        ed::I(K, 13));
  }
  qp_fail(st, lines, qp_err_step_size);
  return qp_err_step_size;
}

// DUMP listings: a vector one number to a line, a heading line before it.
void dump_column(const std::string& title, const vec& v, bool with_size) {
  print_line(" ");
  print_line(title);
  if (with_size) print_line(ed::I(static_cast<std::int64_t>(v.size()), 5) + " BY 1 VECTOR");
  for (real x : v) print_line(std::string(" ").append(ed::G(x, 17, 7)));
}

std::string int_fields(const std::vector<int>& v, int w) {
  std::string t;
  for (int x : v) t += ed::I(x, w);
  return t;
}

}  // namespace

int QPNLMN(int n, int k, const vec& y, const vec& Z, vec& theta, const qp_state& st) {
  // The model y = Z theta^2, whose sum of squares the engine's nonlinear
  // minimiser takes over the unrestricted theta: beta = theta^2 cannot be
  // negative.
  vec beta(static_cast<std::size_t>(k)), e(static_cast<std::size_t>(n));
  nl::objective obj;
  obj.eval = [&](const real* th, real& f, real* g) {
    for (int j = 0; j < k; ++j) beta[std::size_t(j)] = th[j] * th[j];
    f = 0;
    for (int t = 0; t < n; ++t) {
      real r = y[std::size_t(t)];
      for (int j = 0; j < k; ++j) r -= Z[at(t, j, n)] * beta[std::size_t(j)];
      e[std::size_t(t)] = r;
      f += r * r;
    }
    if (g != nullptr)
      for (int j = 0; j < k; ++j) {
        real s = 0;
        for (int t = 0; t < n; ++t) s += Z[at(t, j, n)] * e[std::size_t(t)];
        g[j] = -4 * th[j] * s;
      }
    return vk::isfinite(f);
  };
  nl::settings ns;
  ns.converge = st.conv;
  ns.estfn = 100;
  ns.iter = std::max(st.iter_limit, 1);
  ns.piter = 0;
  ns.print = false;
  ns.nobs = n;
  // Steps below these end the search: CONV of each coefficient's size, a
  // tenth of CONV for a coefficient that starts at zero.
  vec eps(static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j)
    eps[std::size_t(j)] =
        theta[std::size_t(j)] != 0 ? st.conv * fabs(theta[std::size_t(j)]) : st.conv * VK_R(0.1);
  vec h(std::size_t(k) * std::size_t(k + 1) / 2), g(static_cast<std::size_t>(k));
  const real err_before = TEMCOM.at(res_err);
  TEMCOM.at(res_err) = 0;
  const nl::outcome out = nl::NLFMIN(obj, k, theta.data(), h.data(), g.data(), eps.data(), ns);
  int rc = out.code == nl::converged         ? 0
           : out.code == nl::iteration_limit ? err_nl_iterations
                                             : static_cast<int>(TEMCOM.at(res_err));
  if (rc == 0 && out.code != nl::converged) rc = qp_err_ls;
  if (rc == 0) TEMCOM.at(res_err) = err_before;
  for (int j = 0; j < k; ++j) beta[std::size_t(j)] = theta[std::size_t(j)] * theta[std::size_t(j)];
  // The minimiser leaves coefficients that belong at zero merely small: the
  // least-squares fit on the support it found, refined until the Kuhn-Tucker
  // conditions hold, gives them exactly.
  if (rc == 0) finish_support(n, k, y, Z, beta);
  theta = beta;
  if (rc != err_nl_iterations)
    for (real b : beta)
      if (fabs(b) > 1 / st.zerotol) return qp_err_infinite;
  return rc;
}

int QPSTEP(const qp_state& st, const vec& c, vec& Q, const vec& A, const vec& b, int n, int m,
           vec& x, long long K) {
  trace_if("QPSTEP");
  if (st.dump) {
    print_line(" ");
    print_line(" STARTING STEP METHOD");
    print_line(" ");
  }
  if (st.print) {
    print_line(" ");
    print_line(" NUMBER OF VARIABLES=" + ed::I(n, 5) + " NUMBER OF CONSTRAINTS=" + ed::I(m, 5));
  }
  // L with Q = L L' (lower triangular, column-major).
  vec L(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), VK_R(0.0));
  bool factored = true;
  if (!st.cholspec) {
    vec packed(std::size_t(n) * std::size_t(n + 1) / 2);
    MACOPY(Q.data(), packed.data(), n, 2, 1);
    int fault = 0;
    if (PCHOL(packed.data(), n, fault) != 0) {
      factored = false;
    } else {
      // Packed U (A = U'U) by columns, 1/U(j,j) on the diagonal; L = U'.
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
          const real u = packed[packed_at(i + 1, j + 1)];
          L[at(j, i, n)] = i == j ? 1 / u : u;
        }
    }
  } else {
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) L[at(i, j, n)] = Q[at(i, j, n)];
    for (int i = 0; i < n; ++i)
      if (L[at(i, i, n)] == 0) factored = false;
  }
  if (!factored) {
    const std::string name = st.min ? "Q " : "-Q";
    qp_fail(st,
            {" ...ERROR..QUADRATIC MATRIX " + name +
                 " MUST BE POSITIVE DEFINITE TO USE THE STEP METHOD FOR A " +
                 (st.min ? "MIN" : "MAX") + "IMISATION PROBLEM.",
             " ...NOTE..IF " + name +
                 " IS NEGATIVE DEFINITE, SPECIFY THE NEGDEF OPTION AND USE THE POWELL METHOD.",
             " ...NOTE..PLEASE SEE THE VOSKET MANUAL FOR MORE INFORMATION."},
            qp_err_not_pd);
    return qp_err_not_pd;
  }
  // Y = -L^-1 c / 2; X = L' (n by n).
  vec Y(static_cast<std::size_t>(n)), X(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    real s = -c[std::size_t(i)] / 2;
    for (int j = 0; j < i; ++j) s -= L[at(i, j, n)] * Y[std::size_t(j)];
    Y[std::size_t(i)] = s / L[at(i, i, n)] + VK_R(0.0);  // no negative zero
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) X[at(i, j, n)] = L[at(j, i, n)];
  // Unconstrained coefficients: L' beta = Y.
  vec beta(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    real s = Y[std::size_t(i)];
    for (int j = i + 1; j < n; ++j) s -= L[at(j, i, n)] * beta[std::size_t(j)];
    beta[std::size_t(i)] = s / L[at(i, i, n)] + VK_R(0.0);
  }
  if (st.dump) {
    print_line(" ");
    print_line(" X in LS problem");
    QPPMAT(X, n, n);
    dump_column(" Y in LS problem", Y, true);
    dump_column(" INTERMEDIATE BETA* IN LS PROBLEM", beta, true);
  }
  if (std::any_of(beta.begin(), beta.end(), [](real v) { return v < 0; })) {
    const int rc = QPNLMN(n, n, Y, X, beta, st);
    if (rc != 0) {
      report_ls_failure(st, rc);
      return static_cast<int>(TEMCOM.at(res_err));
    }
  }
  auto residuals = [&](const vec& bt) {
    vec r(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
      real s = -b[std::size_t(i)];
      for (int j = 0; j < n; ++j) s += A[at(i, j, m)] * bt[std::size_t(j)];
      r[std::size_t(i)] = s;
    }
    return r;
  };
  // Gradient of the objective at beta, and the multipliers of the member's
  // constraints from the coefficients that are not at zero.
  auto multipliers_ok = [&](const vec& bt, const std::vector<int>& member) {
    const int R = static_cast<int>(member.size());
    vec grad(static_cast<std::size_t>(n));
    real gmax = 0;
    for (int i = 0; i < n; ++i) {
      real s = c[std::size_t(i)];
      for (int j = 0; j < n; ++j) {
        real q = 0;
        for (int t = 0; t <= std::min(i, j); ++t) q += L[at(i, t, n)] * L[at(j, t, n)];
        s += 2 * q * bt[std::size_t(j)];
      }
      grad[std::size_t(i)] = s;
      gmax = std::max(gmax, fabs(s));
    }
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int> P;
      for (int j = 0; j < n; ++j)
        if (pass == 1 || bt[std::size_t(j)] > st.zerotol) P.push_back(j);
      vec a(std::size_t(R) * std::size_t(R + 1) / 2), rhs(static_cast<std::size_t>(R));
      for (int q = 0; q < R; ++q) {
        const int kq = member[std::size_t(q)] - 1;
        for (int p = 0; p <= q; ++p) {
          const int kp = member[std::size_t(p)] - 1;
          real s = 0;
          for (int j : P) s += A[at(kp, j, m)] * A[at(kq, j, m)];
          a[packed_at(p + 1, q + 1)] = s;
        }
        real s = 0;
        for (int j : P) s += A[at(kq, j, m)] * grad[std::size_t(j)];
        rhs[std::size_t(q)] = s;
      }
      int fault = 0;
      if (PCHSLV(a.data(), R, rhs.data(), fault) != 0) continue;
      for (real l : rhs)
        if (l < -st.conv * (1 + gmax)) return false;
      return true;
    }
    return true;
  };
  auto accept = [&](const vec& bt) {
    for (int j = 0; j < n; ++j) x[std::size_t(j)] = QPCLIP(st.zerotol, bt[std::size_t(j)]);
  };
  bool solved = false;
  if (m == 0) {
    accept(beta);
    solved = true;
  } else {
    vec r = residuals(beta);
    std::vector<std::vector<int>> list, next;
    for (int i = 0; i < m; ++i)
      if (r[std::size_t(i)] < 0) list.push_back({i + 1});
    if (st.dump) {
      dump_column(" BETA* IN UNCONSTRAINED NON-NEGATIVE LS PROBLEM", beta, true);
      dump_column(" A BETA* - C = ", r, false);
      print_line(" ");
      print_line(" K1 HAS" + ed::I(static_cast<std::int64_t>(list.size()), 5) + " ELEMENTS");
      for (const auto& mem : list) print_line(std::string(" ").append(ed::G(mem[0], 17, 7)));
      print_line(" ");
    }
    if (list.empty()) {
      accept(beta);
      solved = true;
    }
    for (int R = 1; !solved; ++R) {
      next.clear();
      for (const auto& member : list) {
        std::vector<int> ir(static_cast<std::size_t>(R), 0);
        bool non_negative = false, spawned = false;
        while (!spawned && QPCOMB(ir, R, n)) {
          if (st.dump) {
            print_line(" R = " + ed::I(R, 5) + " : {IR} = " + int_fields(member, 5));
            print_line(ed::I(R, 5) + " COEFFICIENTS TO BE SUBSTITUTED:" + int_fields(ir, 5));
          }
          std::vector<int> order(ir.begin(), ir.end());
          for (int j = 1; j <= n; ++j)
            if (std::find(ir.begin(), ir.end(), j) == ir.end()) order.push_back(j);
          // S: R by n+1, rows the member's constraints, columns in order.
          vec S(std::size_t(R) * std::size_t(n + 1));
          for (int q = 0; q < R; ++q) {
            const int kq = member[std::size_t(q)] - 1;
            for (int t = 0; t < n; ++t) S[at(q, t, R)] = A[at(kq, order[std::size_t(t)] - 1, m)];
            S[at(q, n, R)] = b[std::size_t(kq)];
          }
          // Elimination with row pivoting on the first R columns.
          std::vector<int> rows(static_cast<std::size_t>(R));
          for (int q = 0; q < R; ++q) rows[std::size_t(q)] = q;
          bool regular = true;
          for (int j = 0; j < R && regular; ++j) {
            int piv = j;
            for (int q = j + 1; q < R; ++q)
              if (fabs(S[at(rows[std::size_t(q)], j, R)]) >
                  fabs(S[at(rows[std::size_t(piv)], j, R)]))
                piv = q;
            if (fabs(S[at(rows[std::size_t(piv)], j, R)]) <= st.zerotol) {
              regular = false;
              break;
            }
            std::swap(rows[std::size_t(j)], rows[std::size_t(piv)]);
            for (int q = j + 1; q < R; ++q) {
              const real f = S[at(rows[std::size_t(q)], j, R)] / S[at(rows[std::size_t(j)], j, R)];
              for (int t = j; t <= n; ++t)
                S[at(rows[std::size_t(q)], t, R)] -= f * S[at(rows[std::size_t(j)], t, R)];
            }
          }
          if (!regular) continue;
          vec free_coef;
          if (R < n) {
            // Reduced data: Y and the columns of X in order, the substituted
            // coefficients eliminated.
            vec Zr(std::size_t(n) * std::size_t(n + 1));
            for (int t = 0; t < n; ++t) Zr[at(t, 0, n)] = Y[std::size_t(t)];
            for (int col = 0; col < n; ++col)
              for (int t = 0; t < n; ++t)
                Zr[at(t, col + 1, n)] = X[at(t, order[std::size_t(col)] - 1, n)];
            for (int i = 0; i < R; ++i) {
              const real p = S[at(rows[std::size_t(i)], i, R)];
#pragma omp parallel for schedule(static) if (static_cast <long long>(n - i) * n > parallel_work)
              for (int col = i + 1; col < n; ++col) {
                const real f = S[at(rows[std::size_t(i)], col, R)] / p;
                for (int t = 0; t < n; ++t) Zr[at(t, col + 1, n)] -= f * Zr[at(t, i + 1, n)];
              }
              const real f = S[at(rows[std::size_t(i)], n, R)] / p;
              for (int t = 0; t < n; ++t) Zr[at(t, 0, n)] -= f * Zr[at(t, i + 1, n)];
            }
            vec yr(Zr.begin(), Zr.begin() + n),
                Zf(Zr.begin() + std::ptrdiff_t(n) * (R + 1), Zr.end());
            free_coef.assign(std::size_t(n - R), VK_R(0.0001));
            const int rc = QPNLMN(n, n - R, yr, Zf, free_coef, st);
            if (rc != 0) {
              report_ls_failure(st, rc);
              return static_cast<int>(TEMCOM.at(res_err));
            }
          }
          // Back substitution for the substituted coefficients.
          vec bt(static_cast<std::size_t>(n));
          for (int t = 0; t < n - R; ++t)
            bt[std::size_t(order[std::size_t(R + t)] - 1)] = free_coef[std::size_t(t)];
          for (int j = R - 1; j >= 0; --j) {
            real s = S[at(rows[std::size_t(j)], n, R)];
            for (int t = j + 1; t < n; ++t)
              s -= S[at(rows[std::size_t(j)], t, R)] * bt[std::size_t(order[std::size_t(t)] - 1)];
            bt[std::size_t(order[std::size_t(j)] - 1)] = s / S[at(rows[std::size_t(j)], j, R)];
          }
          for (real v : bt)
            if (fabs(v) > 1 / st.zerotol) {
              report_ls_failure(st, qp_err_infinite);
              return qp_err_infinite;
            }
          if (st.dump) dump_column(" BETA^(i1,..,iR) = ", bt, false);
          if (std::any_of(bt.begin(), bt.end(), [](real v) { return v < 0; })) continue;
          non_negative = true;
          r = residuals(bt);
          if (st.dump) dump_column(" A BETA* - C = ", r, false);
          bool feasible = true;
          for (real v : r)
            if (v < -st.zerotol) feasible = false;
          if (feasible && multipliers_ok(bt, member)) {
            accept(bt);
            solved = true;
            break;
          }
          // A violated constraint joins the member; a feasible point whose
          // multipliers show a constraint that should leave is not the
          // optimum, and the member grows by every other constraint.
          for (int i = 0; i < m; ++i) {
            const bool in = std::find(member.begin(), member.end(), i + 1) != member.end();
            if (in || (!feasible ? r[std::size_t(i)] >= -st.zerotol : false)) continue;
            std::vector<int> grown = member;
            grown.push_back(i + 1);
            if (!add_member(next, grown, K)) return list_overflow(st, R, next.size() + 1, K);
          }
          spawned = true;
        }
        if (solved) break;
        if (!non_negative) {
          if (st.dump) {
            print_line(" A NON-NEGATIVE SOLUTION WAS NOT FOUND FOR THIS MEMBER OF K_R:");
            const vec numbers(member.begin(), member.end());
            for (const auto& l : value_lines(
                     numbers.data(), static_cast<std::int64_t>(numbers.size()), 5, 17, 7, " "))
              print_line(l);
            print_line(" ALL APPROPRIATE ELEMENTS ADDED TO K_(R+1).");
            print_line(" ");
          }
          for (int j = 1; j <= m; ++j) {
            if (std::find(member.begin(), member.end(), j) != member.end()) continue;
            std::vector<int> grown = member;
            grown.push_back(j);
            if (!add_member(next, grown, K)) return list_overflow(st, R, next.size() + 1, K);
          }
        }
      }
      if (solved) break;
      if (R + 1 > m) {
        qp_fail(st, {" ...ERROR..STEP METHOD WAS UNABLE TO FIND A SOLUTION TO THIS PROBLEM."},
                qp_err_step_none);
        return qp_err_step_none;
      }
      if (st.dump) {
        print_line(" ");
        print_line(" K_" + ed::I(R + 1, 2) + " HAS " +
                   ed::I(static_cast<std::int64_t>(next.size()), 5) + " ELEMENTS");
        for (const auto& mem : next) print_line(" " + int_fields(mem, 17));
      }
      list.swap(next);
    }
  }
  // Q := L L' again for the objective value and the dual problem.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      real q = 0;
      for (int t = 0; t <= std::min(i, j); ++t) q += L[at(i, t, n)] * L[at(j, t, n)];
      Q[at(i, j, n)] = q;
    }
  QPOBJ(Q, c, x, st.zerotol, st.min, st.print);
  QPPRIM(x, st.print);
  return 0;
}

}  // namespace vk::optim
