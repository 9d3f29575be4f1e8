// The real type, machine constants and locale-free formatting of each build.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"

namespace {

using vk::real;

// Checks the numeric base layer in whichever build is compiled: limits and constants first, then
// text to number and back. The tests lean on each other's subject, since constants are judged
// against parsed digit strings and parsed values are judged by formatting them again. The binary64
// build adds two sweeps that use the C library as the reference, strtod for parsing and snprintf
// for formatting. The tests share no variables, but the locale is process-wide, so the test that
// changes it has to put it back.
TEST(MachineConstants, MatchTheBuildsType) {
  const auto& m = vk::machine();
  if (vk::quad_build) {
    EXPECT_EQ(m.iexlim, 4932);
    EXPECT_EQ(m.max_digits10, 36);
    // ln of the largest binary128 number.
    EXPECT_EQ(vk::format_real(m.exlim, 'f', 10), "11356.5234062941");
  } else {
    EXPECT_EQ(m.iexlim, 308);
    EXPECT_EQ(m.max_digits10, 17);
    EXPECT_EQ(vk::format_real(m.exlim, 'f', 9), "709.782712893");
  }
  // Half an epsilon above 1 is a tie that rounds to even, back to 1, while a full epsilon reaches
  // the next number; together they pin epsilon to the spacing just above 1.
  EXPECT_EQ(real(1) + m.epsilon / 2, real(1));
  EXPECT_GT(real(1) + m.epsilon, real(1));
  // The argument is pulled back by a few epsilons because exlim is itself rounded, and exp at a
  // value rounded upward could overflow.
  EXPECT_TRUE(vk::isfinite(vk::exp(m.exlim * (1 - 4 * m.epsilon))));
}

TEST(MathConstants, CarryTheBuildsDigits) {
  // 36 significant digits of pi, sqrt(2 pi) and ln 2; compare what the build holds.
  struct Case {
    real value;
    const char* digits;
  };
  const Case cases[] = {
      {vk::num::pi(), "3.14159265358979323846264338327950288"},
      {vk::num::sqrt_2pi(), "2.50662827463100050241576528481104525"},
      {vk::num::ln2(), "0.693147180559945309417232121458176568"},
      {vk::num::log_sqrt_2pi(), "0.918938533204672741780329736405617640"},
  };
  for (const auto& c : cases) {
    real ref;
    ASSERT_TRUE(vk::parse_real(c.digits, ref));
    // The tolerance is relative, so one bound suits constants of different size, and it leaves
    // room for rounding in both the constant and the parsed reference.
    EXPECT_LE(vk::fabs(c.value - ref), 2 * vk::machine().epsilon * vk::fabs(ref)) << c.digits;
  }
}

TEST(RealFormat, RoundTripKeepsEveryDigit) {
  const char* inputs[] = {"0.1", "-1234567.8901234567890123456789012345", "6.02214076e23", "1e-300",
                          "3.14159265358979323846264338327950288"};
  for (const char* s : inputs) {
    real x;
    ASSERT_TRUE(vk::parse_real(s, x));
    std::string text = vk::format_roundtrip(x);
    real y;
    ASSERT_TRUE(vk::parse_real(text, y));
    // The parsed numbers are compared, not the texts: an input with more digits than the build
    // holds is already rounded in x, and y must recover that x.
    EXPECT_TRUE(x == y) << s << " -> " << text;
  }
  real third = real(1) / 3;
  std::string t = vk::format_roundtrip(third);
  // 36 significant digits in binary128, 17 in binary64.
  EXPECT_EQ(t.substr(0, 2), "3.");
  // Counts the digits between the point and the exponent letter: in binary64 the E stands at index
  // 18, and 18 - 2 = 16, one less than the 17 significant digits.
  EXPECT_EQ(t.find('E') - 2, static_cast<size_t>(vk::roundtrip_digits() - 1));
}

TEST(RealFormat, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that old points to.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no comma-decimal locale installed";
  }
  real x;
  // EXPECT, not ASSERT, so that a failure still reaches the line that restores the locale.
  EXPECT_TRUE(vk::parse_real("2.5", x));
  EXPECT_TRUE(x == real(2.5));
  EXPECT_EQ(vk::format_real(x, 'f', 2), "2.50");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(RealParse, FortranExponentsAndFailures) {
  struct Case {
    const char* text;
    double expect;
    // Characters consumed, leading blanks included: "  1.5D2" uses 2 + 5 = 7, and "-2.5e-1," also
    // uses 7, leaving the comma.
    size_t used;
  };
  const Case cases[] = {
      {"  1.5D2", 150.0, 7}, {"-2.5e-1,", -0.25, 7}, {"3.0Q1", 30.0, 5},
      {"1.5+3", 1500.0, 5},  {"7.", 7.0, 2},         {".5", 0.5, 2},
  };
  for (const auto& c : cases) {
    real x;
    size_t used = 0;
    ASSERT_TRUE(vk::parse_real(c.text, x, &used)) << c.text;
    // Exact equality works in both builds because each expected value, such as -0.25 or 1500, is
    // exact in binary.
    EXPECT_TRUE(x == real(c.expect)) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  // A marker value: a failed parse must return false and leave x as it was.
  real x = 42;
  EXPECT_FALSE(vk::parse_real("abc", x));
  EXPECT_FALSE(vk::parse_real("  .", x));
  EXPECT_TRUE(x == real(42));
}

}  // namespace

#if !VK_QUAD
// The binary64 parse must give strtod's value for every text it takes: a
// leading "+", Fortran exponent letters, the edges of overflow and
// underflow (halfway to the smallest subnormal), long digit strings, and
// spread random texts.
TEST(RealParse, GivesStrtodsValueAtTheEdges) {
  // Overflow and underflow count as successful parses here. The pair ending in 327e-324 and
  // 328e-324 lies just below and just above half the smallest subnormal, so one gives zero and the
  // other 4.9E-324.
  std::vector<std::string> texts = {"+1.5",
                                    "-0.0",
                                    "1E400",
                                    "-1D400",
                                    "1E-400",
                                    "4.9E-324",
                                    "2.4703282292062327e-324",
                                    "2.4703282292062328e-324",
                                    "2.2250738585072011e-308",
                                    "1.7976931348623157e308",
                                    "1.7976931348623159e308",
                                    "0.1000000000000000055511151231257827021181583404541015625",
                                    "9007199254740993",
                                    "123456789012345678901234567890"};
  // A fixed start makes the same texts on each run; the unsigned multiplication wraps by
  // definition.
  std::uint64_t state = 7;
  for (int i = 0; i < 5000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    char text[64];
    // Exponents run from -330 to 309, so with up to 14 digits before the point some texts overflow
    // and others turn subnormal.
    std::snprintf(text, sizeof text, "%s%llu.%lluE%d", (state >> 7) % 2 ? "-" : "+",
                  static_cast<unsigned long long>(state >> 20),
                  static_cast<unsigned long long>((state >> 3) % 1000000),
                  static_cast<int>(state % 640) - 330);
    texts.push_back(text);
  }
  for (const std::string& t : texts) {
    real x = 42;
    ASSERT_TRUE(vk::parse_real(t, x)) << t;
    std::string c = t;
    // strtod does not know the letter D and would stop there, reading "-1D400" as -1.
    for (char& ch : c)
      if (ch == 'D') ch = 'E';
    const double want = std::strtod(c.c_str(), nullptr);
    // Compares bytes because == would accept 0.0 where -0.0 is wanted.
    EXPECT_TRUE(std::memcmp(&x, &want, sizeof want) == 0) << t;
  }
}

// The binary64 formatter's own path must print what printf prints for every
// conversion, precision and width it takes (values from tiny to huge, ties,
// negative zero).
TEST(RealFormat, MatchesPrintfForEveryConversion) {
  std::vector<double> values = {0.0,         -0.0,         0.5,    1.5,      2.5,
                                -2.5,        0.125,        1e-300, 4.9e-324, 1.7976931348623157e308,
                                123456789.0, 9.9999999e22, 1e15,   0.1};
  std::uint64_t state = 12345;
  for (int i = 0; i < 400; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits divided by 2^53 give an exact fraction in [0, 1).
    const double mant = static_cast<double>(state >> 11) / 9007199254740992.0;
    const int exp = static_cast<int>((state >> 3) % 80) - 40;
    // The binary exponent runs from -120 to 117 in steps of 3, with signs alternating.
    values.push_back((i % 2 ? -1 : 1) * std::ldexp(mant, exp * 3));
  }
  for (double x : values)
    for (char conv : {'e', 'E', 'f', 'g', 'G'})
      for (int prec : {0, 1, 4, 6, 10, 16, 17})
        for (int width : {0, 12, 25}) {
          // Large values skip only the f form; the exponent and g forms still cover them.
          if ((conv == 'f') && std::fabs(x) > 1e30) continue;
          char expect[512];
          // Each * takes an int argument, width before precision, the reverse of the order
          // format_real takes them in.
          const char fmt[] = {'%', '*', '.', '*', conv, '\0'};
          std::snprintf(expect, sizeof expect, fmt, width, prec, x);
          EXPECT_EQ(vk::format_real(x, conv, prec, width), expect) << x << " " << conv << prec;
        }
}
#endif
