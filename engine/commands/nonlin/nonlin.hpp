// Nonlinear estimation commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// NLINEAR: nonlinear least squares of one equation or a system, nonlinear
// two- and three-stage least squares and GMM.
void NLIN();

// MLE: maximum likelihood with a built-in density (TYPE=).
void MLE();

// HETERO: a regression with ARCH/GARCH errors by maximum likelihood.
void HETERO();

// GME: generalised maximum entropy estimation of a linear or choice model.
void GME();

namespace nl {

// The equations of the last NLINEAR estimation, for FCAST: the list codes of
// the variables they read (one data column each, in this order) and the
// column of the last equation's dependent variable (1-based). False with
// the reason when its fitted values cannot be formed (no dependent variable,
// a likelihood or function mode, an outside program).
bool last_equations(std::vector<std::int32_t>& refs, int& dependent_column, std::string& why);

// The last equation's fitted values at coefficients b over nobs rows of
// data (column-major, one column per variable of last_equations), and the
// derivatives of each fitted value by the coefficients (row t's derivative
// by coefficient k at grad[k * nobs + t]). False when an operation of the
// code has no value (the warning names the observation under SET WARN).
bool predict_equations(const std::vector<real>& data, int nobs, const std::vector<real>& b,
                       std::vector<real>& fit, std::vector<real>& grad);

}  // namespace nl
}  // namespace vk
