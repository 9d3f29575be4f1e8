// Real general eigenproblems: elimination to Hessenberg form (elmhes), the
// accumulated transformation (eltran) and the Francis double-shift QR
// iteration with eigenvectors (hqr2) and without (hqr).
#include "engine/numlib/eigen_general.hpp"

#include "engine/core/constants.hpp"

namespace vk {

namespace {

// Together the routines take a real general matrix to its eigenvalues and, if wanted, its
// eigenvectors, with all arrays stored by columns and indexed from 1. EIGPRE reduces the block
// low..igh to Hessenberg form, leaving its multipliers below the subdiagonal and its row choices
// in intch. HESACC turns those two into the matrix z, so it must run before the QR iteration
// overwrites the array. HQRVAL and HQRVEC share one iteration, which deflates roots from the
// bottom of the block upward; HQRVEC then back-substitutes in the triangular form and multiplies
// by z. Rows outside low..igh are taken as already isolated, their diagonal entries being the
// roots.
constexpr int qr_iteration_limit = 30;

struct colmajor {
  real* p;
  int ld;
  // Widening to long before multiplying keeps the offset from being computed in int. With ld = 10,
  // element (3, 2) is at offset 1 * 10 + 2 = 12.
  real& operator()(int i, int j) const { return p[static_cast<long>(j - 1) * ld + (i - 1)]; }
};

// (ar + i ai) / (br + i bi), scaled so that no intermediate overflows for
// representable operands.
void cdiv(real ar, real ai, real br, real bi, real& cr, real& ci) {
  // Dividing both operands by |br| + |bi| leaves the quotient unchanged and keeps the squares in
  // den near 1. The divisor must not be zero.
  const real s = vk::fabs(br) + vk::fabs(bi);
  const real ars = ar / s, ais = ai / s, brs = br / s, bis = bi / s;
  const real den = brs * brs + bis * bis;
  cr = (ars * brs + ais * bis) / den;
  ci = (ais * brs - ars * bis) / den;
}

// The shared QR iteration. With z it runs hqr2's iteration (whole rows and
// columns, transformations accumulated into z); without it hqr's (only the
// active block).
void francis_qr(int n, int low, int igh, colmajor H, real* wr, real* wi, colmajor* Z, int& ierr,
                real& norm) {
  // Negligibility of subdiagonal elements is judged at the build's rounding
  // level relative to their diagonal neighbours.
  const real eps = machine().epsilon;
  const bool vectors = Z != nullptr;
  ierr = 0;
  norm = 0;
  int kstart = 1;
  for (int i = 1; i <= n; ++i) {
    // Summation starts one column left of the diagonal, so the norm covers the Hessenberg part and
    // skips the multipliers stored further down.
    for (int j = kstart; j <= n; ++j) norm += vk::fabs(H(i, j));
    kstart = i;
    if (i < low || i > igh) {
      wr[i - 1] = H(i, i);
      wi[i - 1] = 0;
    }
  }
  int en = igh;
  // t accumulates the exceptional shifts subtracted from the diagonal; it is added back whenever a
  // root is stored.
  real t = 0;
  while (en >= low) {
    // The count restarts after each deflation, so the limit applies to one root or pair, not to
    // the whole matrix.
    int its = 0;
    const int na = en - 1;
    const int enm2 = na - 1;
    for (;;) {
      int l = en;
      // Search upward for a negligible subdiagonal element; the active block is then l..en. If
      // none is found, l ends at low.
      for (; l > low; --l) {
        real s = vk::fabs(H(l - 1, l - 1)) + vk::fabs(H(l, l));
        // Two zero diagonal neighbours give no scale, so the matrix norm stands in for them.
        if (s == 0) s = norm;
        if (vk::fabs(H(l, l - 1)) <= eps * s) break;
      }
      real x = H(en, en);
      if (l == en) {  // one root
        if (vectors) H(en, en) = x + t;
        wr[en - 1] = x + t;
        wi[en - 1] = 0;
        en = na;
        break;
      }
      real y = H(na, na);
      real w = H(en, na) * H(na, en);
      if (l == na) {  // two roots
        // The roots of the trailing 2 by 2 block are x + p +- sqrt(q). For rows (2, 1) and (1, 2),
        // p = 0, w = 1 and q = 1, giving 3 and 1.
        real p = (y - x) / 2;
        real q = p * p + w;
        real zz = vk::sqrt(vk::fabs(q));
        if (vectors) {
          H(en, en) = x + t;
          x = H(en, en);
          H(na, na) = y + t;
        } else {
          x = x + t;
        }
        if (q >= 0) {
          // zz takes the sign of p so that the addition cannot cancel; the second root then
          // follows from the product of the roots as x - w / zz.
          zz = p >= 0 ? p + zz : p - zz;
          wr[na - 1] = x + zz;
          wr[en - 1] = zz != 0 ? x - w / zz : x + zz;
          wi[na - 1] = 0;
          wi[en - 1] = 0;
          if (vectors) {
            // A rotation built from the subdiagonal element and zz makes the real pair's block
            // upper triangular, as the back-substitution expects. It is applied to rows, columns
            // and z alike to preserve the similarity.
            x = H(en, na);
            const real s = vk::fabs(x) + vk::fabs(zz);
            p = x / s;
            q = zz / s;
            const real r = vk::sqrt(p * p + q * q);
            p /= r;
            q /= r;
            for (int j = na; j <= n; ++j) {
              const real u = H(na, j);
              H(na, j) = q * u + p * H(en, j);
              H(en, j) = q * H(en, j) - p * u;
            }
            for (int i = 1; i <= en; ++i) {
              const real u = H(i, na);
              H(i, na) = q * u + p * H(i, en);
              H(i, en) = q * H(i, en) - p * u;
            }
            colmajor& z = *Z;
            for (int i = low; i <= igh; ++i) {
              const real u = z(i, na);
              z(i, na) = q * u + p * z(i, en);
              z(i, en) = q * z(i, en) - p * u;
            }
          }
        } else {
          wr[na - 1] = x + p;
          wr[en - 1] = x + p;
          wi[na - 1] = zz;
          wi[en - 1] = -zz;
        }
        en = enm2;
        break;
      }
      if (its == qr_iteration_limit) {
        // Roots at positions above en are already stored when the iteration gives up, so ierr
        // tells the caller where the valid part starts.
        ierr = en;
        return;
      }
      if (its == 10 || its == 20) {  // exceptional shift
        // Moving the diagonal by x and substituting artificial x, y and w breaks a cycle in which
        // the ordinary shifts make no progress.
        t += x;
        for (int i = low; i <= en; ++i) H(i, i) -= x;
        const real s = vk::fabs(H(en, na)) + vk::fabs(H(na, enm2));
        x = VK_R(0.75) * s;
        y = x;
        w = VK_R(-0.4375) * s * s;
      }
      ++its;
      int m = enm2;
      real p = 0, q = 0, r = 0, zz = 0;
      // Look for two consecutive small subdiagonal elements, so the sweep can start at m instead
      // of l. p, q and r are the scaled first column of the double-shift product, and the loop
      // leaves at m == l at the latest.
      for (; m >= l; --m) {
        zz = H(m, m);
        r = x - zz;
        real s = y - zz;
        p = (r * s - w) / H(m + 1, m) + H(m, m + 1);
        q = H(m + 1, m + 1) - zz - r - s;
        r = H(m + 2, m + 1);
        s = vk::fabs(p) + vk::fabs(q) + vk::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        if (m == l) break;
        if (vk::fabs(H(m, m - 1)) * (vk::fabs(q) + vk::fabs(r)) <=
            eps * vk::fabs(p) *
                (vk::fabs(H(m - 1, m - 1)) + vk::fabs(zz) + vk::fabs(H(m + 1, m + 1))))
          break;
      }
      // Clear what lies below the subdiagonal: elimination multipliers at first, later remains of
      // earlier sweeps. The sweep reads these places as part of its bulge, so stale values would
      // corrupt it.
      for (int i = m + 2; i <= en; ++i) {
        H(i, i - 2) = 0;
        if (i != m + 2) H(i, i - 3) = 0;
      }
      for (int k = m; k <= na; ++k) {
        const bool notlast = k != na;
        if (k != m) {
          p = H(k, k - 1);
          q = H(k + 1, k - 1);
          r = notlast ? H(k + 2, k - 1) : 0;
          x = vk::fabs(p) + vk::fabs(q) + vk::fabs(r);
          // The column is already zero here, so no reflection is needed and a division by zero is
          // avoided.
          if (x == 0) continue;
          p /= x;
          q /= x;
          r /= x;
        }
        real s = vk::sqrt(p * p + q * q + r * r);
        // Giving s the sign of p makes p + s free of cancellation. For a column (3, 4, 0), x = 7
        // and s = 5/7, so the new subdiagonal element is -5.
        if (p < 0) s = -s;
        if (k != m)
          H(k, k - 1) = -s * x;
        else if (l != m)
          H(k, k - 1) = -H(k, k - 1);
        // The reflection is held as two vectors, (x, y, zz) and (1, q, r). The row update projects
        // on the second and subtracts along the first; the column update does the reverse.
        p += s;
        x = p / s;
        y = q / s;
        zz = r / s;
        q /= p;
        r /= p;
        // Eigenvectors need the full triangular form, so rows run to n and columns start at 1; for
        // eigenvalues alone the active block is enough.
        const int jlast = vectors ? n : en;
        for (int j = k; j <= jlast; ++j) {
          p = H(k, j) + q * H(k + 1, j);
          if (notlast) {
            p += r * H(k + 2, j);
            H(k + 2, j) -= p * zz;
          }
          H(k + 1, j) -= p * y;
          H(k, j) -= p * x;
        }
        // Row k + 3 is the lowest one the column update can fill, which moves the bulge down one
        // place.
        const int ilast = en < k + 3 ? en : k + 3;
        for (int i = vectors ? 1 : l; i <= ilast; ++i) {
          p = x * H(i, k) + y * H(i, k + 1);
          if (notlast) {
            p += zz * H(i, k + 2);
            H(i, k + 2) -= p * r;
          }
          H(i, k + 1) -= p * q;
          H(i, k) -= p;
        }
        if (vectors) {
          colmajor& z = *Z;
          for (int i = low; i <= igh; ++i) {
            p = x * z(i, k) + y * z(i, k + 1);
            if (notlast) {
              p += zz * z(i, k + 2);
              z(i, k + 2) -= p * r;
            }
            z(i, k + 1) -= p * q;
            z(i, k) -= p;
          }
        }
      }
    }
  }
}

}  // namespace

// Each step picks the largest element of column m - 1 on or below row m as pivot, which keeps the
// multipliers at most 1 in size, then eliminates below it.
void EIGPRE(int nm, int n, int low, int igh, real* a, real* intch) {
  colmajor A{a, nm};
  for (int m = low + 1; m <= igh - 1; ++m) {
    real x = 0;
    int i = m;
    for (int j = m; j <= igh; ++j)
      if (vk::fabs(A(j, m - 1)) > vk::fabs(x)) {
        x = A(j, m - 1);
        i = j;
      }
    intch[m - 1] = i;
    if (i != m) {
      // Columns left of m - 1 hold earlier multipliers and are not swapped; HESACC allows for this
      // by replaying the interchanges.
      for (int j = m - 1; j <= n; ++j) {
        const real y = A(i, j);
        A(i, j) = A(m, j);
        A(m, j) = y;
      }
      for (int j = 1; j <= igh; ++j) {
        const real y = A(j, i);
        A(j, i) = A(j, m);
        A(j, m) = y;
      }
    }
    if (x != 0) {
      for (int ii = m + 1; ii <= igh; ++ii) {
        real y = A(ii, m - 1);
        if (y == 0) continue;
        y /= x;
        A(ii, m - 1) = y;
        for (int j = m; j <= n; ++j) A(ii, j) -= y * A(m, j);
        // Adding the columns back applies the inverse of the row elimination, which keeps the
        // eigenvalues unchanged.
        for (int j = 1; j <= igh; ++j) A(j, m) += y * A(j, ii);
      }
    }
  }
}

// The transformation is built from the last elimination step back to the first, so each
// interchange acts on the columns already filled in. Only the multipliers in a and the entries low
// + 1..igh - 1 of intch are used.
void HESACC(int nm, int n, int low, int igh, const real* a, const real* intch, real* z) {
  colmajor A{const_cast<real*>(a), nm};
  colmajor Z{z, nm};
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) Z(i, j) = i == j ? 1 : 0;
  for (int mp = igh - 1; mp >= low + 1; --mp) {
    for (int i = mp + 1; i <= igh; ++i) Z(i, mp) = A(i, mp - 1);
    const int i = static_cast<int>(intch[mp - 1]);
    if (i == mp) continue;
    for (int j = mp; j <= igh; ++j) {
      Z(mp, j) = Z(i, j);
      Z(i, j) = 0;
    }
    Z(i, mp) = 1;
  }
}

