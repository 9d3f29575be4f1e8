// MATRIX operators: arithmetic with its scalar and conformity rules, the
// matrix product, power, relations, the argument step, copies and
// subscripts, VEC, transpose, Kronecker product, joins and pairs.
#include <algorithm>
#include <cstring>

#include "engine/core/real_format.hpp"
#include "engine/expr/matrix_run.hpp"
#include "engine/expr/messages.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/session/variables.hpp"

namespace vk::expr::mx {

namespace {

// Elements of an operand; a plain scalar is read as a 1-by-1 matrix.
const real* elements(const operand& o) { return o.plain ? &o.value : o.data(); }

// C = A B for m by k A and k by n B without missing values.
void plain_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                   std::int64_t n) {
  // Storage is column by column, so element (i, j) of an m-row matrix sits at offset j * m + i,
  // counted from 0.
  dense_product(a, b, c, m, k, n);
}

}  // namespace

// The message depends on the warning option, but the result is true either way. Callers ignore it
// and decide the outcome themselves: a zero scalar divisor fails the statement, while a zero
// inside a matrix divisor costs just that element.
bool run::divide_by_zero_warning(real d) {
  if (on(OSCOM.OWARN)) {
    put_line(" ...WARNING..ILLEGAL DIV , VALUE REPLACED BY " +
             fmt_int(static_cast<long long>(miss_), 7) + "  " + fortran_g(d, 13, 5));
  }
  return true;
}

// The caller must already have checked that a.cols equals b.rows and that both operands are
// blocks, because data() is read here without a test for plain scalars.
bool run::product(const step& st, const operand& a, const operand& b) {
  operand c;
  if (!result_block(st.r, vt_matrix, a.rows, b.cols, c)) return false;
  const std::int64_t na = a.count(), nb = b.count();
  const real* pa = a.data();
  const real* pb = b.data();
  // One missing value in either operand is enough to leave the dense kernel, which takes no
  // missing-value rule, for DGMULT, which does.
  const bool missing =
      std::find(pa, pa + na, miss_) != pa + na || std::find(pb, pb + nb, miss_) != pb + nb;
  if (!missing) {
    plain_product(pa, pb, c.data(), a.rows, a.cols, b.cols);
    return true;
  }
  int flag = 0;
  missing_rule rule;
  rule.skipmiss = skipmiss_;
  rule.warn = on(OSCOM.OWARN);
  rule.print = on(OCOM.OPUT);
  DGMULT(pa, pb, c.data(), static_cast<int>(a.rows), static_cast<int>(a.cols),
         static_cast<int>(b.cols), static_cast<int>(a.rows), static_cast<int>(b.rows),
         static_cast<int>(a.rows), flag, rule);
  if (flag != 0) missing_seen_ = true;
  return true;
}

