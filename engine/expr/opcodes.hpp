// The compiled expression code: steps of four 32-bit integers (opcode,
// operand 1, operand 2, result) over one value array of reals, and the
// operator table shared by the compiler and every executor.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/commands.hpp"

namespace vk::expr {

// Opcodes (the place in the 69-entry operator table).
enum op : int {
  op_user = 1,  // ")" closes a group; no operation
  op_add = 2,
  op_sub = 3,
  op_mult = 4,
  op_div = 5,
  op_pow = 6,    // "**"
  op_copy = 7,   // "=": copy, or value of a variable at an observation
  op_neg = 8,    // the sign
  op_open = 9,   // "(" opens a group; no operation
  op_coma = 10,  // ","
  op_exp = 11,
  op_abs = 12,
  op_log = 13,
  op_end = 14,
  op_int = 15,  // "INT": truncation toward zero
  op_sqrt = 16,
  op_dum = 17,
  op_lags = 18,
  op_uni = 19,
  op_nor = 20,
  op_sum = 21,
  op_seas = 22,
  op_sin = 23,
  op_time = 24,
  op_min = 25,
  op_max = 26,
  op_data = 27,
  op_samp = 28,
  op_ncdf = 29,
  op_lgam = 30,
  op_mod = 31,
  op_miss = 32,
  op_recode = 33,
  op_ufunc = 34,  // "USER"
  op_e = 35,      // a x 10^int(b)
  op_eq = 36,
  op_ne = 37,
  op_lt = 38,
  op_le = 39,
  op_gt = 40,
  op_ge = 41,
  op_or = 42,
  op_and = 43,
  op_not = 44,
  op_read = 45,
  op_tran = 51,  // matrix-mode operators and functions 51..69
  op_kron = 52,
  op_conc = 53,
  op_semi = 54,
  op_inv = 56,
  op_last = 69,
};

// Kinds of a statement, the result field of its END step.
enum end_kind : int {
  kind_store = 0,  // GENR, GEN1, DERIVATI, INTEGRAT with a target
  kind_skipif = 1,
  kind_if = 2,
  kind_test = 3,
  kind_test_deriv = 4,
  kind_endif = 5,
  kind_print = 6,  // statement without "="
};

struct op_info {
  const char* name;  // four-character name printed in messages
  int priority;      // shunting-yard priority (higher binds tighter)
  int arity;         // 2 binary, 1 unary, 0 none
};

// Operator table entry for opcode 1..69; priorities are those of the
// compiler (the sign's priority depends on SET UMINUS, see sign_priority).
const op_info& op_table(int opcode);
inline constexpr int n_ops = 69;
int sign_priority(bool uminus);

// Function word i (1..24) of the function table, matched case-sensitively
// against an upper-cased name; 0 when the name is none of them.
int function_word(std::string_view upper_name);
// Matrix word j (1..14), accepted only in matrix mode; 0 when none.
int matrix_word(std::string_view upper_name);
// Dotted word ("EQ".."NOT") to its opcode 36..44; 0 when none.
int dotted_word(std::string_view upper_name);

// Step access: code is 0-based, step s (1-based) occupies code[4(s-1)..].
struct step {
  std::int32_t opcode, a, b, r;
};

// Whether an opcode may appear in observation code (1..45).
inline bool observation_opcode(int opcode) { return opcode >= 1 && opcode <= 45; }

}  // namespace vk::expr
