// Transfers that the stored edit-descriptor table does not cover: internal
// files, list-directed output and round trips at full precision, errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/format_parse.hpp"

namespace {

namespace rt = vk::rt;
using rt::item;

// Significant digits in a list-directed real ("-1.2345E+06" has 5).
int significant_digits(const std::string& text) {
  int n = 0;
  bool started = false;
  for (char c : text) {
    if (c == 'E') break;
    if (c >= '1' && c <= '9') started = true;
    if (started && c >= '0' && c <= '9') ++n;
  }
  return n;
}

TEST(Transfer, InternalRecordsFillFromTheFirst) {
  // The engine's output buffer shape: 210 records of 130 characters.
  std::vector<char> buf(210 * 130, '#');
  rt::char_records out{buf.data(), 210, 130};
  int written = 0;
  vk::real x = VK_R(2.5);
  ASSERT_EQ(rt::write(out, "(1X,A,F6.2/1X,'line 2'/)", {item("X="), item(x)}, &written), 0);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(std::string(&buf[0], 130), " X=  2.50" + std::string(121, ' '));
  EXPECT_EQ(std::string(&buf[130], 130), " line 2" + std::string(123, ' '));
  EXPECT_EQ(std::string(&buf[260], 130), std::string(130, ' '));
  EXPECT_EQ(buf[390], '#');  // record 4 untouched

  // Too many records or a record wider than the field are errors.
  char small[2 * 5];
  EXPECT_EQ(rt::write(rt::char_records{small, 2, 5}, "(I2)", {item(1), item(2), item(3)}),
            rt::err_record_overflow);
  char cell[6];
  EXPECT_EQ(rt::write(rt::field(cell, 6), "(I6)", {item(-12345)}), 0);
  EXPECT_EQ(std::string(cell, 6), "-12345");
  EXPECT_EQ(rt::write(rt::field(cell, 6), "(I7)", {item(1)}), rt::err_record_overflow);

  // Constant fields without a NUL are taken whole; literals up to the NUL.
  const char code[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(rt::write(rt::field(cell, 6), "(A,A)", {item(code), item("xy")}), 0);
  EXPECT_EQ(std::string(cell, 6), "ABCDxy");

  // A std::string is one record; reading one takes it as one record too.
  std::string line;
  EXPECT_EQ(rt::write(line, "(I3,'|',A)", {item(42), item(std::string("ab"))}), 0);
  EXPECT_EQ(line, " 42|ab");
  EXPECT_EQ(rt::write(line, "(I3/I3)", {item(1), item(2)}), rt::err_record_overflow);
  std::vector<std::string> lines = {"old"};
  EXPECT_EQ(rt::write(lines, "(I3/I3)", {item(1), item(2)}), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"  1", "  2"}));
  int n = 0;
  std::string word;
  EXPECT_EQ(rt::read(" 42|ab", "(I3,1X,A)", {item(n), item(word)}), 0);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(word, "ab");
  EXPECT_EQ(rt::read(" 42", "(I3/I3)", {item(n), item(n)}), rt::io_end);
}

TEST(Transfer, ListOutputLayout) {
  struct row {
    std::vector<item> items;
    const char* expected;
  };
  int n = 42;
  bool t = true;
  const row rows[] = {
      {{item(n), item(-7), item(t)}, " 42 -7 T"},
      {{item("X="), item(n)}, " X= 42"},
      {{item("AB"), item("CD"), item(1)}, " ABCD 1"},
      {{item(VK_R(0.0))},
       vk::quad_build ? " 0.00000000000000000000000000000000000" : " 0.0000000000000000"},
      {{item(VK_R(-1.5))},
       vk::quad_build ? " -1.50000000000000000000000000000000000" : " -1.5000000000000000"},
      {{item(VK_R(1e20))},
       vk::quad_build ? " 100000000000000000000.000000000000000" : " 1.0000000000000000E+20"},
      {{item(VK_R(1e40))},
       vk::quad_build ? " 1.00000000000000000000000000000000000E+40" : " 1.0000000000000000E+40"},
      {{item(VK_R(-0.015625))},
       vk::quad_build ? " -1.56250000000000000000000000000000000E-02" : " -1.5625000000000000E-02"},
  };
  for (const row& r : rows) {
    std::string out;
    ASSERT_EQ(rt::write_list(out, rt::item_span(r.items)), 0);
    EXPECT_EQ(out, r.expected);
  }
}