// The order of the cases decides the meaning: two plain scalars, then division, then a scalar on
// one side, then the two matrix forms of multiplication, and last element by element for equal
// shapes. Moving a case changes which rule an operand pair falls under.
bool run::arithmetic(const step& st, const operand& a, const operand& b) {
  const int op = st.opcode;
  if (a.none || b.none) return dimension_error(op, a, b);
  // With skipmiss_ set, a missing input makes the result missing. Without it, missing_in still
  // records that one was seen but returns false, and the missing code enters the arithmetic as an
  // ordinary number.
  auto combine = [&](real x, real y) -> real {
    const bool mx = missing_in(x);
    const bool my = missing_in(y);
    if (mx || my) return miss_;
    switch (op) {
      case op_add:
        return x + y;
      case op_sub:
        return x - y;
      default:
        return x * y;
    }
  };
  operand c;
  if (a.plain && b.plain) {
    if (!result_block(st.r, vt_matrix, 1, 1, c)) return false;
    WK(c.loc + 4) = op == op_div ? a.value / b.value : combine(a.value, b.value);
    return true;
  }
  if (op == op_div) {
    if (b.plain || b.single()) {
      const real s = b.first();
      // A zero scalar divisor would spoil the whole result, so the statement stops before a result
      // block is taken.
      if (s == 0) {
        divide_by_zero_warning(s);
        return fail("", 39004, true);
      }
      if (!result_block(st.r, vt_matrix, a.rows, a.cols, c)) return false;
      const real* x = elements(a);
      real* r = c.data();
      for (std::int64_t k = 0; k < a.count(); ++k) r[k] = missing_in(x[k]) ? miss_ : x[k] / s;
      return true;
    }
    // Here only a plain scalar numerator is spread over the divisor. A 1-by-1 block counts as a
    // matrix and must match the divisor's shape.
    const bool scalar_left = a.plain;
    if (!scalar_left && (a.rows != b.rows || a.cols != b.cols)) return dimension_error(op, a, b);
    if (!result_block(st.r, vt_matrix, b.rows, b.cols, c)) return false;
    const real* x = elements(a);
    const real* y = b.data();
    real* r = c.data();
    for (std::int64_t k = 0; k < b.count(); ++k) {
      const real num = scalar_left ? x[0] : x[k];
      const real d = y[k];
      // The zero test comes before the division and stores the missing value whether or not
      // skipmiss_ is set; the remaining elements are still computed.
      if (d == 0) {
        divide_by_zero_warning(d);
        r[k] = miss_;
        continue;
      }
      const bool m1 = missing_in(num);
      const bool m2 = missing_in(d);
      r[k] = (m1 || m2) ? miss_ : num / d;
    }
    return true;
  }
  // A scalar side: a plain scalar or a 1-by-1 matrix.
  const bool b_scalar = b.plain || b.single();
  const bool a_scalar = a.plain || a.single();
  if (b_scalar || a_scalar) {
    // When both sides are single elements, b is taken as the scalar and a gives the shape, which
    // is 1 by 1 either way.
    const operand& m = b_scalar ? a : b;
    const real s = b_scalar ? b.first() : a.first();
    if (!result_block(st.r, vt_matrix, m.rows, m.cols, c)) return false;
    const real* x = elements(m);
    real* r = c.data();
    // The operands keep their written order because subtraction is not symmetric: 5 minus the
    // column 1, 2 gives 4, 3, not -4, -3.
    for (std::int64_t k = 0; k < m.count(); ++k)
      r[k] = b_scalar ? combine(x[k], s) : combine(s, x[k]);
    return true;
  }
  if (op == op_mult) {
    // This test must precede the conformity check. A column 2, 3 times the matrix with rows (1 2)
    // and (3 4) gives rows (2 4) and (9 12), though 1 column against 2 rows would not conform. A
    // 3-by-1 times a 1-by-3 fails this test and goes on to the true product, 3 by 3.
    if (a.cols == 1 && a.rows == b.rows) {
      // A column times a matrix of as many rows scales the rows.
      if (!result_block(st.r, vt_matrix, b.rows, b.cols, c)) return false;
      const real* x = a.data();
      const real* y = b.data();
      real* r = c.data();
      for (std::int64_t j = 0; j < b.cols; ++j)
        for (std::int64_t i = 0; i < b.rows; ++i)
          r[j * b.rows + i] = combine(x[i], y[j * b.rows + i]);
      return true;
    }
    if (a.cols != b.rows) return dimension_error(op, a, b);
    return product(st, a, b);
  }
  // Addition and subtraction of two matrices are what is left here, and they need equal shapes.
  if (a.rows != b.rows || a.cols != b.cols) return dimension_error(op, a, b);
  if (!result_block(st.r, vt_matrix, a.rows, a.cols, c)) return false;
  const real* x = a.data();
  const real* y = b.data();
  real* r = c.data();
  for (std::int64_t k = 0; k < a.count(); ++k) r[k] = combine(x[k], y[k]);
  return true;
}

