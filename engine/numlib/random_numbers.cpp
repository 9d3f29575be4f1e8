// The engine's stream of pseudo-random numbers (uniform and normal).
#include "engine/numlib/random_numbers.hpp"

#include "engine/core/constants.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"

namespace vk {

namespace {

// Field names of RANCOM: U1 saved uniform, R1 last value, IW mantissa bits
// B, II2 table position J, RM piece scale, IID divisor F, IKT pieces P, I127
// lag K, RMC last-piece scale h, R3 the table T(1..K).
constexpr int table_size = 532;

// Bits of the mantissa of the real type, counted by adding ever smaller
// powers of 2 to 1/2 until the sum stops growing below 1.
void measure_bits(rancom_t& r) {
  volatile real o = VK_R(0.5);
  volatile real t = VK_R(0.5);
  int count = 0;
  for (;;) {
    t = t / 2;
    const real n = o + t;
    ++count;
    if (!(n < 1) || !(n > o)) break;
    o = n;
  }
  r.IW = count;
  r.IKT = (count - 1) / 12;
  const int rest = count - 12 * r.IKT;
  r.IID = (13 - rest > 31) ? 0 : (1 << (13 - rest));
  r.RMC = vk::ldexp(VK_R(1.0), -rest);
  r.RM = vk::ldexp(VK_R(1.0), -12);
}

// Fills T(K)..T(1) from the congruential generator m <- 17 m mod 8191
// started at (|s| mod 8190) + 1. Each value carries B bits: 12 from each of
// P pieces and the top R bits of one more number.
void reseed(rancom_t& r, real s) {
  if (r.IW < 1) measure_bits(r);
  if (r.I127 < 1 || r.I127 > table_size) r.I127 = table_size;
  int m = static_cast<int>(vk::fmod(vk::fabs(s), VK_R(8190.0))) + 1;
  for (int i = r.I127; i >= 1; --i) {
    real v = 0;
    for (int p = 0; p < r.IKT; ++p) {
      m = (17 * m) % 8191;
      v = (v + static_cast<real>(m / 2)) * r.RM;
    }
    m = (17 * m) % 8191;
    const int top = r.IID > 0 ? m / r.IID : 0;
    r.R3[i - 1] = (v + static_cast<real>(top)) * r.RMC;
  }
  r.II2 = 0;
  r.R1 = r.R3[0];
}

// One step of x(n) = x(n-1) + x(n-K) mod 1; both terms are below 1 and carry
// at most B bits, so the sum and its reduction are exact.
real step(rancom_t& r) {
  if (r.II2 <= 0) r.II2 = r.I127;
  if (r.II2 > table_size) r.II2 = table_size;
  real& slot = r.R3[r.II2 - 1];
  real v = r.R1 + slot;
  if (v >= 1) v = (r.R1 - VK_R(0.5)) + (slot - VK_R(0.5));
  slot = v;
  r.R1 = v;
  --r.II2;
  return v;
}

// Standard normal quantiles q(i) at 1 - 2^-i, i = 1..28, by Newton's method
// on the upper tail 0.5 erfc(q / sqrt 2) = 2^-i from the table-based start.
struct frandn_widths {
  real w[28];
  frandn_widths() {
    real q[29];
    q[1] = 0;
    for (int i = 2; i <= 28; ++i) {
      const real p = vk::ldexp(VK_R(1.0), -i);
      real z = NORINV(p);
      for (int it = 0; it < 100; ++it) {
        const real tail = VK_R(0.5) * vk::erfc(z / num::sqrt_2());
        const real dens = vk::exp(-z * z / 2) * num::inv_sqrt_2pi();
        const real dz = (tail - p) / dens;
        z += dz;
        if (vk::fabs(dz) <= 4 * machine().epsilon * z) break;
      }
      q[i] = z;
    }
    for (int i = 1; i <= 27; ++i) w[i] = q[i + 1] - q[i];
    w[0] = 0;
  }
};

const frandn_widths& widths() {
  static const frandn_widths table;
  return table;
}

}  // namespace

void rancom_reset() { RANCOM = rancom_t{}; }

real frandn_width(int i) { return (i >= 1 && i <= 27) ? widths().w[i] : 0; }

real FRAND(const real& seed) {
  trace_if("FRAND");
  rancom_t& r = RANCOM;
  const real s = vk::trunc(seed);
  if (r.IW < 1 || r.R1 >= 1 || s != 0) reseed(r, s);
  return step(r);
}

real FRANDN(const real& seed) {
  trace_if("FRANDN");
  rancom_t& r = RANCOM;
  const frandn_widths& wt = widths();
  real u = (r.U1 < 0 || vk::trunc(seed) != 0) ? FRAND(seed) : r.U1;
  real a = 0;
  int i = 0;
  // Each leading one bit of the uniform moves one interval further out.
  for (;;) {
    u = 2 * u;
    if (u == 2) u = FRAND(0);
    if (u < 1) break;
    ++i;
    u -= 1;
    if (i >= 27) {
      // Beyond the last stored interval (probability 2^-27): start again
      // with a fresh uniform.
      u = FRAND(0);
      a = 0;
      i = 0;
      continue;
    }
    a += wt.w[i];
  }
  r.U1 = u;
  const real w = wt.w[i + 1];
  // Forsythe's comparison method on [a, a + w) for the density ratio
  // exp(-G), G = (f/2 + a) f at x = a + f.
  for (;;) {
    const real f = u * w;
    const real g = (f / 2 + a) * f;
    real threshold = g, accepting = FRAND(0);
    bool accept = true;
    if (accepting < g) {
      int descending = 1;
      real prev = accepting;
      r.U1 = prev;
      for (;;) {
        const real next = FRAND(0);
        if (next < prev) {
          ++descending;
          prev = next;
          continue;
        }
        if (descending % 2 == 0) {
          threshold = prev;
          accepting = next;
        } else {
          accept = false;
          u = (next - prev) / (1 - prev);
          r.U1 = u;
        }
        break;
      }
    }
    if (!accept) continue;
    // The accepting draw is uniform above the threshold: its first bit gives
    // the sign, the rest is kept for the next call.
    const real z = 2 * (accepting - threshold) / (1 - threshold);
    if (z < 1) {
      r.U1 = z;
      return -(a + f);
    }
    r.U1 = z - 1;
    return a + f;
  }
}

}  // namespace vk
