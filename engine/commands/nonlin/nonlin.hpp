// Nonlinear estimation commands.
#pragma once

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

}  // namespace vk