// The power is taken element by element, not as a repeated matrix product: rows (1 2) and (3 4) to
// the power 2 give (1 4) and (9 16). The exponent must be a single value.
bool run::power(const step& st, const operand& a, const operand& b) {
  if (a.none || b.none || !(b.plain || b.single())) return dimension_error(st.opcode, a, b);
  const real e = b.first();
  const bool me = missing_in(e);
  // The size limit keeps the later cast to int in range. An exponent of 3 takes the integer form,
  // while 0.5 or a whole number beyond the limit takes the real one.
  const bool integral = e == vk::trunc(e) && vk::fabs(e) < VK_R(2147483647.0);
  operand c;
  if (!result_block(st.r, vt_matrix, a.rows, a.cols, c)) return false;
  const real* x = elements(a);
  real* r = c.data();
  for (std::int64_t k = 0; k < a.count(); ++k) {
    const bool mx = missing_in(x[k]);
    // Under skipmiss_ a missing exponent makes the entire result missing, not just one element.
    if (mx || me) {
      r[k] = miss_;
    } else if (integral) {
      r[k] = vk::pow(x[k], static_cast<int>(e));
    } else {
      r[k] = vk::pow(x[k], e);
    }
  }
  return true;
}

bool run::relation(const step& st, const operand& a, const operand& b) {
  const int op = st.opcode;
  operand c;
  // NOT is unary and reads operand b alone. Zero and negative values count as false, matching the
  // "greater than 0" test of OR and AND below: -3 gives 1 and 0.5 gives 0.
  if (op == op_not) {
    if (b.none || !b.single()) return dimension_error(op, a, b);
    if (!result_block(st.r, vt_matrix, 1, 1, c)) return false;
    WK(c.loc + 4) = b.first() <= 0 ? 1 : 0;
    return true;
  }
  if (a.none || b.none) return dimension_error(op, a, b);
  // Operand 2 is a comparison value only as a plain scalar; a matrix
  // operand 2 must have operand 1's shape.
  if (!b.plain && (a.rows != b.rows || a.cols != b.cols)) return dimension_error(op, a, b);
  if (!result_block(st.r, vt_matrix, a.rows, a.cols, c)) return false;
  const real* x = elements(a);
  const real* y = elements(b);
  real* r = c.data();
  for (std::int64_t k = 0; k < a.count(); ++k) {
    const real u = x[k];
    // A plain b is reused for each element; otherwise the shape check above guarantees that k is
    // valid in both operands.
    const real v = b.plain ? y[0] : y[k];
    bool t = false;
    switch (op) {
      case op_eq:
        t = u == v;
        break;
      case op_ne:
        t = u != v;
        break;
      case op_lt:
        t = u < v;
        break;
      case op_le:
        t = u <= v;
        break;
      case op_gt:
        t = u > v;
        break;
      case op_ge:
        t = u >= v;
        break;
      case op_or:
        t = u > 0 || v > 0;
        break;
      // Whatever opcode remains is evaluated as AND, so a new relation needs its own case above
      // this one.
      default:
        t = u > 0 && v > 0;
        break;
    }
    r[k] = t ? 1 : 0;
  }
  return true;
}

// The useful outcome is the state left in pair_ and the range fields, which the step that follows
// reads when called with after_coma. Another "," step overwrites it. The saved operands hold block
// locations, not copies of the elements, so those blocks must stay intact until then.
bool run::coma(const step& st, const operand& a, const operand& b) {
  pair_[0] = a;
  pair_[1] = b;
  auto range = [](const operand& o, std::int64_t& first, std::int64_t& last) {
    first = int_arg(o.first());
    // A 2-by-1 block, the shape semi builds, is read as first;last: 2;4 gives 2 to 4. Any other
    // operand gives its first element as both ends, so 3 means 3 to 3.
    last = (!o.plain && o.rows == 2 && o.cols == 1) ? int_arg(o.at(2)) : first;
  };
  range(a, row_first_, row_last_);
  range(b, col_first_, col_last_);
  if (on(OSCOM.ODMMP)) {
    // Operand 1's block, both operand numbers beside the last temporary
    // slot, and the row range.
    const int last_temp = p_.first_const() - 1;
    put_lines({" N2ADD INC D1 D2" + fmt_int(a.loc, 12) + fmt_int(a.plain ? 0 : 1, 12) +
                   fmt_int(a.rows, 12) + fmt_int(a.cols, 12),
               " N2X MCE XN2 XN22" + fmt_int(a.number, 12) + fmt_int(last_temp, 12) +
                   fmt_int(row_first_, 12) + fmt_int(row_last_, 12),
               " N3X MCE" + fmt_int(b.number, 12) + fmt_int(last_temp, 12)});
  }
  // The step's slot still needs a value, so it receives a single zero.
  operand c;
  if (!result_block(st.r, vt_matrix, 1, 1, c)) return false;
  WK(c.loc + 4) = 0;
  return true;
}

