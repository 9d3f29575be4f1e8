// MATRIX matrix functions: INV, IDEN, EIGVAL, EIGVEC, DET, DIAG, TRACE,
// RANK, CHOL, SVD, FACT, VEC, SYM and TRI. Each works on a copy of its
// argument in the statement's space, so the argument is never changed.
#include <algorithm>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/expr/matrix_run.hpp"
#include "engine/expr/messages.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/numlib/svd.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/variables.hpp"

#if VK_HAVE_CBLAS && !VK_QUAD
extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
}
#endif

namespace vk::expr::mx {

namespace {

#if VK_HAVE_CBLAS && !VK_QUAD
// Inverse of the n by n matrix w into b through the LAPACK LU factor
// (dgetrf, dgetri), with the outputs of the Gauss-Jordan kernel: the
// determinant as mantissa x 10^exponent, the condition estimate, and a zero
// mantissa after the diagnostic when a pivot is numerically zero (at most
// n x epsilon x the largest element, the kernel's own test).
void lu_inverse(int n, const real* w, real* b, real& mant, int& ex, real& cond, bool print) {
  const std::int64_t nn = static_cast<std::int64_t>(n) * n;
  real amax = 0, s1 = 0;
  for (std::int64_t k = 0; k < nn; ++k) {
    amax = vk::fmax(amax, vk::fabs(w[k]));
    s1 += w[k] * w[k];
  }
  std::copy(w, w + nn, b);
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  int info = 0;
  dgetrf_(&n, &n, b, &n, ipiv.data(), &info);
  const real floor = static_cast<real>(n) * machine().epsilon * amax;
  mant = 1;
  ex = 0;
  cond = 0;
  for (int k = 1; k <= n; ++k) {
    const real u = b[static_cast<std::int64_t>(k - 1) * n + (k - 1)];
    if (!(vk::fabs(u) > floor)) {
      if (print) inversion_discontinued(k, vk::fabs(u));
      mant = 0;
      ex = 0;
      return;
    }
    mant *= ipiv[static_cast<std::size_t>(k - 1)] != k ? -u : u;
    while (vk::fabs(mant) >= VK_R(1e15)) {
      mant *= VK_R(1e-15);
      ex += 15;
    }
    while (vk::fabs(mant) <= VK_R(1e-15)) {
      mant *= VK_R(1e15);
      ex -= 15;
    }
  }
  int lwork = -1;
  real query = 0;
  dgetri_(&n, b, &n, ipiv.data(), &query, &lwork, &info);
  lwork = std::max(n, static_cast<int>(query));
  std::vector<real> work(static_cast<std::size_t>(lwork));
  dgetri_(&n, b, &n, ipiv.data(), work.data(), &lwork, &info);
  real s2 = 0;
  for (std::int64_t k = 0; k < nn; ++k) s2 += b[k] * b[k];
  cond = vk::sqrt(s1) * vk::sqrt(s2) / n;
}
#endif

// Imaginary parts above this size make eigenvalues complex.
constexpr real imaginary_floor = VK_R(1e-6);

// Ten values a line, 13 columns with 5 significant digits.
void dump_values(const real* x, std::int64_t n) {
  std::vector<std::string> lines;
  std::string line;
  for (std::int64_t k = 0; k < n; ++k) {
    line += fortran_g(x[k], 13, 5);
    if ((k + 1) % 10 == 0 || k + 1 == n) {
      lines.push_back(line);
      line.clear();
    }
  }
  put_lines(lines);
}

}  // namespace

bool run::matrix_function(const step& st, const operand& b, bool after_coma) {
  const int op = st.opcode;
  switch (op) {
    case op_iden:
      return identity(st, b, after_coma);
    case op_diag:
      return diagonal(st, b, after_coma);
    case op_vec:
      return vec(st, b, after_coma);
    default:
      break;
  }
  if (after_coma) return dimension_error(op, pair_[0], pair_[1]);
  if (b.none) return dimension_error(op, b, b);
  operand a = b;
  if (a.plain) {
    // A plain scalar is taken as a 1-by-1 matrix.
    const real x = a.value;
    if (!result_block(0, vt_matrix, 1, 1, a)) return false;
    WK(a.loc + 4) = x;
  }
  if (op == op_rank) return rank(st, a);
  if (op == op_svd) return singular_values(st, a);
  if (a.rows != a.cols) return dimension_error(op, a, a);
  switch (op) {
    case op_inv:
      return inverse(st, a);
    case op_eigval:
    case op_eigvec:
      return eigen(st, a, op == op_eigvec);
    case op_det:
      return determinant(st, a);
    case op_trac:
      return trace(st, a);
    case op_chol:
    case op_fact:
      return cholesky(st, a, op == op_fact);
    case op_sym:
      return pack(st, a, vt_symmetric);
    case op_tri:
      return pack(st, a, vt_triangle);
    default:
      return true;
  }
}

bool run::inverse(const step& st, const operand& a) {
  const int n = static_cast<int>(a.rows);
  const std::int64_t nn = a.count();
  operand c;
  if (!result_block(st.r, vt_matrix, n, n, c)) return false;
  std::int64_t piv = 0, work = 0, scales = 0;
  if (!take(n, piv) || !take(nn, work) || !take(2 * static_cast<std::int64_t>(n), scales))
    return false;
  real* w = &WK(work);
  real* rs = &WK(scales);
  real* cs = rs + n;
  std::copy(a.data(), a.data() + nn, w);
  // Rows, then columns, are scaled by powers of two (exactly) so that each
  // has its largest element in [1, 2): the pivots are then chosen on
  // comparable rows and the result is inv(A) = C inv(R A C) R. A matrix with
  // missing values goes unscaled, for the missing-value rule.
  const bool missing = std::find(w, w + nn, miss_) != w + nn;
  for (int i = 0; i < n; ++i) rs[i] = cs[i] = 1;
  if (!missing) {
    auto power = [](real big) {
      int e = 0;
      if (big > 0) vk::frexp(big, &e);
      return vk::ldexp(VK_R(1.0), 1 - e);
    };
    for (int i = 0; i < n; ++i) {
      real big = 0;
      for (int j = 0; j < n; ++j) big = vk::fmax(big, vk::fabs(w[j * n + i]));
      rs[i] = power(big);
      for (int j = 0; j < n; ++j) w[j * n + i] *= rs[i];
    }
    for (int j = 0; j < n; ++j) {
      real big = 0;
      for (int i = 0; i < n; ++i) big = vk::fmax(big, vk::fabs(w[j * n + i]));
      cs[j] = power(big);
      for (int i = 0; i < n; ++i) w[j * n + i] *= cs[j];
    }
  }
  real mant = 1, cond = 0;
  int ex = 0, flag = 0;
  missing_rule rule;
  rule.skipmiss = skipmiss_;
  rule.warn = on(OSCOM.OWARN);
  rule.print = on(OCOM.OPUT);
#if VK_HAVE_CBLAS && !VK_QUAD
  if (!missing)
    lu_inverse(n, w, c.data(), mant, ex, cond, rule.print);
  else
#elif VK_QUAD
  if (!missing)
    blocked_gauss_jordan_inverse(n, w, &WK(piv), c.data(), mant, ex, cond, rule.print);
  else
#endif
    GJINV(n, n, w, &WK(piv), n, c.data(), mant, ex, cond, flag, rule);
  if (flag != 0) {
    missing_seen_ = true;
    if (skipmiss_) return fail("", 39003, false);
  }
  if (on(OSCOM.ODMMP))
    put_line(" DET" + fortran_g(mant, 13, 5) + fmt_int(ex, 10) + " COND NO" +
             fortran_g(cond, 13, 5));
  if (mant == 0) return fail(" ...ERROR..SINGULAR MATRIX", 39003, false);
  // Undo the scaling; adding 0 turns the elimination's negative zeros into
  // plain zeros.
  real* x = c.data();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) x[j * n + i] = x[j * n + i] * (cs[i] * rs[j]) + 0;
  return true;
}

