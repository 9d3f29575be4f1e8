// The GAMES lottery simulator and the primes and RSA demonstration of the
// FILE command.
#pragma once

#include <cstdint>

namespace vk {

// Starts the engine's random stream from SET RANSEED (or the clock) unless
// it runs already (SET RANFIX), and leaves it running for later commands.
void start_random_stream();

// Controller of GAMES (37).
void GAMCON();

// The demonstration units of FILE (codes 9990 to 9996). On return code
// holds code - 9989; codes outside the range return at once.
void RSADEM(std::int32_t& code);

// m^e mod n for m >= 1, e >= 1, n >= 1 without overflow.
std::int64_t MODPOW(std::int64_t m, std::int64_t e, std::int64_t n);
// Greatest common divisor g of a[0..k-1] with multipliers z, sum z(i) a(i) = g.
void GCDN(int k, std::int64_t* a, std::int64_t* z, std::int64_t& g);
// True when |x| is prime; x <= 0 also prints the prime factors of |x|.
bool PRIMFP(std::int64_t x);

}  // namespace vk
