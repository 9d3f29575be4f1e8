// One compiled expression command: its code, its value array and its
// reference list, with the bookkeeping the compiler leaves for the executors.
//
// Value array layout (slots 1-based, N the variable limit):
//   1 .. k              values of the k reference-list entries at the current
//                       observation
//   N, N-1, ...         parameters (parameter i in slot N+1-i)
//   N+2 .. 1.6N+1       temporaries, one per step
//   1.6N+2 ..           constants, then one state slot per LAG site and per
//                       SUM site; 2N+1 holds the constant 1 (derivative code)
//
// References are 64-bit: a variable slot, slot x ref_multiplier + column for
// a column (or element) reference, or -j for the $ result j. The multiplier
// is 2^31, so every 32-bit column number of every variable slot fits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/expr/opcodes.hpp"

namespace vk::expr {

inline constexpr std::int64_t ref_multiplier = std::int64_t{1} << 31;
inline constexpr int token_capacity = 16384;

inline std::int64_t column_ref(std::int64_t slot, std::int64_t column) {
  return slot * ref_multiplier + column;
}
inline bool is_column_ref(std::int64_t ref) { return ref >= ref_multiplier; }
inline std::int64_t ref_slot(std::int64_t ref) {
  return is_column_ref(ref) ? ref / ref_multiplier : ref;
}
inline std::int64_t ref_column(std::int64_t ref) {
  return is_column_ref(ref) ? ref % ref_multiplier : 0;
}

struct program {
  int n = 0;                       // variable limit N of the layout
  std::vector<std::int32_t> code;  // four integers a step, 0-based
  std::vector<real> v;             // value array, v[slot] for slot 1..2N+2
  std::vector<std::int64_t> refs;  // reference list, refs[1..k] (refs[0] unused)

  int const_top = 0;        // last constant slot in use (first - 1 when none)
  int nlag = 0;             // LAG sites
  int nsum = 0;             // SUM sites
  int highest_temp = 0;     // highest temporary written by the code
  int stmt_start = 0;       // code position (integers) where the last statement began
  std::int64_t target = 0;  // target variable slot of the last statement (0: none)
  std::string new_target;   // name of a target that does not exist yet
  int new_target_pos = 0;   // its reference-list position
  bool uses_functions = false;
  bool uses_recode = false;
  bool no_equals = false;              // a statement without "=" (kind 6)
  int target_row = 0, target_col = 0;  // subscript pair written on the target
  bool target_colon = false;           // the target was written name:column

  // Parameters (INTEGRAT's variable, EQ coefficients): name i at params[i-1],
  // value in slot N+1-i.
  std::vector<std::string> params;
  int param_limit = 0;

  int first_temp() const { return n + 2; }
  int first_const() const { return n + (6 * n) / 10 + 2; }
  int one_slot() const { return 2 * n + 1; }
  int param_slot(int i) const { return n + 1 - i; }
  int steps() const { return static_cast<int>(code.size() / 4); }
  int ref_count() const { return static_cast<int>(refs.size()) - 1; }
  step at(int s) const {  // step s, 1-based
    const std::size_t i = static_cast<std::size_t>(4 * (s - 1));
    return {code[i], code[i + 1], code[i + 2], code[i + 3]};
  }
  // Slot of LAG site j / SUM site j (1-based), behind the constants.
  int lag_site(int j) const { return const_top + j; }
  int sum_site(int j) const { return const_top + nlag + j; }

  // Fresh layout for variable limit n: value array zeroed, 2N+1 = 1.
  void reset(int limit);
  // The same for a statement about to run from kept code (its serial and
  // the slots its layout zeroes, see kept_code). When the layout in place
  // came from that code itself, only those slots are zeroed and its code
  // and reference list stay for GENR_from_kept.
  void reset_for_kept(int limit, std::uint64_t serial, const std::vector<int>& zero_slots);
  // Serial of the kept code the layout in place was put from (0: none).
  std::uint64_t kept_layout = 0;

  // Working lists of the compiler (tokens, postfix order, operator stack,
  // operand stack), kept with the program so that compiling a statement
  // reuses their storage; nothing is kept in them between statements.
  struct compile_lists {
    std::vector<std::int32_t> tokens, postfix, operators, operands;
  } lists;

  // Calls f with every slot a statement's layout may have written (the slots
  // clear_values zeroes), some more than once.
  template <class F>
  void for_each_written_slot(F&& f) const {
    const std::int64_t size = static_cast<std::int64_t>(v.size());
    auto slot = [&](std::int64_t s) {
      if (s >= 0 && s < size) f(static_cast<int>(s));
    };
    for (int s = 0; s <= ref_count() + 1; ++s) slot(s);
    for (int i = 1; i <= static_cast<int>(params.size()); ++i) slot(param_slot(i));
    for (std::int32_t field : code) slot(field);
    for (int s = first_temp(); s <= highest_temp; ++s) slot(s);
    for (int s = first_const(); s <= const_top + nlag + nsum; ++s) slot(s);
  }

 private:
  void clear_values();
  void reset_fields();
};

}  // namespace vk::expr