TEST(Transfer, FullPrecisionRoundTrips) {
  // Values whose every digit matters: pi, a tiny subnormal-free value, a huge one.
  const vk::real values[] = {vk::num::pi(), -vk::num::e() * VK_R(1e-300),
                             vk::machine().huge / VK_R(3.0), VK_R(0.1), VK_R(1.0) / VK_R(3.0)};
  for (vk::real v : values) {
    std::string text;
    ASSERT_EQ(rt::write_list(text, {item(v)}), 0);
    EXPECT_EQ(significant_digits(text), vk::roundtrip_digits()) << text;
    vk::real back = 0;
    ASSERT_EQ(rt::read_list(text, {item(back)}), 0);
    EXPECT_TRUE(back == v) << text;
  }
  // A wide ES field with every digit of the build (36 in binary128).
  const std::string es = vk::quad_build ? "(ES45.35E4)" : "(ES26.16E4)";
  for (vk::real v : values) {
    std::string text;
    ASSERT_EQ(rt::write(text, es, {item(v)}), 0);
    vk::real back = 0;
    ASSERT_EQ(rt::read(text, es, {item(back)}), 0);
    EXPECT_TRUE(back == v) << text;
  }
  std::string pi;
  ASSERT_EQ(rt::write(pi, es, {item(vk::num::pi())}), 0);
  EXPECT_EQ(pi, vk::quad_build ? "  3.14159265358979323846264338327950280E+0000"
                               : "  3.1415926535897931E+0000");
}

TEST(Transfer, ListInputDetails) {
  vk::real a = 0, b = 0;
  std::string s = "keep";
  int k = 9;
  EXPECT_EQ(rt::read_list("1.5Q2 2.5q-1", {item(a), item(b)}), 0);
  EXPECT_TRUE(a == VK_R(150.0) && b == VK_R(0.25));
  EXPECT_EQ(rt::read_list("'two words', 3", {item(s), item(k)}), 0);
  EXPECT_EQ(s, "two words");
  EXPECT_EQ(k, 3);
  EXPECT_EQ(rt::read_list(" , 4", {item(s), item(k)}), 0);
  EXPECT_EQ(s, "two words");
  EXPECT_EQ(k, 4);
  // Values and variables only: a value in the list cannot be read into.
  EXPECT_EQ(rt::read_list("1", {item(k + 1)}), rt::err_not_writable_item);
  EXPECT_EQ(rt::read_list("abc", {item(a)}), rt::err_bad_list_value);
  // Engine logical words: -1 true, 0 false.
  std::int32_t w[2] = {5, 5};
  EXPECT_EQ(rt::read_list("T F", {item::logical_words(w)}), 0);
  EXPECT_EQ(w[0], -1);
  EXPECT_EQ(w[1], 0);
}

TEST(Transfer, ErrorsAreReturnedNotThrown) {
  struct row {
    const char* format;
    int expected;
  };
  int n = 1;
  vk::real x = 1;
  const row rows[] = {
      {"(I5", rt::err_format_syntax},          {"I5)", rt::err_format_syntax},
      {"(5HHELLO)", rt::err_format_syntax},    {"(F10)", rt::err_format_syntax},
      {"(Q5)", rt::err_format_syntax},         {"('open)", rt::err_format_syntax},
      {"(3(I2)", rt::err_format_syntax},       {"(0I5)", rt::err_format_syntax},
      {"('no data')", rt::err_format_no_data}, {"(I2,('x'))", rt::err_format_no_data},
      {"(F8.2,F8.2)", rt::err_format_item},    {"(I5,I5)", rt::err_format_item},
  };
  for (const row& r : rows) {
    std::string out;
    EXPECT_EQ(rt::write(out, r.format, {item(n), item(x)}), r.expected) << r.format;
  }
  EXPECT_EQ(rt::check_format("(1X,2(I3,:,','),F8.2)"), 0);
  // A format text is parsed once and reused.
  auto first = rt::detail::get_format("(1X,I7)");
  EXPECT_EQ(rt::detail::get_format("(1X,I7)"), first);
}

