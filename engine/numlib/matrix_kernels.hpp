// General (non-symmetric) matrix kernels in column-major storage with
// leading dimensions: determinant by elimination, rank by pivoted
// elimination, products, Gauss-Jordan inverse and layout copies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Engine switches the missing-value rule of the product and the inverse
// depend on (SET SKIPMISS, SET WARN and the output record's print switch).
struct missing_rule {
  bool skipmiss = false;
  bool warn = false;
  bool print = true;
};

// Determinant of the n by n matrix a (destroyed) as mantissa x 10^exponent,
// the exponent a multiple of 15. n < 1 gives 1 x 10^0.
void LUDET(real* a, int n, int lda, real& mantissa, int& exponent);

// Pivoted forward elimination through the row index vector p (m reals,
// output); columns whose best pivot is at most tol times the reference
// pivot size are skipped. Returns the rank, also stored in r.
int GAUSPV(real* a, int m, int ncol, int lda, real* p, real tol, int& r);

// y(i) = sum_j a(j, i) x(j), i = 1..n; a is m by n with leading dimension m.
void MTVEC(const real* a, const real* x, real* y, int n, int m);

// z = a x + y.
void AXPYZ(int n, real* z, real a, const real* x, const real* y);

// C (m by n) = A (m by k) B (k by n) with the engine's missing-value rule.
// missflag is a logical word (-1 true) set when a missing element is met.
void DGMULT(const real* a, const real* b, real* c, int m, int k, int n, int lda, int ldb, int ldc,
            int& missflag, const missing_rule& rule);

// C (m by n) = A (m by k) B (k by n), leading dimensions m, k and m, no
// missing-value rule: the general matrix product of BLAS in the binary64
// build; in binary128 the sliced product when every side is 32 or more
// and BLAS is there, the blocked loop otherwise.
void dense_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                   std::int64_t n);

// The engine's own product loop behind dense_product: each element the sum
// of a(i,l) b(l,j) in ascending order of l, zero elements of B left out.
void blocked_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                     std::int64_t n);

#if VK_HAVE_CBLAS && VK_QUAD
// The binary128 product through binary64 BLAS on exact slices of the
// elements: each element's error is at most 2^-114 times sum |a||b| plus
// its one final rounding, or else it is the plain sum. False, with c
// untouched, when an element is infinite, NaN, subnormal or beyond
// 2^+-4000, or k exceeds 2^20.
bool sliced_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                    std::int64_t n);

// A binary128 matrix cut once into the slices of the sliced product, for
// many products of its blocks with vectors: each product is a few binary64
// BLAS calls over the slices, with the sliced product's error bound per
// element (or the element's plain sum where the bound does not hold).
class sliced_matrix {
 public:
  // Cuts the m by k matrix a (leading dimension lda), which must then stay
  // as it is while products are asked; false, with nothing cut, when an
  // element is infinite, NaN, subnormal or beyond 2^+-4000, or k exceeds 2^20.
  bool cut(const real* a, std::int64_t m, std::int64_t k, std::int64_t lda);
  // y = B x for the block B of rows r0 .. r0+rows-1 and columns c0 ..
  // c0+cols-1 (x: cols reals, y: rows reals).
  void multiply(std::int64_t r0, std::int64_t rows, std::int64_t c0, std::int64_t cols,
                const real* x, real* y);

 private:
  struct freed {
    void operator()(void* p) const;
  };
  const real* a_ = nullptr;
  std::int64_t m_ = 0, k_ = 0, lda_ = 0;
  // The slices by rows, one matrix after another, in space of large pages
  // kept for the next cut.
  std::unique_ptr<char, freed> space_;
  std::size_t space_bytes_ = 0;
  float* cut_ = nullptr;
  std::vector<int> grid_;
  // The vector's slices.
  std::vector<double> xs_;
};

// Columns added one at a time (those of a panel as it grows), each cut once
// into sliced_matrix's slices on the grid of its own largest element, for
// products of their rows and of their columns with vectors. An element's
// error is the sliced product's bound plus its one final rounding, or it is
// the plain sum in ascending order of the terms where the bound does not
// hold.
class sliced_columns {
 public:
  // Room for `capacity` columns of m rows; no column held.
  void reset(std::int64_t m, std::int64_t capacity);
  // Adds column number count(), x (m reals); false, with nothing added,
  // when an element is infinite, NaN, subnormal or beyond 2^+-4000 or the
  // room is full.
  bool add(const real* x);
  std::int64_t count() const { return n_; }
  // y(i) = sum over j < cols of C(r0 + i, j) x(j), i < rows.
  void rows_times(std::int64_t r0, std::int64_t rows, std::int64_t cols, const real* x, real* y);
  // y(j) = sum over i < rows of C(r0 + i, j) x(i), j < cols.
  void columns_times(std::int64_t r0, std::int64_t rows, std::int64_t cols, const real* x, real* y);

 private:
  std::int64_t m_ = 0, capacity_ = 0, n_ = 0;
  std::vector<real> values_;
  std::vector<int> grid_;
  // Slice s of element (i, j) at (s - 1) m capacity + i capacity + j by
  // rows, + j m + i by columns.
  std::vector<float> by_rows_, by_columns_;
  std::vector<double> xs_;
};
#endif

// Inverse of a (n by n, unchanged) into b by Gauss-Jordan elimination with
// row pivoting; determinant as mantissa x 10^exponent and a condition
// estimate. On a failed pivot the three outputs are 0.
void GJINV(int n, int lda, const real* a, real* pivots, int ldb, real* b, real& detmant,
           int& detexp, real& cond, int& missflag, const missing_rule& rule);

// GJINV's inverse, outputs and diagnostics for a matrix without missing
// values, the elimination taken a panel of columns at a time: the panel's
// own columns step by step, then every other column at once through
// dense_product, which carries the n^3 work (in binary128 through the
// sliced product). The pivots are chosen as GJINV chooses them.
void blocked_gauss_jordan_inverse(int n, const real* a, real* pivots, real* b, real& detmant,
                                  int& detexp, real& cond, bool print);

// The diagnostic of an inversion stopped at a pivot that is numerically
// zero: an empty line, then the step and the pivot's magnitude.
void inversion_discontinued(int step, real magnitude);

// Copies between a full n by n array f and a packed lower triangle by rows
// p (kinds 2: f to p, 3: p to symmetric f, 4: p to lower-triangular f), or
// every stride-th element of a vector of length n (any other kind).
void MACOPY(real* f, real* p, int n, int kind, int stride);

}  // namespace vk
