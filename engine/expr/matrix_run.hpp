// The MATRIX evaluator's private state: operand records, temporary blocks
// above the next-free word of the work array, the argument pair of the last
// "," step and the shared failure paths. The walk and the assignment are in
// matrix_command.cpp, the operators in matrix_operators.cpp, the element,
// sequence and random functions in matrix_element_functions.cpp and the
// linear-algebra functions in matrix_functions.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/expr/program.hpp"

namespace vk::expr::mx {

// What a step sees of one operand. A block has four header words (stride 1,
// type, element count, columns) at loc..loc+3 and element k at loc + 3 + k.
struct operand {
  bool plain = true;  // a plain scalar: value only, counted 1 by 1 of type 1
  bool none = false;  // operand number 0 or below (the unused side of a function)
  std::int64_t loc = 0;
  int type = 1;
  std::int64_t rows = 1, cols = 1;
  real value = 0;
  int number = 0;  // operand number in the code

  std::int64_t count() const { return rows * cols; }
  // Elements held: n(n+1)/2 for the packed SYMMETRIC and TRIANGLE types.
  std::int64_t stored() const {
    return type == 3 || type == 4 ? cols * (cols + 1) / 2 : rows * cols;
  }
  bool single() const { return count() == 1; }
  bool block() const { return !plain; }
  real* data() const { return &WK(loc + 4); }
  // The first element: the value of a plain scalar, else element 1.
  real first() const { return plain ? value : WK(loc + 4); }
  real at(std::int64_t k) const { return plain ? value : WK(loc + 3 + k); }  // 1-based
};

// Opcodes of the matrix words (table places 57..69).
inline constexpr int op_iden = 57, op_eigval = 58, op_eigvec = 59, op_det = 60, op_diag = 61,
                     op_trac = 62, op_rank = 63, op_chol = 64, op_svd = 65, op_fact = 66,
                     op_vec = 67, op_sym = 68, op_tri = 69;

// Writes the four header words of a block at loc: stride 1, type, element
// count, columns.
inline void write_header(std::int64_t loc, int type, std::int64_t elements, std::int64_t cols) {
  WK(loc) = 1;
  WK(loc + 1) = type;
  WK(loc + 2) = static_cast<real>(elements);
  WK(loc + 3) = static_cast<real>(cols);
}

// Integer argument: the first element truncated toward zero, kept inside
// the 64-bit range.
std::int64_t int_arg(real x);

class run {
 public:
  explicit run(program& p);
  // Executes the statement; false when it ended with the error flag.
  bool execute();

 private:
  // --- walk (matrix_command.cpp)
  // The operand's record; packed results are unfolded unless raw.
  bool record(std::int32_t number, operand& o, bool raw = false);
  bool variable_record(std::int64_t ref, operand& o);
  bool unfold(operand& o);
  bool take(std::int64_t words, std::int64_t& loc);
  bool result_block(std::int32_t slot, int type, std::int64_t rows, std::int64_t cols,
                    operand& out);
  void set_result(std::int32_t slot, const operand& o);
  void set_scalar_result(std::int32_t slot, real x);
  bool dimension_error(int opcode, const operand& a, const operand& b);
  bool fail(const std::string& line, std::int32_t code, bool scan);
  bool assign(const step& end, const step& before, int steps);
  bool store_subscripted(std::int64_t slot, const operand& v);
  bool is_missing(real x) const { return x == miss_; }
  // Missing rule for element-wise results: flags a missing input; true when
  // the result element must be the missing value (SET SKIPMISS).
  bool missing_in(real x) {
    if (x != miss_) return false;
    missing_seen_ = true;
    return skipmiss_;
  }

  // --- operators (matrix_operators.cpp)
  bool arithmetic(const step& st, const operand& a, const operand& b);
  bool power(const step& st, const operand& a, const operand& b);
  bool relation(const step& st, const operand& a, const operand& b);
  bool coma(const step& st, const operand& a, const operand& b);
  bool copy(const step& st, const operand& a, const operand& b, bool after_coma);
  bool vec(const step& st, const operand& b, bool after_coma);
  bool transpose(const step& st, const operand& a, const operand& b);
  bool kron(const step& st, const operand& a, const operand& b);
  bool concat(const step& st, const operand& a, const operand& b);
  bool semi(const step& st, const operand& a, const operand& b);
  bool product(const step& st, const operand& a, const operand& b);
  bool divide_by_zero_warning(real d);

  // --- element, sequence and random functions (matrix_element_functions.cpp)
  bool element_function(const step& st, const operand& b, bool after_coma);
  bool generator(const step& st, const operand& b, bool after_coma);
  bool illegal(const char* name, real x);

  // --- matrix functions (matrix_functions.cpp)
  bool matrix_function(const step& st, const operand& b, bool after_coma);
  bool inverse(const step& st, const operand& a);
  bool determinant(const step& st, const operand& a);
  bool rank(const step& st, const operand& a);
  bool cholesky(const step& st, const operand& a, bool inverse_factor);
  bool singular_values(const step& st, const operand& a);
  bool eigen(const step& st, const operand& a, bool vectors);
  bool identity(const step& st, const operand& b, bool after_coma);
  bool diagonal(const step& st, const operand& b, bool after_coma);
  bool trace(const step& st, const operand& a);
  bool pack(const step& st, const operand& a, int type);

  program& p_;
  std::vector<operand> temps_;  // by temporary slot - first temporary
  std::vector<char> has_temp_;
  std::int64_t top_ = 0;  // highest work-array word in use by the statement
  real miss_ = 0;
  bool skipmiss_ = false;
  bool missing_seen_ = false;
  // The argument pair of the last "," step with its row and column ranges.
  operand pair_[2];
  std::int64_t row_first_ = 0, row_last_ = 0, col_first_ = 0, col_last_ = 0;
};

}  // namespace vk::expr::mx

namespace vk::expr {

// Runs one compiled matrix statement; false when it failed (error flag set).
bool MATRIX(program& prog);

// Eigenvalues (wr, wi) of the n by n matrix a (leading dimension nm,
// destroyed), sorted by descending real part. Eigenvectors when wantv is
// not 0: column j of z (real part) and of a (imaginary part); otherwise z is
// work space. ierr: 0, or the index at which the iteration failed (after a
// warning line).
void EIGDRV(real* a, int n, int nm, real* wr, real* wi, real* z, int& ierr, int wantv);

}  // namespace vk::expr
