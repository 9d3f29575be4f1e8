// The user-extension commands (USER, PLS and the user-menu words): the
// listed data and the options handed to the user's R code.
#pragma once

namespace vk {

// Controller of USER, PLS and the user-menu words: options, the list in the
// order of a regression (explanatory variables, the constant, the dependent
// variable last), the sample and the data, then the R bridge; the numeric
// vectors the R code leaves in vk_results become variables.
void USERC();

}  // namespace vk
