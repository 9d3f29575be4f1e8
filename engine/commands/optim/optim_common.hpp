// Helpers shared by the LP and QP controllers: reading variables into
// column-major vectors, writing named outputs, value lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::optim {

// A variable as INFO describes it.
struct var_view {
  std::int32_t ref = 0;
  std::int64_t start = 0, spacing = 1, length = 0, cols = 1;
  int type = 0;
  std::int64_t rows() const {
    if (type == 3 || type == 4) return cols;  // packed: cols is the order
    return cols > 0 ? length / cols : length;
  }
  // Element i (0-based, column-major order).
  real at(std::int64_t i) const;
};

// Describes the variable-list entry ref; false when it names no variable.
bool describe(std::int32_t ref, var_view& v);

// The n by n matrix of a MATRIX, SYMMETRIC or TRIANGLE variable, full and
// column-major (a packed symmetric one mirrored, a packed lower triangle
// with zeros above the diagonal).
std::vector<real> full_square(const var_view& v, std::int64_t n);

// Creates (or redefines) a data vector of n values named name; false on
// failure (the error flag is then raised by NEWVAR).
bool create_vector(const std::string& name, std::int64_t n);

// Stores values into the existing variable named name.
void store_vector(const std::string& name, const std::vector<real>& values);

// Lines of values, per_line to a line, each field G(w, d), prefixed by lead.
std::vector<std::string> value_lines(const real* v, std::int64_t n, int per_line, int w, int d,
                                     std::string_view lead);

// Prints the lines through the output buffer.
void print_all(const std::vector<std::string>& lines);

}  // namespace vk::optim
