// One entry of an estimation's variable list, decoded once: a variable, a
// column of a matrix, a lagged variable, the constant term or a result
// variable, with the lag and where its values lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::est {

enum class ref_kind { variable, column, lagged, constant, result };

struct list_ref {
  ref_kind kind = ref_kind::variable;
  std::int32_t code = 0;  // the list entry as written in the list
  std::int32_t slot = 0;  // the variable (0 for the constant; the result slot for a result)
  std::int64_t column = 1;
  std::int64_t lag = 0;
  // The lag distribution a lagged entry's lag word asks for (its order and
  // end condition, the digits above the lag); 0 for none.
  std::int32_t distribution = 0;
  // Where the values are: element t of the column is at start + (3 + off + t) * spacing.
  std::int64_t start = 0, spacing = 0, rows = 0, columns = 1;
  int type = 0;

  bool is_constant() const { return kind == ref_kind::constant; }
  // Observation t of the entry (the lag applied); false when it is not
  // available (before the first observation or beyond the variable's end).
  bool value_at(std::int64_t t, real& x) const;
  // The observations where value_at finds a value: first..last (none when
  // last < first).
  void available(std::int64_t& first, std::int64_t& last) const;
  // The first 8 characters of the name: the matrix for a column, the
  // variable for a lagged entry.
  std::string name8() const;
};

// Decodes list entry code with its lag word.
list_ref decode_ref(std::int32_t code, std::int32_t lagword);

// Decodes the n entries of a list (codes and their lag words). Consecutive
// repeats of a variable of several columns, as CKNF leaves them, become its
// successive columns.
std::vector<list_ref> decode_list(const std::int32_t* codes, const std::int32_t* lagwords, int n);

// CKNF on the shared variable list (entries 1..nf and their lag words):
// each matrix entry stands once per column, its lag word repeated with it.
// nf and the list count become the new count. False, with the variable
// table's full message, when the list has no room.
bool expand_list_columns(int& nf);

// A lagged entry's lag word, as the list stores it: the lag in the last four
// digits, the degree of a polynomial lag distribution in the three above
// and its end condition (1 near, 2 far, 3 both) above those. Pure
// arithmetic on the word: a word kept in an earlier result decodes the same
// whatever the variable table holds now.
struct lag_word {
  std::int32_t lag = 0, degree = 0, end = 0;
};
lag_word split_lag_word(std::int32_t word);
// The largest end condition a word holds beside a lag and a degree of up
// to 999 each.
inline constexpr std::int32_t max_lag_word_end = 213;
std::int32_t make_lag_word(std::int32_t lag, std::int32_t degree, std::int32_t end);

// The constant term's code.
std::int32_t constant_code();
// True for the code of a lagged variable.
bool is_lagged_code(std::int32_t code);
// The code of variable slot as a lagged entry (the lag in its lag word).
std::int32_t lagged_code(std::int32_t slot);

}  // namespace vk::est