TEST(Transfer, ReversionKeepsModesAndRepeats) {
  std::string out;
  std::vector<char> buf(4 * 30, ' ');
  int written = 0;
  std::vector<vk::real> v = {VK_R(1.0), VK_R(2.0), VK_R(3.0), VK_R(4.0), VK_R(5.0)};
  // kP and SP stay in force after reversion; reversion goes to the last
  // top-level group with its repeat count.
  ASSERT_EQ(
      rt::write(rt::char_records{buf.data(), 4, 30}, "(SP,1P,E10.2,2(F6.1))", {item(v)}, &written),
      0);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(std::string(&buf[0], 30), " +1.00E+00 +20.0 +30.0        ");
  EXPECT_EQ(std::string(&buf[30], 30), " +40.0 +50.0" + std::string(18, ' '));
}

TEST(Transfer, GInItsFixedRangeWritesTheDigitsOfFEditing) {
  // Gw.d in its fixed range is Fw'.d' (d' = d less the digits before the
  // point of the value rounded to d digits) followed by four blanks. The
  // values sit on the rounding edges: a last digit that carries to a new
  // power of ten, decimal ties, and spread values of every sign and size;
  // wide fields, and narrow ones where the zero before the point is left out
  // or the field is asterisks, with and without SP.
  std::vector<vk::real> values = {VK_R(9.5),     VK_R(9.95),      VK_R(9.9995), VK_R(0.0995),
                                  VK_R(99999.5), VK_R(0.099996),  VK_R(0.125),  VK_R(2.5),
                                  VK_R(0.25),    VK_R(999.99996), VK_R(0.1),    VK_R(1.0)};
  std::uint64_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
    const int p = static_cast<int>(state % 11) - 2;
    values.push_back(static_cast<vk::real>(u) * vk::pow(VK_R(10.0), p));
  }
  int fixed_fields = 0, narrow_fields = 0;
  for (vk::real v : values)
    for (vk::real x : {v, -v})
      for (int d = 1; d <= 9; ++d)
        for (const int w : {d + 12, d + 6, d + 5, d + 4})
          for (const std::string sp : {"", "SP,"}) {
            std::string g;
            ASSERT_EQ(
                rt::write(g, "(" + sp + "G" + std::to_string(w) + "." + std::to_string(d) + ")",
                          {item(x)}),
                0);
            // Digits before the point of |x| rounded to d significant digits.
            const std::string e = vk::format_real(vk::fabs(x), 'e', d - 1);
            const int before = std::atoi(e.c_str() + e.find('e') + 1) + 1;
            if (before < 0 || before > d) {
              // The exponent form, or asterisks where it does not fit.
              EXPECT_TRUE(g.find('E') != std::string::npos ||
                          g == std::string(static_cast<std::size_t>(w), '*'))
                  << g;
              continue;
            }
            std::string f;
            ASSERT_EQ(rt::write(f,
                                "(" + sp + "F" + std::to_string(w - 4) + "." +
                                    std::to_string(d - before) + ")",
                                {item(x)}),
                      0);
            const std::string want = f.find('*') != std::string::npos
                                         ? std::string(static_cast<std::size_t>(w), '*')
                                         : f + "    ";
            EXPECT_EQ(g, want) << sp << "G" << w << "." << d << " of "
                               << vk::format_real(x, 'e', 20);
            ++fixed_fields;
            if (w < d + 12 && (g[0] != ' ' || g[0] == '*')) ++narrow_fields;
          }
  EXPECT_GT(fixed_fields, 20000);
  EXPECT_GT(narrow_fields, 1000);
}

}  // namespace