bool run::determinant(const step& st, const operand& a) {
  const int n = static_cast<int>(a.rows);
  operand c;
  if (!result_block(st.r, vt_matrix, 1, 1, c)) return false;
  std::int64_t copy = 0;
  if (!take(static_cast<std::int64_t>(n) * n, copy)) return false;
  std::copy(a.data(), a.data() + a.count(), &WK(copy));
  real det = 0;
  int ex = 0;
  LUDET(&WK(copy), n, n, det, ex);
  WK(c.loc + 4) = det;
  if (ex != 0) put_line(" DETERMINANT SHOULD BE MULTIPLIED BY 10**" + fmt_int(ex, 5));
  return true;
}

bool run::rank(const step& st, const operand& a) {
  operand c;
  if (!result_block(st.r, vt_matrix, 1, 1, c)) return false;
  std::int64_t copy = 0, index = 0;
  if (!take(a.count(), copy) || !take(a.rows, index)) return false;
  std::copy(a.data(), a.data() + a.count(), &WK(copy));
  // A column is dependent when its best remaining pivot is within the
  // rounding that elimination leaves relative to the accepted pivots. Each
  // element already carries up to half an ulp of rounding, and a dependent
  // column's residual comes out at a few ulps (3 to 5 x epsilon for a 3 by
  // 3 rank-2 matrix scaled by 1E-20 in binary128), so the bound is
  // 10 x max(rows, columns) x epsilon of the build.
  const real tol = 10 * static_cast<real>(std::max(a.rows, a.cols)) * machine().epsilon;
  int r = 0;
  GAUSPV(&WK(copy), static_cast<int>(a.rows), static_cast<int>(a.cols), static_cast<int>(a.rows),
         &WK(index), tol, r);
  WK(c.loc + 4) = r;
  return true;
}