void HQRVAL(int nm, int n, int low, int igh, real* h, real* wr, real* wi, int& ierr) {
  real norm;
  francis_qr(n, low, igh, colmajor{h, nm}, wr, wi, nullptr, ierr, norm);
}

void HQRVEC(int nm, int n, int low, int igh, real* h, real* wr, real* wi, real* z, int& ierr) {
  colmajor H{h, nm};
  colmajor Z{z, nm};
  real norm;
  francis_qr(n, low, igh, H, wr, wi, &Z, ierr, norm);
  // After a failed iteration, or for a zero matrix, z is left as the iteration left it and no
  // back-substitution is done.
  if (ierr != 0 || norm == 0) return;
  const real eps = machine().epsilon;
  // Back-substitution for the vectors of the quasi-triangular form.
  for (int en = n; en >= 1; --en) {
    real p = wr[en - 1];
    real q = wi[en - 1];
    const int na = en - 1;
    // A complex pair is handled once, at its second member with negative imaginary part; columns
    // na and en then hold the real and imaginary parts of the vector for the positive one.
    if (q > 0) continue;
    if (q == 0) {
      int m = en;
      H(en, en) = 1;
      real zz = 0, s = 0;
      for (int i = en - 1; i >= 1; --i) {
        const real w = H(i, i) - p;
        real r = 0;
        for (int j = m; j <= en; ++j) r += H(i, j) * H(j, en);
        // This is the lower row of a 2 by 2 block. Its diagonal and right-hand side are saved, and
        // both unknowns are solved for at the row above.
        if (wi[i - 1] < 0) {
          zz = w;
          s = r;
          continue;
        }
        m = i;
        if (wi[i - 1] == 0) {
          real t = w;
          // An equal eigenvalue would give a zero divisor, so a perturbation at rounding level
          // replaces it.
          if (t == 0) t = eps * norm;
          H(i, en) = -r / t;
          continue;
        }
        const real x = H(i, i + 1);
        const real y = H(i + 1, i);
        const real dq = (wr[i - 1] - p) * (wr[i - 1] - p) + wi[i - 1] * wi[i - 1];
        const real t = (x * s - zz * r) / dq;
        H(i, en) = t;
        // The second unknown comes from whichever row equation has the larger divisor, x or zz.
        H(i + 1, en) = vk::fabs(x) > vk::fabs(zz) ? (-r - w * t) / x : (-s - y * t) / zz;
      }
      continue;
    }
    // q < 0: the latter of a complex pair.
    int m = na;
    if (vk::fabs(H(en, na)) > vk::fabs(H(na, en))) {
      H(na, na) = q / H(en, na);
      H(na, en) = -(H(en, en) - p) / H(en, na);
    } else {
      // For rows (0, 1) and (-1, 0), p = 0 and q = -1, so this gives 1 + 0i; with the last
      // component set to i, the vector (1, i) belongs to the root i.
      cdiv(0, -H(na, en), H(na, na) - p, q, H(na, na), H(na, en));
    }
    H(en, na) = 0;
    H(en, en) = 1;
    real zz = 0, r = 0, s = 0;
    for (int i = na - 1; i >= 1; --i) {
      const real w = H(i, i) - p;
      real ra = 0, sa = 0;
      for (int j = m; j <= en; ++j) {
        ra += H(i, j) * H(j, na);
        sa += H(i, j) * H(j, en);
      }
      if (wi[i - 1] < 0) {
        zz = w;
        r = ra;
        s = sa;
        continue;
      }
      m = i;
      if (wi[i - 1] == 0) {
        cdiv(-ra, -sa, w, q, H(i, na), H(i, en));
        continue;
      }
      const real x = H(i, i + 1);
      const real y = H(i + 1, i);
      // vr + i vi is the complex determinant of the 2 by 2 system; if it vanishes, a small value
      // scaled by the norm replaces it.
      real vr = (wr[i - 1] - p) * (wr[i - 1] - p) + wi[i - 1] * wi[i - 1] - q * q;
      const real vi = (wr[i - 1] - p) * 2 * q;
      if (vr == 0 && vi == 0)
        vr = eps * norm * (vk::fabs(w) + vk::fabs(q) + vk::fabs(x) + vk::fabs(y) + vk::fabs(zz));
      cdiv(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi, H(i, na), H(i, en));
      if (vk::fabs(x) > vk::fabs(zz) + vk::fabs(q)) {
        H(i + 1, na) = (-ra - w * H(i, na) + q * H(i, en)) / x;
        H(i + 1, en) = (-sa - w * H(i, en) - q * H(i, na)) / x;
      } else {
        cdiv(-r - y * H(i, na), -s - y * H(i, en), zz, q, H(i + 1, na), H(i + 1, en));
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    if (i >= low && i <= igh) continue;
    // Isolated rows were not touched by the transformation, so their vector components are copied
    // straight from H.
    for (int j = i; j <= n; ++j) Z(i, j) = H(i, j);
  }
  // Columns go from last to first because column j of the product needs only columns of z up to j,
  // which are still unmodified; this allows the product to be formed in place.
  for (int j = n; j >= low; --j) {
    const int m = j < igh ? j : igh;
    for (int i = low; i <= igh; ++i) {
      real zz = 0;
      for (int k = low; k <= m; ++k) zz += Z(i, k) * H(k, j);
      Z(i, j) = zz;
    }
  }
}

}  // namespace vk
