// Limited dependent-variable models: the PROBIT and LOGIT commands.
#pragma once

namespace vk {

// Controller of PROBIT and LOGIT: options, list, sample and output
// variables, then the maximum-likelihood estimation of the two-choice model.
void PROBC();

}  // namespace vk
