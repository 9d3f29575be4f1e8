#include "engine/core/constants.hpp"

#include <cfloat>

namespace vk {

namespace {

machine_constants make_machine() {
  machine_constants m{};
#if VK_QUAD
  m.epsilon = FLT128_EPSILON;
  m.tiny = FLT128_MIN;
  m.huge = FLT128_MAX;
  m.digits10 = FLT128_DIG;
  m.max_digits10 = 36;
#else
  m.epsilon = DBL_EPSILON;
  m.tiny = DBL_MIN;
  m.huge = DBL_MAX;
  m.digits10 = DBL_DIG;
  m.max_digits10 = 17;
#endif
  m.epsneg = m.epsilon / 2;
  m.exlim = vk::log(m.huge);
  m.iexlim = static_cast<int>(vk::floor(vk::log10(m.huge)));
  return m;
}

}  // namespace

const machine_constants& machine() {
  static const machine_constants m = make_machine();
  return m;
}

namespace num {

#if VK_QUAD
real pi() { return M_PIq; }
real e() { return M_Eq; }
#else
real pi() { return 3.14159265358979323846264338327950288; }
real e() { return vk::exp(real(1)); }
#endif
real two_pi() { return 2 * pi(); }
real half_pi() { return pi() / 2; }
real sqrt_2() {
  static const real v = vk::sqrt(real(2));
  return v;
}
real sqrt_pi() {
  static const real v = vk::sqrt(pi());
  return v;
}
real sqrt_2pi() {
  static const real v = vk::sqrt(2 * pi());
  return v;
}
real inv_sqrt_2pi() {
  static const real v = 1 / sqrt_2pi();
  return v;
}
real log_sqrt_2pi() {
  static const real v = vk::log(2 * pi()) / 2;
  return v;
}
real ln2() {
  static const real v = vk::log(real(2));
  return v;
}
real ln10() {
  static const real v = vk::log(real(10));
  return v;
}
// Euler's constant as the limit of harmonic sums is slow; -Gamma'(1) through
// lgamma differences is inaccurate. The decimal expansion below has 40 digits,
// more than binary128 holds, so it is exact to the build's precision.
real euler_gamma() { return VK_R(0.5772156649015328606065120900824024310422); }

}  // namespace num

}  // namespace vk
