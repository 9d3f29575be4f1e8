/*
 * Holds the operator table and the word lists that turn names in an expression into opcodes. A
 * lookup compares the name with one list and returns a number derived from its position, or 0 when
 * nothing matches. The order of the entries is therefore part of the code format: moving one
 * changes what compiled steps mean.
 */
#include "engine/expr/opcodes.hpp"

#include <array>

namespace vk::expr {

namespace {

// Names, priorities and arities of the 69 operator places.
constexpr std::array<op_info, n_ops> table = {{
    {"USER", 0, 0},  {"ADD ", 5, 2},  {"SUB ", 5, 2},  {"MULT", 6, 2},  {"DIV ", 6, 2},
    {"**  ", 7, 2},  {"=   ", 9, 2},  {"-   ", 8, 1},  {")   ", 0, 0},  {"COMA", 1, 2},
    {"EXP ", 10, 1}, {"ABS ", 10, 1}, {"LOG ", 10, 1}, {"END ", 0, 0},  {"CHI ", 10, 1},
    {"SQRT", 10, 1}, {"DUM ", 10, 1}, {"LAGS", 10, 1}, {"UNI ", 10, 1}, {"NOR ", 10, 1},
    {"SUM ", 10, 1}, {"SEAS", 10, 1}, {"SIN ", 10, 1}, {"TIME", 10, 1}, {"MIN ", 10, 1},
    {"MAX ", 10, 1}, {"DATA", 10, 1}, {"SAMP", 10, 1}, {"NCDF", 10, 1}, {"LGAM", 10, 1},
    {"MOD ", 10, 1}, {"32  ", 10, 1}, {"33  ", 0, 1},  {"34  ", 10, 1}, {"E   ", 9, 2},
    {"EQ  ", 4, 2},  {"NE  ", 4, 2},  {"LT  ", 4, 2},  {"LE  ", 4, 2},  {"GT  ", 4, 2},
    {"GE  ", 4, 2},  {"OR  ", 1, 2},  {"AND ", 2, 2},  {"NOT ", 3, 1},  {"45  ", 0, 2},
    {"46  ", 0, 2},  {"47  ", 0, 2},  {"48  ", 0, 2},  {"49  ", 0, 2},  {"50  ", 0, 2},
    {"TRAN", 7, 2},  {"KRON", 6, 2},  {"CONC", 6, 2},  {"SEMI", 2, 2},  {"55  ", 0, 2},
    {"INV ", 10, 1}, {"IDEN", 10, 1}, {"EIG ", 10, 1}, {"EIG ", 10, 1}, {"DET ", 10, 1},
    {"DIAG", 10, 1}, {"TRAC", 10, 1}, {"RANK", 10, 1}, {"CHOL", 10, 1}, {"GINV", 10, 1},
    {"FACT", 10, 1}, {"VEC ", 10, 1}, {"SYM ", 10, 1}, {"TRI ", 10, 1},
}};

// Position plus 10 is the opcode: EXP is 1 and op_exp 11, USER is 24 and op_ufunc 34. The "$"
// keeps place 4 filled, which corresponds to op_end.
constexpr std::array<std::string_view, 24> function_words = {
    "EXP", "ABS",  "LOG", "$",   "INT",  "SQRT", "DUM",  "LAG",  "UNI", "NOR",  "SUM",    "SEAS",
    "SIN", "TIME", "MIN", "MAX", "DATA", "SAMP", "NCDF", "LGAM", "MOD", "MISS", "RECODE", "USER"};

// Position plus 55 is the opcode, from INV at 56 to TRI at 69.
constexpr std::array<std::string_view, 14> matrix_words = {
    "INV",  "IDEN", "EIGVAL", "EIGVEC", "DET", "DIAG", "TRACE",
    "RANK", "CHOL", "SVD",    "FACT",   "VEC", "SYM",  "TRI"};

constexpr std::array<std::string_view, 9> dotted_words = {"EQ", "NE", "LT",  "LE", "GT",
                                                          "GE", "OR", "AND", "NOT"};

}  // namespace

// An opcode outside the table gets a static placeholder, so the returned reference stays valid.
const op_info& op_table(int opcode) {
  static const op_info none{"????", 0, 0};
  if (opcode < 1 || opcode > n_ops) return none;
  return table[static_cast<std::size_t>(opcode - 1)];
}

// The power operator has priority 7, between the two results: -2**2 is -(2**2) = -4 with uminus
// and (-2)**2 = 4 without.
int sign_priority(bool uminus) { return uminus ? 6 : 8; }

int function_word(std::string_view name) {
  for (std::size_t i = 0; i < function_words.size(); ++i) {
    // "$" is never matched as a word: a "$" starts a result name.
    if (i != 3 && name == function_words[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

int matrix_word(std::string_view name) {
  for (std::size_t j = 0; j < matrix_words.size(); ++j)
    if (name == matrix_words[j]) return static_cast<int>(j) + 1;
  return 0;
}

// The offset 36 is op_eq, so NOT at index 8 gives 44.
int dotted_word(std::string_view name) {
  for (std::size_t j = 0; j < dotted_words.size(); ++j)
    if (name == dotted_words[j]) return static_cast<int>(j) + 36;
  return 0;
}

}  // namespace vk::expr
