// Dual active-set kernel of the POWELL method (Goldfarb-Idnani form). The
// matrix J = R^-1 Q' is kept with the active normals' components in its
// leading columns, and the upper-triangular R_act with J'N = [R_act; 0] for
// the active normals N; constraints enter and leave by Givens rotations.
#include "engine/commands/optim/qp_powell_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/real.hpp"

namespace vk::optim {
namespace {

// Significance of a sum s of terms whose moduli add to t.
bool significant(real s, real t) {
  const real a = fabs(s);
  return t + VK_R(0.1) * a > t && t + VK_R(0.2) * a > t + VK_R(0.1) * a;
}

struct kernel {
  int n, m, e;
  const real* A;
  const real* b;
  const real* xl;
  const real* xu;
  std::vector<real> J;     // n by n, column-major
  std::vector<real> R;     // n by n, upper triangle used (column-major)
  std::vector<real> rlen;  // reciprocal lengths of the rows of A (0 for a zero row)

  real& j_(int i, int k) { return J[std::size_t(k * n + i)]; }
  real& r_(int i, int k) { return R[std::size_t(k * n + i)]; }

  // Normal of constraint k (1-based) into v, its right-hand side returned.
  real normal(int k, std::vector<real>& v) const {
    std::fill(v.begin(), v.end(), VK_R(0.0));
    if (k <= m) {
      for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = A[std::size_t(i) * std::size_t(m) + std::size_t(k - 1)];
      return b[k - 1];
    }
    if (k <= m + n) {
      v[std::size_t(k - m - 1)] = 1;
      return xl[k - m - 1];
    }
    v[std::size_t(k - m - n - 1)] = -1;
    return -xu[k - m - n - 1];
  }