// Without operand a this copies or negates the whole of b. With it, b or the saved ranges are
// subscripts into a, and the selected elements are copied or negated.
bool run::copy(const step& st, const operand& a, const operand& b, bool after_coma) {
  const bool negate = st.opcode == op_neg;
  operand c;
  if (a.none) {
    if (b.none) return dimension_error(st.opcode, a, b);
    if (b.plain) {
      if (!result_block(st.r, vt_data, 1, 1, c)) return false;
      WK(c.loc + 4) = negate ? -b.value : b.value;
      return true;
    }
    if (!result_block(st.r, b.type == vt_data ? vt_data : vt_matrix, b.rows, b.cols, c))
      return false;
    const real* x = b.data();
    real* r = c.data();
    if (!negate) {
      std::copy(x, x + b.count(), r);
    } else {
      // Under skipmiss_ a missing value must keep its exact code, since a flipped sign would no
      // longer compare equal to miss_.
      for (std::int64_t k = 0; k < b.count(); ++k) r[k] = missing_in(x[k]) ? miss_ : -x[k];
    }
    return true;
  }
  if (a.plain) return dimension_error(st.opcode, a, b);
  std::int64_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
  if (after_coma) {
    r1 = row_first_;
    r2 = row_last_;
    c1 = col_first_;
    c2 = col_last_;
    if (on(OSCOM.ODMMP))
      put_line(" MROWS MCOLS" + fmt_int(r1, 10) + fmt_int(r2, 10) + fmt_int(c1, 10) +
               fmt_int(c2, 10));
  } else {
    // A lone subscript picks one row of column 1. Values below 1 are refused, so the "all" and
    // "all but k" forms need the pair.
    r1 = r2 = int_arg(b.first());
    c1 = c2 = 1;
    if (r1 < 1) return dimension_error(st.opcode, a, b);
  }
  // A range first;last, 0 for all, or -k for all but k; each checked
  // against the matrix.
  auto count = [](std::int64_t first, std::int64_t last, std::int64_t size) -> std::int64_t {
    // For size 5, 0 gives 5, -2 gives 4, the range 2;4 gives 3, and -6 or 4;2 gives -1 for
    // invalid. Dropping the sole row of a one-row matrix gives 0, which the test below also
    // refuses.
    if (first == 0) return size;
    if (first < 0) return -first <= size ? size - 1 : -1;
    if (last < first || last > size) return -1;
    return last - first + 1;
  };
  const std::int64_t nr = count(r1, r2, a.rows);
  const std::int64_t nc = count(c1, c2, a.cols);
  if (nr < 1 || nc < 1) return dimension_error(st.opcode, a, b);
  // The result type follows the subscript operand, not the matrix being read, and more than one
  // column forces the matrix type.
  const int type = b.plain || b.type == vt_data ? vt_data : vt_matrix;
  if (!result_block(st.r, nc > 1 ? vt_matrix : type, nr, nc, c)) return false;
  const real* x = a.data();
  real* r = c.data();
  // This must accept exactly as many indexes as count reported, because the block was sized from
  // those counts and k is not checked against its end.
  auto selected = [](std::int64_t first, std::int64_t last, std::int64_t i) {
    if (first == 0) return true;
    if (first < 0) return i != -first;
    return i >= first && i <= last;
  };
  // Output fills column by column. Rows 2;3 and column -1 of a 3-by-3 matrix read offsets 4, 5, 7
  // and 8.
  std::int64_t k = 0;
  for (std::int64_t j = 1; j <= a.cols; ++j) {
    if (!selected(c1, c2, j)) continue;
    for (std::int64_t i = 1; i <= a.rows; ++i) {
      if (!selected(r1, r2, i)) continue;
      const real v = x[(j - 1) * a.rows + (i - 1)];
      r[k++] = negate ? (missing_in(v) ? miss_ : -v) : v;
    }
  }
  return true;
}