bool run::cholesky(const step& st, const operand& a, bool inverse_factor) {
  // The lower triangle packed into the result block, factored in place.
  if (!pack(st, a, vt_triangle)) return false;
  operand c;
  if (!record(st.r, c, true)) return false;
  const std::int64_t n = a.rows;
  real* p = c.data();
  int fault = 0;
  if (inverse_factor) {
    if (DSYMP(p, static_cast<int>(n), fault) != 0) {
      INVERR(fault);
      return fail("", 39007, false);
    }
  } else {
    if (PCHOL(p, static_cast<int>(n), fault) != 0)
      return fail(" ...ERROR..SINGULAR MATRIX", 39003, false);
    for (std::int64_t j = 1; j <= n; ++j) {
      real& d = p[packed_at64(j, j)];
      d = 1 / d;
    }
  }
  return true;
}

bool run::singular_values(const step& st, const operand& a) {
  // The decomposition writes one value per column: a matrix with fewer rows
  // than columns has no room for them.
  if (a.rows < a.cols) return dimension_error(st.opcode, a, a);
  operand c;
  if (!result_block(st.r, vt_data, a.cols, 1, c)) return false;
  std::int64_t copy = 0, work = 0;
  if (!take(a.count(), copy) || !take(a.cols, work)) return false;
  std::copy(a.data(), a.data() + a.count(), &WK(copy));
  const int failed = SVDCMP(&WK(copy), c.data(), static_cast<int>(a.rows), static_cast<int>(a.rows),
                            static_cast<int>(a.cols), &WK(work));
  if (failed > 0) return fail("", 39006, false);
  return true;
}

bool run::eigen(const step& st, const operand& a, bool vectors) {
  const std::int64_t n = a.rows;
  std::int64_t wr = 0, wi = 0, z = 0, copy = 0;
  if (!take(n, wr) || !take(n, wi) || !take(n * n, z) || !take(n * n, copy)) return false;
  std::copy(a.data(), a.data() + a.count(), &WK(copy));
  // The vectors' area starts cleared; for the values alone it is unused.
  if (vectors) std::fill(&WK(z), &WK(z) + n * n, VK_R(0.0));
  int ierr = 0;
  const int ni = static_cast<int>(n);
  EIGDRV(&WK(copy), ni, ni, &WK(wr), &WK(wi), &WK(z), ierr, vectors ? 1 : 0);
  if (on(OSCOM.ODMMP)) {
    put_line(" REAL PART OF EIGENVALUES");
    dump_values(&WK(wr), n);
    if (vectors) {
      put_line(" REAL PART OF EIGENVECTORS");
      dump_values(&WK(z), n * n);
    }
  }
  if (ierr >= 1) {
    // The values found are incomplete: the statement fails.
    return fail(" ...ERROR..ERROR FOUND IN EIGENVALUE" + fmt_int(ierr, 4), 39005, false);
  }
  bool complex = false;
  for (std::int64_t j = 0; j < n; ++j)
    if (vk::fabs(WK(wi + j)) > imaginary_floor) complex = true;
  if (complex) put_line(" ...NOTE..IMAGINARY EIGENVALUES FOUND");
  operand c;
  if (!vectors) {
    if (!result_block(st.r, vt_matrix, n, complex ? 2 : 1, c)) return false;
    std::copy(&WK(wr), &WK(wr) + n, c.data());
    if (complex) std::copy(&WK(wi), &WK(wi) + n, c.data() + n);
    return true;
  }
  for (std::int64_t j = 0; j < n; ++j) {
    real* col = &WK(z + j * n);
    real s = 0;
    for (std::int64_t i = 0; i < n; ++i) s += col[i] * col[i];
    s = vk::sqrt(s);
    if (s == 0) continue;  // a zero column stays zero
    for (std::int64_t i = 0; i < n; ++i) col[i] /= s;
  }
  if (!result_block(st.r, vt_matrix, n, complex ? 2 * n : n, c)) return false;
  std::copy(&WK(z), &WK(z) + n * n, c.data());
  if (complex) std::copy(&WK(copy), &WK(copy) + n * n, c.data() + n * n);
  return true;
}

