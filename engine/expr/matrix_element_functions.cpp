// MATRIX element functions (EXP, ABS, LOG, INT, SQRT, DUM, SIN, NCDF, LGAM),
// the column functions (LAG, SUM, DATA), the sequences (SEAS, TIME), the
// random matrices (UNI, NOR, SAMP) and the rounding step.
#include <algorithm>

#include "engine/core/constants.hpp"
#include "engine/expr/matrix_run.hpp"
#include "engine/expr/messages.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/session/variables.hpp"

namespace vk::expr::mx {

namespace {

// Computes the results of the function steps that work element by element, down a column, or from
// a size alone. A step's argument is b, or the two operands in pair_ when the step follows a
// comma. Arguments are checked before result_block() reserves and registers the output, which the
// loops then fill column by column. elements() lets those loops read a scalar through a pointer to
// its own value field, as if it were an array of one. Inadmissible elements become the missing
// code and the loop goes on, while unsuitable arguments end the statement through
// dimension_error().
const real* elements(const operand& o) { return o.plain ? &o.value : o.data(); }

// Truncation toward zero through a 32-bit integer; false outside its range.
bool int32_trunc(real x, real& r) {
  // Both bounds are exclusive because truncation comes afterwards: -2147483648.5 still becomes
  // -2147483648, whereas 2147483648 does not fit. NaN fails the comparison and is refused too.
  if (!(x > VK_R(-2147483649.0) && x < VK_R(2147483648.0))) return false;
  r = static_cast<real>(static_cast<std::int32_t>(vk::trunc(x)));
  return true;
}

}  // namespace

// Only prints, and only when OSCOM.OWARN is on; storing the missing code is left to the caller.
// The name is padded to four characters to keep the message aligned.
bool run::illegal(const char* name, real x) {
  if (on(OSCOM.OWARN)) {
    std::string n(name);
    n.resize(4, ' ');
    put_line(" ...WARNING..ILLEGAL " + n + ", VALUE REPLACED BY " +
             fmt_int(static_cast<long long>(miss_), 7) + "  " + fortran_g(x, 13, 5));
  }
  return true;
}

// Produces a full matrix of the argument's shape, or one with twice the columns for the complex
// forms of EXP and LOG. Packed arguments were already expanded by record(), so rows times columns
// elements can be read.
bool run::element_function(const step& st, const operand& b, bool after_coma) {
  const int op = st.opcode;
  const bool pair = after_coma && (op == op_exp || op == op_log);
  // Only EXP and LOG have a two-argument form; the other functions refuse a pair.
  if (after_coma && !pair) return dimension_error(op, pair_[0], pair_[1]);
  const operand& a = pair ? pair_[0] : b;
  if (a.none) return dimension_error(op, a, b);
  const std::int64_t n = a.count();
  const real* x = elements(a);
  operand c;
  if (pair) {
    // Complex forms: exp(a + ib) and log(x + iy), real parts then imaginary.
    const operand& o = pair_[1];
    // The imaginary part must match the real part's shape, unless it is a plain number, which then
    // serves for every element.
    if (!o.plain && (o.rows != a.rows || o.cols != a.cols)) return dimension_error(op, a, o);
    if (!result_block(st.r, vt_matrix, a.rows, 2 * a.cols, c)) return false;
    const real* y = elements(o);
    real* re = c.data();
    // The imaginary columns follow the real ones: for 3 by 2 arguments the result is 3 by 4 and
    // the imaginary part starts at the seventh element.
    real* im = re + n;
    const real cap = machine().exlim;
    for (std::int64_t k = 0; k < n; ++k) {
      const real u = x[k];
      const real v = o.plain ? y[0] : y[k];
      const bool mu = missing_in(u);
      const bool mv = missing_in(v);
      if (op == op_exp) {
        if (mu || mv) {
          re[k] = im[k] = miss_;
          continue;
        }
        // Limiting the exponent to the machine bound caps the result for extreme arguments instead
        // of letting exp run further.
        const real m = vk::exp(std::clamp(u, -cap, cap));
        re[k] = m * vk::cos(v);
        im[k] = m * vk::sin(v);
      } else if (u == 0 || mv) {
        // A zero real part gives a warning and two missing values whatever the imaginary part is;
        // a missing imaginary part alone gives them silently.
        if (u == 0) illegal("LOG", u);
        re[k] = im[k] = miss_;
      } else {
        // Modulus and angle: for 3 and 4 the real part is log(5), about 1.609, and the imaginary
        // part atan2(4, 3), about 0.927. A negative real part is accepted.
        re[k] = vk::log(vk::hypot(u, v));
        im[k] = vk::atan2(v, u);
      }
    }
    return true;
  }
  if (!result_block(st.r, vt_matrix, a.rows, a.cols, c)) return false;
  real* r = c.data();
  const real cap = machine().exlim;
  for (std::int64_t k = 0; k < n; ++k) {
    const real u = x[k];
    // INT and DUM are settled before missing_in() is called, so they treat the missing code like
    // an ordinary number.
    switch (op) {
      case op_int:
        if (!int32_trunc(u, r[k])) {
          illegal("INT", u);
          r[k] = miss_;
        }
        continue;
      case op_dum:
        r[k] = u > 0 ? 1 : 0;
        continue;
      default:
        break;
    }
    const bool mu = missing_in(u);
    switch (op) {
      case op_log:
        if (u > 0 && !mu) {
          r[k] = vk::log(u);
        } else {
          // LOG warns for a missing element as well; SQRT and LGAM warn only for negative ones.
          illegal("LOG", u);
          r[k] = miss_;
        }
        break;
      case op_sqrt:
        if (u >= 0 && !mu) {
          r[k] = vk::sqrt(u);
        } else {
          if (!mu) illegal("SQRT", u);
          r[k] = miss_;
        }
        break;
      case op_lgam:
        if (u >= 0 && !mu) {
          r[k] = GAMLN(u);
        } else {
          if (!mu) illegal("LGAM", u);
          r[k] = miss_;
        }
        break;
      case op_exp:
        r[k] = mu ? miss_ : vk::exp(std::clamp(u, -cap, cap));
        break;
      case op_abs:
        r[k] = mu ? miss_ : vk::fabs(u);
        break;
      case op_sin:
        r[k] = mu ? miss_ : vk::sin(u);
        break;
      case op_ncdf:
        r[k] = mu ? miss_ : CDFNOR(u);
        break;
      default:
        r[k] = u;
        break;
    }
  }
  return true;
}

// Each case checks its own arguments, since the number of arguments and the need for a matrix
// differ by function.
bool run::generator(const step& st, const operand& b, bool after_coma) {
  const int op = st.opcode;
  operand c;
  const operand& a1 = after_coma ? pair_[0] : b;
  // Without a comma a2 is the same operand as a1. It is therefore read as a second argument only
  // under after_coma, with a default otherwise.
  const operand& a2 = after_coma ? pair_[1] : b;
  switch (op) {
    case op_recode:
      // Rounds by truncating x + 0.5, so 2.6 becomes 3 and 2.4 becomes 2. The result is a plain
      // number, not a block.
      if (!after_coma) set_scalar_result(st.r, static_cast<real>(int_arg(b.first() + VK_R(0.5))));
      return true;
    case op_uni:
    case op_nor: {
      const std::int64_t r = int_arg(a1.first());
      const std::int64_t k = after_coma ? int_arg(a2.first()) : 1;
      if (r < 1 || k < 1) return dimension_error(op, a1, a2);
      if (!result_block(st.r, vt_matrix, r, k, c)) return false;
      real* x = c.data();
      // One draw per element, column by column; changing this order would change the matrix
      // obtained from the same random sequence.
      for (std::int64_t i = 0; i < r * k; ++i) x[i] = op == op_uni ? next_uniform() : next_normal();
      return true;
    }
    case op_time: {
      const std::int64_t n = int_arg(a1.first());
      const real s = after_coma ? a2.first() : VK_R(0.0);
      if (n < 1) return dimension_error(op, a1, a2);
      if (!result_block(st.r, vt_matrix, n, 1, c)) return false;
      real* x = c.data();
      // The optional second argument shifts the sequence: size 4 and shift 10 give 11, 12, 13, 14.
      for (std::int64_t i = 0; i < n; ++i) x[i] = s + static_cast<real>(i + 1);
      return true;
    }
    case op_seas: {
      if (!after_coma) return dimension_error(op, b, b);
      const std::int64_t n = int_arg(a1.first());
      const std::int64_t k = int_arg(a2.first());
      if (n <= 0 || k == 0) return dimension_error(op, a1, a2);
      // The sign of k selects the pattern and its size the number of columns. Negating is safe
      // from overflow because int_arg() stays within a quarter of the range.
      const std::int64_t w = k > 0 ? k : -k;
      if (!result_block(st.r, vt_matrix, n, w, c)) return false;
      real* x = c.data();
      std::fill(x, x + n * w, VK_R(0.0));
      if (k > 0) {
        // Column j marks every k-th row starting at row j: with n = 5 and k = 2, column 1 has ones
        // in rows 1, 3 and 5, column 2 in rows 2 and 4.
        for (std::int64_t j = 1; j <= w; ++j)
          for (std::int64_t i = j; i <= n; i += k) x[(j - 1) * n + i - 1] = 1;
      } else {
        // Each column marks one run of m consecutive rows. With n = 7 and k = -2, m is 3: rows 1
        // to 3 go to column 1, rows 4 to 6 to column 2, and row 7 stays zero.
        const std::int64_t m = n / w;
        for (std::int64_t j = 1; j <= w; ++j)
          for (std::int64_t i = (j - 1) * m + 1; i <= j * m; ++i) x[(j - 1) * n + i - 1] = 1;
      }
      return true;
    }
    case op_data: {
      if (!after_coma || a1.none || a1.plain) return dimension_error(op, a1, a2);
      const std::int64_t k = int_arg(a2.first());
      // k counts elements down the columns from 1, so 4 in a 3 by 2 matrix picks the top of column
      // 2.
      if (k < 1 || k > a1.count()) return dimension_error(op, a1, a2);
      if (!result_block(st.r, vt_data, 1, 1, c)) return false;
      WK(c.loc + 4) = a1.at(k);
      return true;
    }
    case op_lags: {
      if (a1.none) return dimension_error(op, a1, a2);
      const std::int64_t n = after_coma ? int_arg(a2.first()) : 1;
      if (n < 0) return dimension_error(op, a1, a2);
      if (!result_block(st.r, vt_matrix, a1.rows, a1.cols, c)) return false;
      const real* x = elements(a1);
      real* r = c.data();
      for (std::int64_t j = 0; j < a1.cols; ++j)
        for (std::int64_t i = 0; i < a1.rows; ++i)
          r[j * a1.rows + i] = i < n ? -VK_R(0.0) : x[j * a1.rows + i - n];
      return true;
    }
    case op_sum: {
      if (after_coma || a1.none) return dimension_error(op, a1, a2);
      if (!result_block(st.r, vt_matrix, a1.rows, a1.cols, c)) return false;
      const real* x = elements(a1);
      real* r = c.data();
      for (std::int64_t j = 0; j < a1.cols; ++j) {
        // The running total restarts with each column.
        real s = 0;
        for (std::int64_t i = 0; i < a1.rows; ++i) {
          const real u = x[j * a1.rows + i];
          if (s != miss_) {
            if (missing_in(u)) {
              // Once missing, the total stays missing to the end of the column: 1, 2, missing, 4
              // gives 1, 3, missing, missing.
              s = miss_;
            } else {
              s += u;
            }
          }
          r[j * a1.rows + i] = s;
        }
      }
      return true;
    }
    case op_samp: {
      if (a1.none || a1.plain) return dimension_error(op, a1, a2);
      const std::int64_t n = after_coma ? int_arg(a2.first()) : a1.rows;
      if (n < 1) return dimension_error(op, a1, a2);
      if (!result_block(st.r, vt_matrix, n, a1.cols, c)) return false;
      const real* x = a1.data();
      real* r = c.data();
      for (std::int64_t l = 0; l < n; ++l) {
        const real u = next_uniform();
        // Maps the draw to a row from 1 to rows: with 4 rows, 0.6 gives 1 + 2.4 = 3.4, hence row
        // 3. The minimum keeps a draw at the very top of its range within the matrix.
        const std::int64_t i =
            std::min<std::int64_t>(int_arg(1 + u * static_cast<real>(a1.rows)), a1.rows);
        // All columns use the same drawn row, so values that belong together stay together. Rows
        // are drawn independently and can repeat.
        for (std::int64_t j = 0; j < a1.cols; ++j) r[j * n + l] = x[j * a1.rows + i - 1];
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace vk::expr::mx