// Only the shape changes: elements keep their storage order, so a straight copy is enough. The
// default is one long column; after a "," step the second argument is the row count.
bool run::vec(const step& st, const operand& b, bool after_coma) {
  const operand& a = after_coma ? pair_[0] : b;
  if (a.plain || a.none) return dimension_error(st.opcode, a, b);
  std::int64_t rows = a.count();
  int type = a.type == vt_data ? vt_data : vt_matrix;
  if (after_coma) {
    const std::int64_t r = int_arg(pair_[1].first());
    // The row count must divide the element count exactly. Six elements accept 3, giving 3 by 2,
    // but refuse 4.
    if (r < 1 || r > a.count() || a.count() % r != 0)
      return dimension_error(st.opcode, a, pair_[1]);
    rows = r;
    type = pair_[1].plain || pair_[1].type == vt_data ? vt_data : vt_matrix;
  }
  const std::int64_t cols = a.count() / rows;
  operand c;
  if (!result_block(st.r, cols > 1 ? vt_matrix : type, rows, cols, c)) return false;
  std::copy(a.data(), a.data() + a.count(), c.data());
  return true;
}

bool run::transpose(const step& st, const operand& a, const operand& b) {
  if (a.plain || a.none) return dimension_error(st.opcode, a, b);
  operand c;
  if (!result_block(st.r, vt_matrix, a.cols, a.rows, c)) return false;
  const real* x = a.data();
  real* r = c.data();
  // In a 2-by-3 matrix the element in row 1, column 2 moves from offset 2 to offset 1 of the
  // 3-by-2 result.
  for (std::int64_t j = 0; j < a.cols; ++j)
    for (std::int64_t i = 0; i < a.rows; ++i) r[i * a.cols + j] = x[j * a.rows + i];
  return true;
}

bool run::kron(const step& st, const operand& a, const operand& b) {
  if (a.none || b.none) return dimension_error(st.opcode, a, b);
  operand c;
  if (!result_block(st.r, vt_matrix, a.rows * b.rows, a.cols * b.cols, c)) return false;
  const real* x = elements(a);
  const real* y = elements(b);
  real* r = c.data();
  // The loops run over columns of a, columns of b, rows of a, then rows of b, which is the
  // result's own storage order, so k just counts up. Row (1 2) with column (3, 4) stores 3, 4, 6,
  // 8. Reordering the loops would scramble the result.
  std::int64_t k = 0;
  for (std::int64_t j = 0; j < a.cols; ++j)
    for (std::int64_t h = 0; h < b.cols; ++h)
      for (std::int64_t i = 0; i < a.rows; ++i)
        for (std::int64_t l = 0; l < b.rows; ++l) {
          const real u = x[j * a.rows + i];
          const real v = y[h * b.rows + l];
          r[k++] = skipmiss_ && (u == miss_ || v == miss_) ? miss_ : u * v;
        }
  return true;
}

bool run::concat(const step& st, const operand& a, const operand& b) {
  if (a.none || b.none || a.rows != b.rows) return dimension_error(st.opcode, a, b);
  operand c;
  if (!result_block(st.r, vt_matrix, a.rows, a.cols + b.cols, c)) return false;
  // With columns stored one after another and equal row counts, joining side by side is just b's
  // elements placed after a's.
  std::copy(elements(a), elements(a) + a.count(), c.data());
  std::copy(elements(b), elements(b) + b.count(), c.data() + a.count());
  return true;
}

// Stacks two single values into a 2-by-1 block, which coma then reads as a first;last range.
bool run::semi(const step& st, const operand& a, const operand& b) {
  if (a.none || b.none || !a.single() || !b.single()) return dimension_error(st.opcode, a, b);
  operand c;
  if (!result_block(st.r, vt_matrix, 2, 1, c)) return false;
  // Four header words precede the data, so elements 1 and 2 are at loc + 4 and loc + 5.
  WK(c.loc + 4) = a.first();
  WK(c.loc + 5) = b.first();
  return true;
}

}  // namespace vk::expr::mx
