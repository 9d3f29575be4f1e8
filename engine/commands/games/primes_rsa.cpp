// The primes and RSA demonstration of the FILE units PRIME, FACTORS and
// MAKEKEY: trial division and Fermat checks, prime factors, and a toy key
// pair that enciphers and deciphers a line of text character by character.
// The keys are far too small to protect anything; the output says so.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/commands/games/games.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/record_reader.hpp"

namespace vk {
namespace {

// Works through small number theory by dialogue: RSADEM picks a unit by its code, and the units
// print their working as records. PRIMFP tests by trial division and, through the sign of its
// argument, also prints factors; MODPOW supplies the modular powers for both the Fermat check and
// the toy cipher. Key making runs in a fixed order: start the random stream, search for two
// primes, get the private exponent from GCDN, then encipher and decipher character by character.
constexpr int step_limit = 99999;
constexpr std::int64_t not_computed = -99999;

std::string tf(bool b) { return b ? "T" : "F"; }
std::string num(std::int64_t v) { return std::to_string(v); }

// Free-format record: the items separated by blanks.
void record(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += " " + i;
  print_line(s);
}

// The floating-point root can land slightly off, so the loops correct it to the largest r with r *
// r <= v; 48 gives 6 and 49 gives 7.
std::int64_t isqrt(std::int64_t v) {
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

bool read_number(std::int64_t& b) {
  std::string text(static_cast<std::size_t>(linmax), ' ');
  real v = 0;
  READIT_values(IOCOM.IN, text.data(), linmax, &v, 1);
  if (on(OCOM.OEOF) || on(OCOM.OERR)) {
    OCOM.OEOF = F_;
    OCOM.OERR = F_;
    return false;
  }
  // Beyond the 64-bit range (or not finite): the engine's range error,
  // which the 32-bit conversion reports for any such value.
  if (!(vk::fabs(v) < VK_R(9.2e18))) {
    std::int32_t unused = 0;
    checked_int(v, unused);
    return false;
  }
  b = static_cast<std::int64_t>(v);
  return true;
}

// The minus sign passed to PRIMFP switches on its printing, so 12 shows +2, +2 and 3 while the
// result stays false.
void factor_listing() {
  for (std::int64_t b = 1; b <= 40; ++b)
    if (PRIMFP(-b)) record({num(b), " IS A PRIME NUMBER"});
}

// PRIME: trial division and the Fermat check of b, or of 1 to 40 for 0.
void prime_check() {
  print_line(" ENTER A NUMBER TO CHECK FOR PRIME OR FACTORS:");
  std::int64_t b = 0;
  if (!read_number(b)) return;
  record({num(b)});
  if (b < 0) {
    factor_listing();
    return;
  }
  const std::int64_t first = b == 0 ? 1 : b, last = b == 0 ? 40 : b;
  std::int64_t L = 0, i = first;
  for (i = first; i <= last; ++i) {
    bool prime;
    std::int64_t divisor = 1, rest = 0;
    if (i == 2) {
      prime = true;
    } else if (i % 2 == 0 || i <= 1) {
      prime = false;
    } else {
      L = isqrt(i);
      prime = true;
      int tried = 0;
      for (std::int64_t k = 3; k <= L && tried < step_limit; k += 2, ++tried) {
        divisor = k;
        rest = i % k;
        if (rest == 0) {
          prime = false;
          break;
        }
      }
    }
    // These primes are set by hand because the divisibility test below shuts them out.
    bool fermat = i <= 3 || i == 5 || i == 7 || i == 11;
    std::int64_t r = not_computed, rmod = not_computed;
    if (i > 1 && i % 2 != 0 && i % 3 != 0 && i % 5 != 0 && i % 7 != 0 && i % 11 != 0) {
      // The powers are kept reduced modulo i.
      const std::int64_t bases[] = {2, 3, 5, 7};
      // fermat turns true only after base 7 passes; the first base that fails ends the loop and
      // leaves its residue in r. For 13, 2^13 = 8192 = 630 * 13 + 2 gives back 2. Passing is no
      // proof: 29341 = 13 * 37 * 61 passes for all four bases, so this column can differ from the
      // trial division.
      for (std::int64_t a : bases) {
        r = MODPOW(a, i, i);
        rmod = r % i;
        if (rmod != a) break;
        if (a == 7) fermat = true;
      }
    }
    record({num(i), tf(prime), num(L), num(divisor), num(rest), tf(fermat), num(r), num(rmod)});
  }
  record({"IBB ILAST", num(i - 1), num(last)});
  factor_listing();
}

// MAKEKEY: a demonstration key pair from two random primes below about 1000.
void make_key() {
  print_line(" ...NOTE..A DEMONSTRATION OF THE RSA METHOD WITH TINY KEYS, NOT ENCRYPTION");
  start_random_stream();
  auto start = []() {
    std::int64_t p = static_cast<std::int64_t>(1000 * expr::next_uniform());
    return p % 2 == 0 ? p + 1 : p;
  };
  std::int64_t p = start(), q = start(), count = 0;
  while (!PRIMFP(p) && count < step_limit) p += 2, ++count;
  while (!PRIMFP(q) && count < 2 * step_limit) q += 2, ++count;
  const std::int64_t e = 5, n = p * q;
  record({"PRIMES?", num(p), num(q), tf(PRIMFP(p)), tf(PRIMFP(q)), num(n), num(count)});
  const std::int64_t phi = (p - 1) * (q - 1);
  std::int64_t a[2] = {e, phi}, z[2] = {0, 0}, g = 0;
  GCDN(2, a, z, g);
  // With g = 1, e * z[0] + phi * z[1] = 1 makes z[0] the inverse of e modulo phi.
  std::int64_t d = z[0];
  record({" GCDN SHOULD BE 1 WITH E=", num(e), num(d), num(z[1]), num(g)});
  record({" PUBLIC KEY(E,PQ):", num(e), num(n)});
  // MODPOW needs a positive exponent, and adding phi keeps the residue: primes 3 and 5 give phi =
  // 8 and z[0] = -3, so d = 5 and 5 * 5 = 3 * 8 + 1.
  if (d < 0) d += phi;
  record({" PRIVATE KEY(D):", num(d)});
  print_line(" What do you want to encrypt:");
  std::string text(static_cast<std::size_t>(linmax), ' ');
  READIT_text(IOCOM.IN, text.data(), linmax);
  if (on(OCOM.OEOF) || on(OCOM.OERR)) {
    OCOM.OEOF = F_;
    OCOM.OERR = F_;
    return;
  }
  std::string word(trimmed(text));
  if (word.size() >= 2 && (word.front() == '\'' || word.front() == '"') &&
      word.back() == word.front())
    word = word.substr(1, word.size() - 2);
  else
    word = word.substr(0, word.find(' '));
  if (word.size() > 80) word.resize(80);
  std::vector<std::int64_t> cipher;
  std::string back;
  for (unsigned char ch : word) {
    const std::int64_t m = ch;
    const std::int64_t c = m >= 1 ? MODPOW(m, e, n) : 0;
    record({"ENCRYPTION", num(m), num(e), num(n), num(c)});
    const std::int64_t t = c >= 1 ? MODPOW(c, d, n) : 0;
    record({"DECRYPTION", num(m), num(c), num(t), "M**E C**D", num(c), num(t)});
    cipher.push_back(c);
    back += t >= 32 && t < 127 ? static_cast<char>(t) : '?';
  }
  for (std::size_t i = 0; i < cipher.size(); i += 10) {
    std::string line = " ";
    for (std::size_t j = i; j < cipher.size() && j < i + 10; ++j) {
      char buf[32];
      // The largest prime the search can reach is 1009, so codes stay below 1009 * 1009 = 1018081,
      // five hex digits, and width 6 keeps a blank between them.
      std::snprintf(buf, sizeof buf, "%6llX", static_cast<unsigned long long>(cipher[j]));
      line += buf;
    }
    print_line(line);
  }
  print_line(" " + back);
}

}  // namespace

std::int64_t MODPOW(std::int64_t m, std::int64_t e, std::int64_t n) {
  if (n <= 1) return 0;
  // Both factors stay below n < 2^63, so each product fits in 128 bits. The bits of e choose the
  // squares to multiply in: e = 5 is 101 in binary and uses m and m^4.
  unsigned __int128 base = static_cast<unsigned __int128>(m % n), result = 1;
  const unsigned __int128 mod = static_cast<unsigned __int128>(n);
  for (std::int64_t k = e; k > 0; k >>= 1) {
    if (k & 1) result = result * base % mod;
    base = base * base % mod;
  }
  return static_cast<std::int64_t>(result);
}

void GCDN(int k, std::int64_t* a, std::int64_t* z, std::int64_t& g) {
  g = 0;
  for (int i = 0; i < k; ++i) z[i] = 0;
  int first = 0;
  while (first < k && a[first] == 0) ++first;
  if (first == k) return;
  const bool negative = a[first] < 0;
  g = negative ? -a[first] : a[first];
  z[first] = 1;
  // Stops once g is 1, which no further number can lower; later multipliers stay 0.
  for (int j = first + 1; j < k && g != 1; ++j) {
    if (a[j] == 0) continue;
    const std::int64_t aj = a[j] < 0 ? -a[j] : a[j];
    // Extended Euclid: s g + t aj = gcd.
    std::int64_t r0 = g, r1 = aj, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
    while (r1 != 0) {
      const std::int64_t q = r0 / r1;
      std::int64_t r = r0 - q * r1, s = s0 - q * s1, t = t0 - q * t1;
      r0 = r1, r1 = r, s0 = s1, s1 = s, t0 = t1, t1 = t;
    }
    // The old g is a sum over the earlier numbers, so scaling their multipliers by s0 carries it
    // into the new g.
    for (int i = first; i < j; ++i) z[i] *= s0;
    z[j] = a[j] < 0 ? -t0 : t0;
    g = r0;
    // Overwrites the caller's input, so a no longer holds the original numbers afterwards.
    a[j] = s0;
  }
  if (negative) z[first] = -z[first];
}

bool PRIMFP(std::int64_t x) {
  const bool print = x <= 0;
  const std::int64_t v = x < 0 ? -x : x;
  if (v == 0) return false;
  std::int64_t a = v;
  for (int i = 0; i < step_limit && a % 2 == 0; ++i) {
    if (print) print_line(" +2");
    a /= 2;
  }
  std::int64_t L = isqrt(v);
  int steps = 0;
  for (std::int64_t k = 3; a != 1 && steps < step_limit; k += 2, ++steps) {
    // No divisor up to the root of what is left means a is prime itself: 45 gives 3, 3, then a = 5
    // with L = 2, so 5 is printed here.
    if (k > L) {
      if (print) record({num(a)});
      break;
    }
    for (int i = 0; i < step_limit && a % k == 0; ++i) {
      if (print) record({num(k)});
      a /= k;
      L = isqrt(a);
    }
  }
  bool prime = v == 2;
  if (v > 2 && v % 2 != 0) {
    prime = true;
    for (std::int64_t k = 3; k * k <= v; k += 2)
      if (v % k == 0) {
        prime = false;
        break;
      }
  }
  if (print && prime) record({" PRIME NUMBER!", num(v)});
  return prime;
}

void RSADEM(std::int32_t& code) {
  const std::int32_t c = code;
  // Set before the range test, so codes outside it are shifted too; 9992 comes back as 3.
  code = c - 9989;
  if (c < 9990 || c > 9996) return;
  trace_if("RSADEM");
  switch (c) {
    case 9992:
      prime_check();
      break;
    case 9993:
      factor_listing();
      break;
    case 9994:
      make_key();
      break;
    default:
      break;  // TESTME, CRYPT, USEKEY and SHOWKEY have no action here
  }
}

}  // namespace vk
