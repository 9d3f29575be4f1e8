// An expression in the names of an estimation's coefficients (each name
// stands for the coefficient of its list entry), compiled once and
// evaluated at any coefficient vector: the restriction and hypothesis
// lines of TEST, and the inequality restrictions of BAYES.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/expr/program.hpp"

namespace vk {

struct coefficient_line {
  expr::program prog;
  std::vector<int> coef_of;  // reference i (1-based) of the code: its coefficient
  std::vector<real> values;  // the reference values of the last evaluation
  int jconst = 0;            // the constant's coefficient, 0 for none
  bool named = false;        // the names are the coefficients' own (code parameters)
};

// Compiles the current command line from column start (or text from
// column start) for the K coefficients of the list refs, or, when names
// holds K names, for coefficients known by those names. False, with the
// message printed and the error flag set, for a bad expression or a name
// that is not in the equation.
bool compile_coefficient_line(const std::vector<std::int32_t>& refs, int K, int start,
                              coefficient_line& cl,
                              const std::vector<std::string>* names = nullptr);
bool compile_coefficient_text(const std::vector<std::int32_t>& refs, int K, std::string_view text,
                              int start, coefficient_line& cl,
                              const std::vector<std::string>* names = nullptr);

// The value of the compiled expression at the coefficients b. False when
// the run failed.
bool evaluate_coefficient_line(coefficient_line& cl, const std::vector<real>& b, real& value);

// Runs compiled coefficient code (the line's own, or a derivative of it)
// once with the given reference values; cell receives the value of its END
// step. False when the run failed.
bool run_coefficient_code(expr::program& p, const std::vector<real>& values, real& cell);

}  // namespace vk