bool run::identity(const step& st, const operand& b, bool after_coma) {
  const operand& first = after_coma ? pair_[0] : b;
  const std::int64_t n = int_arg(first.first());
  const std::int64_t k = after_coma ? int_arg(pair_[1].first()) : 1;
  if (n < 1 || k < 1) return dimension_error(st.opcode, first, after_coma ? pair_[1] : b);
  operand c;
  if (!result_block(st.r, vt_matrix, n, n, c)) return false;
  real* x = c.data();
  std::fill(x, x + n * n, VK_R(0.0));
  for (std::int64_t p = k; p <= n * n && p - k < (n - k + 1) * (n + 1); p += n + 1) x[p - 1] = 1;
  return true;
}

bool run::diagonal(const step& st, const operand& b, bool after_coma) {
  const operand& a = after_coma ? pair_[0] : b;
  const std::int64_t k = after_coma ? int_arg(pair_[1].first()) : 1;
  if (a.none || a.plain || k < 1) return dimension_error(st.opcode, a, after_coma ? pair_[1] : b);
  const std::int64_t n = a.rows;
  operand c;
  if (a.rows == a.cols) {
    if (!result_block(st.r, vt_matrix, n, 1, c)) return false;
    real* x = c.data();
    std::fill(x, x + n, VK_R(0.0));
    for (std::int64_t j = 0; k + j * (n + 1) <= n * n && j <= n - k; ++j)
      x[j] = a.data()[k - 1 + j * (n + 1)];
    return true;
  }
  if (a.cols != 1) return dimension_error(st.opcode, a, after_coma ? pair_[1] : b);
  if (!result_block(st.r, vt_matrix, n, n, c)) return false;
  real* x = c.data();
  std::fill(x, x + n * n, VK_R(0.0));
  for (std::int64_t j = 0; j <= n - k; ++j) x[k - 1 + j * (n + 1)] = a.data()[j];
  return true;
}

bool run::trace(const step& st, const operand& a) {
  operand c;
  if (!result_block(st.r, vt_data, 1, 1, c)) return false;
  real s = 0;
  for (std::int64_t i = 0; i < a.rows; ++i) {
    if (s == miss_) break;
    const real d = a.data()[i * (a.rows + 1)];
    if (skipmiss_ && d == miss_) {
      s = miss_;
      break;
    }
    s += d;
  }
  WK(c.loc + 4) = s;
  return true;
}

bool run::pack(const step& st, const operand& a, int type) {
  const std::int64_t n = a.rows;
  const std::int64_t packed = n * (n + 1) / 2;
  std::int64_t loc = 0;
  if (!take(packed + 4, loc)) return false;
  write_header(loc, type, packed, n);
  MACOPY(a.data(), &WK(loc + 4), static_cast<int>(n), 2, 1);
  operand c;
  c.plain = false;
  c.loc = loc;
  c.type = type;
  c.rows = c.cols = n;
  c.number = st.r;
  set_result(st.r, c);
  return true;
}

}  // namespace vk::expr::mx
