// The printers every estimator shares. They read a published (or made-up)
// estimation result and its fit statistics and print; they compute no
// statistic an estimator or a later command relies on.
#pragma once

#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/estimation_result.hpp"

namespace vk {

// Common result printer: the fit block, model-selection criteria, the
// analysis-of-variance tables, the tests on lagged coefficients, the
// coefficient table, the covariance and correlation matrices; then the
// residual printer.
void OLSOUT(const est::estimation_result& r);

// The coefficient section of OLSOUT alone, for r's coefficients, with the
// fit statistics of r.
void print_coefficients(const est::estimation_result& r);

// Residual printer: the residual listing and graphs of the rows, then the
// Durbin-Watson block, residual statistics, runs test and normality tests
// of s (their p-values computed as they are printed).
void OLSRES(const est::residual_rows& rows, const est::residual_statistics& s);

}  // namespace vk
