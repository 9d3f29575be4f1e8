// What the finance commands share: their option-record access, failure
// reporting, the sample rows of their variable list and gnuplot text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::finance {

// Prints the line, sets the error flag and $ERR.
void fail(const std::string& line, std::int32_t err);

// The name option k as given ("" when blank or written without a value).
std::string name_option(int k);
// Name options written without a right-hand side (those listed in exempt
// aside): prints " ...ERROR..MISSING RIGHT HAND SIDE OF OPTION.." with the
// option's word from name_words (the table's names), sets $ERR to
// cmd * 1000 + 1 and returns false.
bool right_hand_sides_given(const char* const* name_words, int cmd,
                            std::initializer_list<int> exempt = {});

// The variable list's rows over the command range beg..end, skipped
// observations left out: an n-by-m column-major matrix (matrices expanded
// into their columns). refs holds the list entries, one per column.
struct list_data {
  std::int64_t n = 0;
  int m = 0;
  std::vector<real> x;
  std::vector<std::int32_t> refs;
  real& at(std::int64_t t, int j) { return x[static_cast<std::size_t>(j) * n + t]; }
};

// Range and list checks (CKSMPL, CKNF), then the rows (LOADTT). The list is
// VLIST(1..nf) plus the extra entries. dump: the command's DUMP switch, under
// which the loader lists the data matrix as it does under SET DUMP. False
// (error flag set) on failure.
bool load_list(std::int64_t beg, std::int64_t end, const std::vector<std::int32_t>& extra,
               list_data& d, bool dump = false);

// 24-character and 8-character names of a list entry.
std::string entry_name(std::int32_t ref, std::size_t width);

// A data variable named name (slot), or 0 when there is none.
std::int32_t data_variable(const std::string& name);
// Element i (1-based) of a variable; a series shorter than i gives its last
// element.
real element_or_last(std::int32_t slot, std::int64_t i);
std::int64_t rows_of(std::int32_t slot);

// A number for a gnuplot command record (ten significant digits).
std::string gnuplot_number(real x);

}  // namespace vk::finance