  // Rotates columns a and b of J so that d(a) := rho and d(b) := 0.
  void rotate_columns(int a, int bb, std::vector<real>& d) {
    const real x = d[std::size_t(a)], y = d[std::size_t(bb)];
    if (y == 0) return;
    const real h = std::max(fabs(x), fabs(y));
    const real rho = h * sqrt((x / h) * (x / h) + (y / h) * (y / h));
    const real c = x / rho, s = y / rho;
    for (int i = 0; i < n; ++i) {
      const real ja = j_(i, a), jb = j_(i, bb);
      j_(i, a) = c * ja + s * jb;
      j_(i, bb) = c * jb - s * ja;
    }
    d[std::size_t(a)] = rho;
    d[std::size_t(bb)] = 0;
  }
};

}  // namespace

powell_result QPPOWL(int n, int m, int e, const real* A, const real* b, const real* g,
                     const real* Gin, bool matrix, const real* xl, const real* xu, int iter_limit,
                     real eps, real diagr) {
  powell_result res;
  res.x.assign(std::size_t(n), VK_R(0.0));
  kernel k{n, m, e, A, b, xl, xu, {}, {}, {}};
  k.rlen.assign(std::size_t(m), VK_R(0.0));
  // Normals: a zero row that cannot hold ends the solve at once.
  for (int r = 1; r <= m; ++r) {
    real s = 0;
    for (int i = 0; i < n; ++i) {
      const real a = A[std::size_t(i) * std::size_t(m) + std::size_t(r - 1)];
      s += a * a;
    }
    if (s > 0) {
      k.rlen[std::size_t(r - 1)] = 1 / sqrt(s);
    } else if (b[r - 1] != 0 && (r <= e || b[r - 1] > 0)) {
      res.status = -r;
      return res;
    }
  }
  // Factor R'R of G, raising its diagonal while it is not positive definite.
  std::vector<real> G(Gin, Gin + std::size_t(n) * std::size_t(n));
  auto gel = [&](int i, int j) -> real& { return G[std::size_t(j * n + i)]; };
  k.R.assign(std::size_t(n) * std::size_t(n), VK_R(0.0));
  real delta = 0;
  if (matrix) {
    std::vector<real> D(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) D[std::size_t(i)] = gel(i, i);
    for (int i = 0; i < n; ++i) delta = std::max(delta, eps - gel(i, i));
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const real den = fabs(gel(i, i) - gel(j, j)) + fabs(gel(i, j));
        if (den > 0)
          delta = std::max(delta, -std::min(gel(i, i), gel(j, j)) + gel(i, j) * gel(i, j) / den);
      }
    if (delta > 0) {
      delta *= diagr;
      for (int i = 0; i < n; ++i) gel(i, i) = D[std::size_t(i)] + delta;
    }
    for (int j = 0; j < n;) {
      for (int i = 0; i < j; ++i) {
        real s = gel(i, j);
        for (int q = 0; q < i; ++q) s -= k.r_(q, i) * k.r_(q, j);
        k.r_(i, j) = s / k.r_(i, i);
      }
      real t = gel(j, j);
      for (int q = 0; q < j; ++q) t -= k.r_(q, j) * k.r_(q, j);
      if (t >= eps) {
        k.r_(j, j) = sqrt(t);
        ++j;
        continue;
      }
      // v with R v = 0 in the leading j columns and v_j = 1 measures how far
      // the diagonal must rise.
      std::vector<real> v(std::size_t(j + 1), VK_R(0.0));
      v[std::size_t(j)] = 1;
      for (int q = j - 1; q >= 0; --q) {
        real s = 0;
        for (int l = q + 1; l <= j; ++l) s += k.r_(q, l) * v[std::size_t(l)];
        v[std::size_t(q)] = -s / k.r_(q, q);
      }
      real s = 0;
      for (real a : v) s += a * a;
      delta = (delta + eps - t / s) * diagr;
      for (int i = 0; i < n; ++i) gel(i, i) = D[std::size_t(i)] + delta;
      j = 0;
    }
  } else {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) k.r_(i, j) = gel(i, j);
  }
  res.delta = delta;
  // J := R^-1 (upper triangular).
  k.J.assign(std::size_t(n) * std::size_t(n), VK_R(0.0));
  for (int j = 0; j < n; ++j) {
    k.j_(j, j) = 1 / k.r_(j, j);
    for (int i = j - 1; i >= 0; --i) {
      real s = 0;
      for (int q = i; q < j; ++q) s += k.j_(i, q) * k.r_(q, j);
      k.j_(i, j) = -s / k.r_(j, j);
    }
  }
  // The working matrix (the raised one), element by element: with the
  // factor given, from the factor itself (R is rewritten by the active set).
  std::vector<real> Gw(std::size_t(n) * std::size_t(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      real gij = 0;
      if (matrix) {
        gij = gel(i, j);
      } else {
        for (int q = 0; q <= std::min(i, j); ++q) gij += k.r_(q, i) * k.r_(q, j);
      }
      Gw[std::size_t(j * n + i)] = gij;
    }
  auto gw = [&](int i, int j) { return Gw[std::size_t(j * n + i)]; };
  // Unconstrained minimum x = -J J' g.
  std::vector<real> x(static_cast<std::size_t>(n), VK_R(0.0)), d(static_cast<std::size_t>(n)),
      z(static_cast<std::size_t>(n)), np(static_cast<std::size_t>(n)),
      rv(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    real s = 0;
    for (int i = 0; i < n; ++i) s += k.j_(i, j) * g[i];
    for (int i = 0; i < n; ++i) x[std::size_t(i)] -= k.j_(i, j) * s;
  }
  std::vector<int> act;   // active constraints
  std::vector<real> u;    // their multipliers (for the signed normals)
  std::vector<real> sgn;  // +1, or -1 for an equality entered from above
  std::vector<char> is_active(std::size_t(m + 2 * n + 1), 0);
  const real inf = VK_R(1e300) * VK_R(1e300);
  int iterations = 0;

  auto drop = [&](int l) {
    const int q = static_cast<int>(act.size());
    is_active[std::size_t(act[std::size_t(l)])] = 0;
    for (int c = l; c < q - 1; ++c)
      for (int i = 0; i < n; ++i) k.r_(i, c) = k.r_(i, c + 1);
    for (int i = 0; i < n; ++i) k.r_(i, q - 1) = 0;
    act.erase(act.begin() + l);
    u.erase(u.begin() + l);
    sgn.erase(sgn.begin() + l);
    for (int c = l; c < q - 1; ++c) {
      const real xa = k.r_(c, c), ya = k.r_(c + 1, c);
      if (ya == 0) continue;
      const real h = std::max(fabs(xa), fabs(ya));
      const real rho = h * sqrt((xa / h) * (xa / h) + (ya / h) * (ya / h));
      const real cs = xa / rho, sn = ya / rho;
      for (int cc = c; cc < q - 1; ++cc) {
        const real ra = k.r_(c, cc), rb = k.r_(c + 1, cc);
        k.r_(c, cc) = cs * ra + sn * rb;
        k.r_(c + 1, cc) = cs * rb - sn * ra;
      }
      k.r_(c + 1, c) = 0;
      for (int i = 0; i < n; ++i) {
        const real ja = k.j_(i, c), jb = k.j_(i, c + 1);
        k.j_(i, c) = cs * ja + sn * jb;
        k.j_(i, c + 1) = cs * jb - sn * ja;
      }
    }
  };

  // The refinement pass: the residuals of the active constraints and of the
  // gradient at the current x and multipliers, removed by one Newton step in
  // the active set's coordinates. Made once a solve has ended, and at every
  // iteration after.
  std::vector<real> V(static_cast<std::size_t>(n)), S, w;
  auto refine_pass = [&] {
    const int q = static_cast<int>(act.size());
    for (int i = 0; i < n; ++i) {
      real sum = g[i];
      for (int j = 0; j < n; ++j) sum += gw(i, j) * x[std::size_t(j)];
      V[std::size_t(i)] = sum;
    }
    S.assign(std::size_t(q), VK_R(0.0));
    for (int a = 0; a < q; ++a) {
      real ba = k.normal(act[std::size_t(a)], np) * sgn[std::size_t(a)];
      for (int i = 0; i < n; ++i) {
        const real ai = np[std::size_t(i)] * sgn[std::size_t(a)];
        V[std::size_t(i)] -= u[std::size_t(a)] * ai;
        ba -= ai * x[std::size_t(i)];
      }
      S[std::size_t(a)] = ba;
    }
    // R1' w = S, then the shift J1 w, whose G-image joins the gradient.
    w.assign(std::size_t(q), VK_R(0.0));
    for (int j = 0; j < q; ++j) {
      real sum = S[std::size_t(j)];
      for (int i = 0; i < j; ++i) sum -= k.r_(i, j) * w[std::size_t(i)];
      w[std::size_t(j)] = sum / k.r_(j, j);
    }
    std::fill(z.begin(), z.end(), VK_R(0.0));
    for (int j = 0; j < q; ++j)
      for (int i = 0; i < n; ++i) z[std::size_t(i)] += k.j_(i, j) * w[std::size_t(j)];
    for (int i = 0; i < n; ++i) {
      x[std::size_t(i)] += z[std::size_t(i)];
      real sum = 0;
      for (int j = 0; j < n; ++j) sum += gw(i, j) * z[std::size_t(j)];
      V[std::size_t(i)] += sum;
    }
    for (int j = 0; j < n; ++j) {
      real sum = 0;
      for (int i = 0; i < n; ++i) sum += k.j_(i, j) * V[std::size_t(i)];
      d[std::size_t(j)] = sum;
    }
    for (int j = q; j < n; ++j)
      for (int i = 0; i < n; ++i) x[std::size_t(i)] -= d[std::size_t(j)] * k.j_(i, j);
    for (int j = q - 1; j >= 0; --j) {
      real sum = d[std::size_t(j)];
      for (int l = j + 1; l < q; ++l) sum -= k.r_(j, l) * rv[std::size_t(l)];
      rv[std::size_t(j)] = sum / k.r_(j, j);
    }
    for (int j = 0; j < q; ++j) u[std::size_t(j)] += rv[std::size_t(j)];
  };
  // The increase test compares the objective at x with that at P, the x of
  // three iterations before; the counter starts below zero so that the first
  // iterations are not tested.
  bool refined = false;
  int counter = -std::max(10, n);
  std::vector<real> P(static_cast<std::size_t>(n), VK_R(0.0));
  auto no_increase = [&] {
    real fd = 0, fa = 0;
    for (int i = 0; i < n; ++i) {
      real si = 2 * g[i], ti = fabs(2 * g[i]);
      for (int j = 0; j < n; ++j) {
        const real t = gw(i, j) * (P[std::size_t(j)] + x[std::size_t(j)]);
        si += t;
        ti += fabs(t);
      }
      const real dx = x[std::size_t(i)] - P[std::size_t(i)];
      fd += si * dx;
      fa += ti * fabs(dx);
    }
    return fa + fd <= fa || fa + VK_R(1.5) * fd <= fa + fd;
  };
  // A solve that ends is given one refinement pass and goes on from there;
  // the second end is final.
  auto end_of_solve = [&] {
    if (refined) return true;
    refined = true;
    counter = -1;
    return false;
  };

  for (;;) {
    if (refined) {
      // After a pass, an inequality whose multiplier turned negative leaves
      // the active set, and the residuals are taken again.
      for (bool dropped = true; dropped;) {
        refine_pass();
        res.status = 0;
        dropped = false;
        for (std::size_t a = 0; a < act.size(); ++a)
          if (act[a] > e && u[a] < 0) {
            drop(static_cast<int>(a));
            dropped = true;
            break;
          }
      }
    }
    // Most violated constraint, scaled by the normal's length.
    real best = 0;
    int p = 0;
    real psign = 1;
    for (int r = 1; r <= m; ++r) {
      if (is_active[std::size_t(r)] || k.rlen[std::size_t(r - 1)] <= 0) continue;
      real s = -b[r - 1], t = fabs(b[r - 1]);
      for (int i = 0; i < n; ++i) {
        const real a = A[std::size_t(i) * std::size_t(m) + std::size_t(r - 1)] * x[std::size_t(i)];
        s += a;
        t += fabs(a);
      }
      real viol = -s * k.rlen[std::size_t(r - 1)];
      real sg = 1;
      if (r <= e && s > 0) {
        viol = -viol;
        sg = -1;
      }
      if (viol > best && t + fabs(s) > t && t + VK_R(1.5) * fabs(s) > t + fabs(s)) {
        best = viol;
        p = r;
        psign = sg;
      }
    }
    for (int i = 0; i < n; ++i) {
      const real dl = xl[i] - x[std::size_t(i)];
      if (dl > 0 && !is_active[std::size_t(m + i + 1)]) {
        if (dl > best) {
          best = dl;
          p = m + i + 1;
          psign = 1;
        }
      } else if (dl < 0 && !is_active[std::size_t(m + n + i + 1)]) {
        const real du = x[std::size_t(i)] - xu[i];
        if (du > best) {
          best = du;
          p = m + n + i + 1;
          psign = 1;
        }
      }
    }
    if (best <= eps || p == 0) {
      res.status = 0;
      if (end_of_solve()) break;
      continue;
    }
    if (++counter == 0) {
      P = x;
    } else if (counter == 3) {
      res.status = 2;
      if (no_increase()) {
        if (end_of_solve()) break;
        continue;
      }
      counter = 0;
      res.status = 0;
      P = x;
    }
    if (++iterations > iter_limit) {
      res.status = 1;
      break;
    }
    // Add p, stepping partly and dropping blocking constraints on the way.
    real bp = k.normal(p, np);
    if (psign < 0) {
      for (real& a : np) a = -a;
      bp = -bp;
    }
    real up = 0;
    bool inconsistent = false;
    for (;;) {
      const int q = static_cast<int>(act.size());
      for (int j = 0; j < n; ++j) {
        real s = 0;
        for (int i = 0; i < n; ++i) s += k.j_(i, j) * np[std::size_t(i)];
        d[std::size_t(j)] = s;
      }
      std::fill(z.begin(), z.end(), VK_R(0.0));
      for (int j = q; j < n; ++j)
        for (int i = 0; i < n; ++i) z[std::size_t(i)] += k.j_(i, j) * d[std::size_t(j)];
      for (int j = q - 1; j >= 0; --j) {
        real s = d[std::size_t(j)];
        for (int l = j + 1; l < q; ++l) s -= k.r_(j, l) * rv[std::size_t(l)];
        rv[std::size_t(j)] = s / k.r_(j, j);
      }
      real s = -bp, zn = 0, zt = 0, znorm = 0, nnorm = 0;
      for (int i = 0; i < n; ++i) {
        s += np[std::size_t(i)] * x[std::size_t(i)];
        zn += z[std::size_t(i)] * np[std::size_t(i)];
        zt += fabs(z[std::size_t(i)] * np[std::size_t(i)]);
        znorm += z[std::size_t(i)] * z[std::size_t(i)];
        nnorm += np[std::size_t(i)] * np[std::size_t(i)];
      }
      const bool independent =
          q < n && significant(zn, zt) && zt > eps && significant(zn, sqrt(znorm * nnorm));
      real t1 = inf;
      int l = -1;
      for (int j = 0; j < q; ++j) {
        if (act[std::size_t(j)] <= e) continue;  // equality multipliers are free
        if (rv[std::size_t(j)] > 0) {
          const real ratio = u[std::size_t(j)] / rv[std::size_t(j)];
          if (ratio < t1) {
            t1 = ratio;
            l = j;
          }
        }
      }
      const real t2 = independent ? -s / zn : inf;
      if (t1 == inf && t2 == inf) {
        inconsistent = true;
        break;
      }
      const real t = std::min(t1, t2);
      for (int j = 0; j < q; ++j) {
        u[std::size_t(j)] -= t * rv[std::size_t(j)];
        if (act[std::size_t(j)] > e && u[std::size_t(j)] < 0) u[std::size_t(j)] = 0;
      }
      up += t;
      if (t2 != inf)
        for (int i = 0; i < n; ++i) x[std::size_t(i)] += t * z[std::size_t(i)];
      if (t2 <= t1) {
        for (int j = n - 1; j >= q + 1; --j) k.rotate_columns(j - 1, j, d);
        for (int i = 0; i <= q; ++i) k.r_(i, q) = d[std::size_t(i)];
        act.push_back(p);
        u.push_back(up);
        sgn.push_back(psign);
        is_active[std::size_t(p)] = 1;
        break;
      }
      drop(l);
    }
    if (inconsistent) {
      res.status = -p;
      if (end_of_solve()) break;
    }
  }
  res.x = x;
  res.active = act;
  res.u.resize(u.size());
  for (std::size_t j = 0; j < u.size(); ++j) res.u[j] = u[j] * sgn[j];
  return res;
}

}  // namespace vk::optim
