// The MATRIX command: runs one compiled matrix statement. Every
// intermediate result is a block above the next-free word of the work
// array; the END step stores the final value into the target, which takes
// the value's type and shape (or, subscripted, receives it in place).
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/dataio/scratch_variables.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/expr/matrix_run.hpp"
#include "engine/expr/messages.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/variables.hpp"

namespace vk {

// Runs a compiled matrix statement from its first step to its END step. GENC is called with the
// matrix flag OCOM.OMAT set, and MATRIX builds a run whose execute() loads the operands of each
// step through record(), dispatches on the opcode and files the result under the step's slot,
// where later steps find it. Results are stacked in the work array by take(), which only moves
// top_ upward. Helpers return false once the statement must stop, and execute() passes that on at
// once. END hands the last result to assign(), which picks the storage and sets the result cells
// for rows and columns.
void MATRIXC() {
  OCOM.OMAT = T_;
  GENC();
  OCOM.OMAT = F_;
}

namespace expr {

// The run object lives for one statement, so its temporaries and its top_ mark vanish on return;
// true means the statement reached its end without a failing step.
bool MATRIX(program& prog) {
  trace_if("MATRIX");
  mx::run r(prog);
  return r.execute();
}

}  // namespace expr

namespace expr::mx {

// Turns a real argument into an integer by truncation toward zero, so 2.9 gives 2 and -2.9 gives
// -2. Values outside the 64-bit range are replaced first, because casting them would be undefined.
std::int64_t int_arg(real x) {
  constexpr real big = VK_R(9.0e18);
  // The negated comparison also catches NaN, which lands on the large positive limit. A quarter of
  // the maximum leaves headroom for small additions by the callers.
  if (!(x < big)) return std::numeric_limits<std::int64_t>::max() / 4;
  if (!(x > -big)) return std::numeric_limits<std::int64_t>::min() / 4;
  return static_cast<std::int64_t>(vk::trunc(x));
}

// Allots one operand and one filled mark per temporary slot, that is from first_temp() up to
// first_const(). top_ starts at the last used word, ADDCOM.LASADD, so the blocks of this run lie
// above the stored variables. The missing code and the skip switch are read once and hold for the
// whole run.
run::run(program& p) : p_(p) {
  const std::size_t n = static_cast<std::size_t>(std::max(p.first_const() - p.first_temp(), 0));
  temps_.assign(n, operand{});
  has_temp_.assign(n, 0);
  top_ = ADDCOM.LASADD;
  miss_ = XLSCOM.XMISS;
  skipmiss_ = on(OSCOM.OSMISS);
}

// Returns false in every case, so a caller can print, raise the error and leave with a single
// return statement. An empty line raises the error without printing.
bool run::fail(const std::string& line, std::int32_t code, bool scan) {
  if (!line.empty()) put_line(line);
  raise_error(code, scan);
  return false;
}

// Reports the shapes of both operands under the name of the operation and returns false, like
// fail(). Where only one operand matters, callers pass it twice or pass an empty one.
bool run::dimension_error(int opcode, const operand& a, const operand& b) {
  put_lines({" ...ERROR..INVALID " + std::string(op_table(opcode).name) + " FUNCTION",
             " ...MATRIX DIMENSIONS: " + fmt_int(a.rows, 5) + " BY " + fmt_int(a.cols, 5) +
                 "    OR    " + fmt_int(b.rows, 5) + " BY " + fmt_int(b.cols, 5)});
  raise_error(39001, true);
  return false;
}

// Reserves words above top_ and returns the first of them in loc. With top_ at 100 a request for
// 10 words gives loc 101 and leaves top_ at 110. Nothing is handed back during a run, so earlier
// results stay valid for later steps.
bool run::take(std::int64_t words, std::int64_t& loc) {
  // The limit is compared by subtraction, since top_ + words could overflow for a huge request.
  if (words < 0 || top_ > ADDCOM.MAXADD - words) {
    // A negative count stands for a size beyond any work array.
    ADDCOM.NEED = words < 0 ? std::numeric_limits<std::int64_t>::max() / 16 : top_ + words;
    NOCORE();
    set_err(39008);
    return false;
  }
  loc = top_ + 1;
  top_ += words;
  return true;
}

// Creates the block for a step's result, writes its header and registers it under slot. The
// elements are not set here: the caller must fill them. A 3 by 2 result takes 10 words, with
// elements at loc + 4 to loc + 9.
bool run::result_block(std::int32_t slot, int type, std::int64_t rows, std::int64_t cols,
                       operand& out) {
  // The block is the elements and a header of 4 words.
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() - 4;
  // Dividing instead of multiplying detects a product that would overflow. Such a size is passed
  // on as -1, so it ends in the same out-of-space path as a request that is merely too large.
  if (rows < 0 || cols < 0 || (cols > 0 && rows > most / cols)) return take(-1, out.loc);
  std::int64_t loc = 0;
  if (!take(rows * cols + 4, loc)) return false;
  out = operand{};
  out.plain = false;
  out.loc = loc;
  out.type = type;
  out.rows = rows;
  out.cols = cols;
  out.number = slot;
  write_header(loc, type, rows * cols, cols);
  set_result(slot, out);
  return true;
}

// Slots outside the temporaries are ignored. The operand is copied, but its elements stay in the
// work array, so the copy refers to the same block.
void run::set_result(std::int32_t slot, const operand& o) {
  const std::int64_t k = slot - p_.first_temp();
  if (k < 0 || k >= static_cast<std::int64_t>(temps_.size())) return;
  temps_[static_cast<std::size_t>(k)] = o;
  has_temp_[static_cast<std::size_t>(k)] = 1;
}

// The number goes both into the program's value table and into the temporaries; record() looks at
// the temporaries first.
void run::set_scalar_result(std::int32_t slot, real x) {
  p_.v[static_cast<std::size_t>(slot)] = x;
  operand o;
  o.value = x;
  o.number = slot;
  set_result(slot, o);
}

// Expands a symmetric or triangular operand to a full square block, so the operations need to
// handle only one layout. Only the caller's operand is redirected to the new block; the packed
// source is left as it was. For order 3 the new block takes 9 + 4 = 13 words.
bool run::unfold(operand& o) {
  if (o.type != vt_symmetric && o.type != vt_triangle) return true;
  const std::int64_t n = o.cols;
  operand full;
  std::int64_t loc = 0;
  if (!take(n * n + 4, loc)) return false;
  write_header(loc, vt_matrix, n * n, n);
  MACOPY(&WK(loc + 4), o.data(), static_cast<int>(n), o.type == vt_symmetric ? 3 : 4, 1);
  o.loc = loc;
  o.type = vt_matrix;
  o.rows = o.cols = n;
  return true;
}

// Describes a variable, or one column of it, as an operand. A variable held in the work array is
// used where it lies, without a copy, so steps must not write through this operand.
bool run::variable_record(std::int64_t ref, operand& o) {
  const std::int64_t slot = ref_slot(ref);
  const std::int64_t column = ref_column(ref);
  std::int32_t r32 = static_cast<std::int32_t>(slot);
  std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
  int type = 0;
  INFO(r32, start, spacing, type, length, cols);
  o.plain = false;
  o.type = type;
  if (start <= 0 || spacing == 0 || type < 1) {
    o.rows = o.cols = 0;
    return true;  // no elements: the caller's dimension check refuses it
  }
  if (spacing < 0) {
    // Kept on the scratch unit: copied back into the statement's space.
    std::int64_t loc = 0;
    if (!take(length + 4, loc)) return false;
    std::int64_t position = loc + 4, stride = spacing;
    LOADD(r32, position, stride, type, length, cols, &WK(loc + 4));
    // LOADD's outcome is read from the ODONT flag; the space already taken is simply abandoned
    // with the run.
    if (on(OCOM.ODONT)) return false;
    write_header(loc, type, length, cols);
    start = loc;
  }
  o.loc = start;
  // For these types length counts the stored elements, not rows times columns, so the order has to
  // come from cols.
  if (type == vt_symmetric || type == vt_triangle) {
    o.cols = o.rows = cols;
  } else {
    // A column count below 1 is taken as 1, which also keeps the division below valid.
    o.cols = cols < 1 ? 1 : cols;
    o.rows = length / o.cols;
  }
  if (column > 0 && type <= vt_matrix) {
    // One column of a matrix; one element of a single-column variable.
    const bool beyond = o.cols > 1 ? column > o.cols : column > o.rows;
    if (beyond) {
      return fail(" ...ERROR..ROW OR COLUMN" + fmt_int(column, 5) + " EXCEEDS VARIABLE SIZE", 39001,
                  true);
    }
    std::int64_t loc = 0;
    const std::int64_t n = o.cols > 1 ? o.rows : 1;
    // Elements are stored column by column. Column 3 of a 5 by 4 matrix starts after (3 - 1) * 5 =
    // 10 elements and has 5 of them; with a single-column variable the same subscript 3 skips 2
    // elements and takes one.
    const std::int64_t from = o.cols > 1 ? (column - 1) * o.rows : column - 1;
    if (!take(n + 4, loc)) return false;
    write_header(loc, type, n, 1);
    std::memmove(&WK(loc + 4), &WK(o.loc + 4 + from), static_cast<std::size_t>(n) * sizeof(real));
    o.loc = loc;
    o.rows = n;
    o.cols = 1;
  }
  return unfold(o);
}

// Resolves an operand number by range: zero or less is an absent operand, numbers up to
// ref_count() are references, and higher ones are temporaries or constants. With raw set, a
// temporary keeps its packed form, which assign() needs to give the target the value's own type.
bool run::record(std::int32_t number, operand& o, bool raw) {
  o = operand{};
  o.number = number;
  if (number <= 0) {
    o.none = true;
    return true;
  }
  if (number <= p_.ref_count()) {
    const std::int64_t ref = p_.refs[static_cast<std::size_t>(number)];
    // A negative reference names a $ result cell, whose number is the negated reference.
    if (ref < 0) {
      o.value = TEMCOM.at(static_cast<int>(-ref));
      return true;
    }
    return variable_record(ref, o);
  }
  const std::int64_t k = number - p_.first_temp();
  if (k >= 0 && k < static_cast<std::int64_t>(temps_.size()) &&
      has_temp_[static_cast<std::size_t>(k)]) {
    o = temps_[static_cast<std::size_t>(k)];
    return raw || unfold(o);
  }
  // Constants end up here, as do temporaries that have no recorded result yet.
  if (number < static_cast<std::int32_t>(p_.v.size()))
    o.value = p_.v[static_cast<std::size_t>(number)];
  return true;
}

// Steps are numbered from 1 and run strictly in order, since each may use the results of earlier
// ones. The first END step finishes the run.
bool run::execute() {
  const int steps = p_.steps();
  for (int s = 1; s <= steps; ++s) {
    const step st = p_.at(s);
    // A comma step only prepares two arguments; the step directly after it is the one that may use
    // them.
    const bool after_coma = s > 1 && p_.at(s - 1).opcode == op_coma;
    // END has no value of its own: it stores the result of the step before it.
    if (st.opcode == op_end) return assign(st, s > 1 ? p_.at(s - 1) : st, steps);
    if (st.opcode < 1 || st.opcode > n_ops) continue;
    if (after_coma && st.opcode == op_coma)
      return fail(" ...ERROR..ONLY ONE COMMA IS PERMITTED", 39002, true);
    operand a, b;
    if (!record(st.a, a) || !record(st.b, b)) return false;
    // A CHARACTER operand, or a variable without elements, conforms with
    // nothing.
    auto unusable = [](const operand& o) {
      return o.block() && (o.type >= vt_char || o.stored() < 1);
    };
    if (unusable(a) || unusable(b)) return dimension_error(st.opcode, a, b);
    bool ok = true;
    switch (st.opcode) {
      case op_add:
      case op_sub:
      case op_mult:
      case op_div:
        ok = arithmetic(st, a, b);
        break;
      case op_pow:
        ok = power(st, a, b);
        break;
      case op_copy:
      case op_neg:
        ok = copy(st, a, b, after_coma);
        break;
      case op_coma:
        ok = coma(st, a, b);
        break;
      case op_e:
        // Builds a number written with an exponent: 2.5 and 3 give 2.5 * 1000 = 2500. The exponent
        // is truncated to an integer first.
        set_scalar_result(st.r,
                          a.first() * vk::pow(VK_R(10.0), static_cast<int>(int_arg(b.first()))));
        break;
      case op_tran:
        ok = transpose(st, a, b);
        break;
      case op_kron:
        ok = kron(st, a, b);
        break;
      case op_conc:
        ok = concat(st, a, b);
        break;
      case op_semi:
        ok = semi(st, a, b);
        break;
      case op_min:
      case op_max:
        put_line(" ...ERROR..FUNCTION NOT YET AVAILABLE");
        return false;
      case op_eq:
      case op_ne:
      case op_lt:
      case op_le:
      case op_gt:
      case op_ge:
      case op_or:
      case op_and:
      case op_not:
        ok = relation(st, a, b);
        break;
      case op_exp:
      case op_abs:
      case op_log:
      case op_int:
      case op_sqrt:
      case op_dum:
      case op_sin:
      case op_ncdf:
      case op_lgam:
        ok = element_function(st, b, after_coma);
        break;
      case op_lags:
      case op_uni:
      case op_nor:
      case op_sum:
      case op_seas:
      case op_time:
      case op_data:
      case op_samp:
      case op_recode:
        ok = generator(st, b, after_coma);
        break;
      default:
        if (st.opcode >= op_inv) ok = matrix_function(st, b, after_coma);
        // Anything else is no operation in matrix mode.
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Writes the value into part of an existing variable, leaving its type and shape alone. One
// subscript selects a row, or a column if the colon flag is set; two select an element.
bool run::store_subscripted(std::int64_t slot, const operand& v) {
  std::int32_t r32 = static_cast<std::int32_t>(slot);
  std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
  int type = 0;
  INFO(r32, start, spacing, type, length, cols);
  operand t;
  t.plain = false;
  t.type = type;
  t.cols = type >= vt_symmetric ? cols : std::max<std::int64_t>(cols, 1);
  t.rows = type >= vt_symmetric ? cols : length / t.cols;
  std::int64_t i = p_.target_row, j = p_.target_col;
  // With the colon the only subscript arrives in the row position, so it is moved to the column
  // and the row is cleared.
  if (p_.target_colon) {
    j = i;
    i = 0;
  }
  // The target must already have elements in the work array with spacing 1, and CHARACTER
  // variables are refused.
  if (start <= 0 || spacing != 1 || type < 1 || type >= vt_char)
    return dimension_error(op_end, t, v);
  const std::int64_t n = v.stored();
  std::int64_t pos = 0, stride = 1;
  if (type <= vt_matrix) {
    if (i > t.rows || j > t.cols) return dimension_error(op_end, t, v);
    if (i > 0 && j > 0) {
      // pos counts from 1, column by column. In a 3 by 4 target, element (2,3) is 2 + 3 * 2 = 8.
      pos = i + t.rows * (j - 1);
    } else if (j > 0) {
      pos = 1 + t.rows * (j - 1);
    } else {
      pos = i;
      // Neighbours in a row are one column length apart: row 2 of a 3 by 4 target is at positions
      // 2, 5, 8 and 11.
      stride = t.rows;
    }
  } else {
    if (i < 1 || j < 1 || i > t.rows || j > t.cols) return dimension_error(op_end, t, v);
    // A triangle has no stored place for elements with the column beyond the row.
    if (i < j && type == vt_triangle) return dimension_error(op_end, t, v);
    pos = packed_at64(i, j) + 1;
  }
  // Every element must land inside the target's own block.
  if (pos < 1 || pos + (n - 1) * stride > length) return dimension_error(op_end, t, v);
  for (std::int64_t k = 1; k <= n; ++k) {
    const real x = v.at(k);
    if (x == miss_ && on(OSCOM.OMSWRN))
      put_line(" ...WARNING..MISSING OBSERVATION SET TO " +
               fmt_int(static_cast<long long>(miss_), 7));
    // The header fills start to start + 3, so position 1 is the word start + 4.
    WK(start + 3 + pos + (k - 1) * stride) = x;
  }
  return true;
}

// Stores the value of the step before END. The order of cases matters: $ result, subscripted
// target, scalar fill, reuse of the target's block, and last a new block.
bool run::assign(const step& end, const step& before, int steps) {
  operand v;
  if (!record(before.r, v, true)) return false;
  if (v.plain) {
    // A plain value (an exponent or rounding step) becomes a 1-by-1 DATA block.
    const real x = v.value;
    if (!result_block(before.r, vt_data, 1, 1, v)) return false;
    WK(v.loc + 4) = x;
  }
  if (end.b < 1 || end.b > p_.ref_count()) return true;  // no target
  const std::int64_t ref = p_.refs[static_cast<std::size_t>(end.b)];
  const std::int64_t slot = ref_slot(ref);
  const bool subscripted = is_column_ref(ref) || p_.target_row > 0 || p_.target_col > 0;

  if (!skipmiss_ && missing_seen_) {
    put_line(" ...WARNING..MISSING VALUE CODE=" + fmt_int(static_cast<long long>(miss_), 7) +
             " WAS FOUND AND USED IN THIS CALCULATION");
  }
  const std::int64_t rows = v.type >= vt_symmetric ? v.cols : v.rows;
  auto finish = [&]() {
    TEMCOM.at(res_rows) = static_cast<real>(rows);
    TEMCOM.at(res_cols) = static_cast<real>(v.cols);
    return true;
  };
  if (ref < 0) {
    // A $ result takes a single value.
    if (!v.single()) return dimension_error(op_end, operand{}, v);
    TEMCOM.at(static_cast<int>(-ref)) = v.first();
    return finish();
  }
  if (subscripted) {
    if (!store_subscripted(slot, v)) return false;
    GENCOM.LHS = static_cast<std::int32_t>(slot);
    return finish();
  }

  // A slot counts as existing only if the statement did not introduce a new name and the slot lies
  // within the variable table.
  const bool existing = p_.new_target.empty() && slot >= 1 && slot <= DATCOM.NVARS;
  std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
  int type = 0;
  if (existing) {
    std::int32_t r32 = static_cast<std::int32_t>(slot);
    INFO(r32, start, spacing, type, length, cols);
  }
  const bool usable = existing && start > 0 && spacing == 1 && type >= 1 && type < vt_char;
  // A = scalar on an existing target sets every element and keeps its shape.
  const step first = p_.at(1);
  if (usable && steps == 2 && first.opcode == op_copy && first.a == 0 && v.single()) {
    operand src;
    if (!record(first.b, src)) return false;
    // Only a plain number fills the target. A 1-by-1 matrix goes on to the general path and makes
    // the target 1 by 1. With a 3 by 4 target and the number 5, all 12 elements become 5.
    if (src.plain) {
      for (std::int64_t k = 1; k <= length; ++k) {
        if (src.value == miss_ && on(OSCOM.OMSWRN))
          put_line(" ...WARNING..MISSING OBSERVATION SET TO " +
                   fmt_int(static_cast<long long>(miss_), 7));
        WK(start + 3 + k) = src.value;
      }
      GENCOM.LHS = static_cast<std::int32_t>(slot);
      TEMCOM.at(res_rows) =
          static_cast<real>(type >= vt_symmetric ? cols : length / std::max<std::int64_t>(cols, 1));
      TEMCOM.at(res_cols) = static_cast<real>(cols);
      return true;
    }
  }

  const std::int64_t n = v.stored();
  std::int64_t dest = 0;
  // Only the element count decides, not the shape: a value of 6 elements fits a block of 12, while
  // one of 13 needs a new block.
  if (usable && length >= n) {
    dest = start;  // the target block is reused
  } else {
    // A new block: the value is kept aside while the variable table makes room.
    std::vector<real> keep(v.data(), v.data() + n);
    const std::string name = existing ? std::string(trimmed(vname_of(slot))) : p_.new_target;
    std::int32_t newref = 0;
    OCOM.OZVR = T_;
    // A CHARACTER target is never overwritten in place: it moves to a new slot.
    if (existing && type >= vt_char) OCOM.OATEN = T_;
    NEWVAR(name, 1, v.type, n, v.cols, newref);
    // NEWVAR may have raised the error flag itself; a second error is raised only when it has not.
    if (on(OCOM.ODONT) || newref < 1) {
      if (!on(OCOM.ODONT)) raise_error(39008, true);
      return false;
    }
    std::int32_t r32 = newref;
    INFO(r32, dest, spacing, type, length, cols);
    std::copy(keep.begin(), keep.end(), &WK(dest + 4));
    // The old block may have been overwritten by now, so v no longer points at it; finish() needs
    // only the row and column counts.
    v.loc = 0;
    GENCOM.LHS = newref;
    write_header(dest, v.type, n, v.cols);
    if (on(OSCOM.OMSWRN))
      for (const real x : keep)
        if (x == miss_)
          put_line(" ...WARNING..MISSING OBSERVATION SET TO " +
                   fmt_int(static_cast<long long>(miss_), 7));
    return finish();
  }
  // The header takes the new type, element count and column count, so a reused block describes the
  // new value and not the old one.
  WK(dest + 1) = v.type;
  WK(dest + 2) = static_cast<real>(n);
  WK(dest + 3) = static_cast<real>(v.cols);
  const real* src = v.data();
  real* to = &WK(dest + 4);
  for (std::int64_t k = 0; k < n; ++k) {
    if (src[k] == miss_ && on(OSCOM.OMSWRN))
      put_line(" ...WARNING..MISSING OBSERVATION SET TO " +
               fmt_int(static_cast<long long>(miss_), 7));
    to[k] = src[k];
  }
  GENCOM.LHS = static_cast<std::int32_t>(slot);
  return finish();
}

}  // namespace expr::mx
}  // namespace vk
