// List-directed reads of records that hold only numbers: the in-place scan
// must give bit for bit what the general reader gives, and must leave every
// other record to the general reader without storing anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/format_io.hpp"
#include "engine/runtime/list_records.hpp"
#include "engine/runtime/record_channel.hpp"
#include "engine/runtime/units.hpp"
#if VK_QUAD
#include <quadmath.h>
#endif

namespace {

namespace rt = vk::rt;
using rt::item;

constexpr vk::real sentinel = VK_R(-777.25);

bool plain(const std::string& text, std::initializer_list<item> items) {
  return rt::detail::plain_list_values(text, rt::item_span(items.begin(), items.size()));
}

bool same_bits(vk::real a, vk::real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads each text as a one-number record and counts those whose value is not
// the C library's conversion of the same text (D exponents as e), reporting
// the first five.
std::size_t unlike_the_c_library(const std::vector<std::string>& texts) {
  std::size_t differ = 0;
  for (const auto& text : texts) {
    vk::real got = sentinel;
    std::string for_c = text;
    for (char& c : for_c)
      if (c == 'D' || c == 'd') c = 'e';
    if (!plain(text, {item(got)})) {
      ADD_FAILURE() << "not read: " << text;
      ++differ;
      continue;
    }
#if VK_QUAD
    const vk::real want = strtoflt128(for_c.c_str(), nullptr);
#else
    const vk::real want = std::strtod(for_c.c_str(), nullptr);
#endif
    if (!same_bits(got, want) && differ++ < 5) ADD_FAILURE() << text;
  }
  return differ;
}

TEST(PlainListRecord, GivesTheGeneralReadersValues) {
  const std::string hundred_digits = "0." + std::string(99, '3') + "7E-5";
  struct case_t {
    std::string text;
    std::size_t items;
  };
  const std::vector<case_t> cases = {
      {"1 -2 +3", 3},
      {"  1.5E3,-2.25e-2 , .5  5. ", 4},
      {"1D2 -3.5d-1 7.e+0 +.25D+01", 4},
      {"\t1\t2\r", 2},
      {"1,2,3", 3},
      {"1 2 3 4", 3},  // more numbers than items
      {"-0 0.0 -0.0E0", 3},
      // 17 significant digits, halfway cases and the binary64 extremes.
      {"0.10000000000000001 9007199254740993 2.2250738585072011e-308 1.7976931348623157e308", 4},
      // 36 significant digits.
      {"1.23456789012345678901234567890123456 -9.99999999999999999999999999999999999e-100", 2},
      // Subnormals of both formats, and underflow to zero in binary64.
      {"4.9406564584124654e-324 2.4703282292062328e-324 1e-4950 6.5e-4966 1e-5000", 5},
      // Overflow, and the binary128 extremes.
      {"1e400 -1e5000 1e4932 1.18973149535723176508575932662800702e4932", 4},
      {hundred_digits + " " + hundred_digits.substr(0, 40), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<vk::real> fast(c.items, sentinel), general(c.items, sentinel);
    ASSERT_TRUE(plain(c.text, {item(std::span<vk::real>(fast))}));
    // A slash at the end keeps the record off the plain path.
    const std::string slashed = c.text + " /";
    ASSERT_FALSE(plain(slashed, {item(std::span<vk::real>(general))}));
    ASSERT_EQ(rt::read_list(slashed, {item(std::span<vk::real>(general))}), 0);
    for (std::size_t i = 0; i < c.items; ++i)
      EXPECT_TRUE(same_bits(fast[i], general[i])) << "value " << i;
  }
  // Split over scalar items as well as arrays.
  vk::real a = sentinel, b = sentinel;
  std::vector<vk::real> rest(2, sentinel);
  ASSERT_TRUE(plain("4 5 6 7", {item(a), item(std::span<vk::real>(rest)), item(b)}));
  EXPECT_TRUE(a == VK_R(4.0) && rest[0] == VK_R(5.0) && rest[1] == VK_R(6.0) && b == VK_R(7.0));
}

TEST(PlainListRecord, RoundsAsTheCLibraryDoesOnRandomNumbers) {
  // Random digit strings of every length up to 40 digits, with and without a
  // point and an exponent (D as well as E), near and far from the limits.
  std::mt19937_64 rng(20261218);
  auto digits = [&](std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += char('0' + rng() % 10);
    return d;
  };
  std::vector<std::string> texts;
  for (int k = 0; k < 20000; ++k) {
    std::string text = rng() % 2 ? "-" : "";
    const std::size_t n = 1 + rng() % 40, point = rng() % (n + 1);
    const std::string d = digits(n);
    text += d.substr(0, point) + (rng() % 3 ? "." : "") + d.substr(point);
    if (point == n && text.back() != '.' && rng() % 2) text += ".";
    if (rng() % 2) {
      const int e = int(rng() % 700) - 350 + (rng() % 8 == 0 ? int(rng() % 9000) - 4500 : 0);
      text += "EeDd"[rng() % 4] + std::to_string(e);
    }
    texts.push_back(text);
  }
  EXPECT_EQ(unlike_the_c_library(texts), 0u);
}

TEST(PlainListRecord, ShortNumbersRoundAsTheCLibraryDoes) {
  // Numbers of up to 20 significant digits with exponents near the powers
  // of ten that the real types hold exactly, where most data lie, and the
  // edges of those ranges: whole numbers about 2^53 and 2^64, 10^22, 10^23,
  // 10^48, 10^49, leading and trailing zeros, zeros with any exponent.
  const std::vector<std::string> edges = {
      "9007199254740992",
      "9007199254740993",
      "9007199254740995",
      "18014398509481985",
      "18446744073709551615",
      "18446744073709551616",
      "9999999999999999999",
      "10000000000000000000",
      "99999999999999999999",
      "1e22",
      "1e23",
      "4.9e22",
      "9007199254740993e-22",
      "1e48",
      "1e49",
      "123456789e-48",
      "123456789e-49",
      "0.000000000000000000000000000000000001",
      "00000000000000000000000000000012.5",
      "1.2500000000000000000000000000",
      "-0.000000",
      "0e999999",
      "-0D-30",
      "8.589973e9",
      "0.1",
      "-2.675e-3",
      "3.0000000000000004",
      "1.7976931348623157e308",
  };
  std::mt19937_64 rng(18122026);
  std::vector<std::string> texts = edges;
  for (int k = 0; k < 20000; ++k) {
    std::string t = rng() % 2 ? "-" : "";
    t += std::string(rng() % 4 == 0 ? rng() % 5 : 0, '0');
    const std::size_t n = 1 + rng() % 20, point = rng() % (n + 1);
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += char('0' + rng() % 10);
    t += d.substr(0, point) + (rng() % 4 ? "." : "") + d.substr(point);
    if (rng() % 2) t += "e" + std::to_string(int(rng() % 141) - 70);
    texts.push_back(t);
  }
  EXPECT_EQ(unlike_the_c_library(texts), 0u);
}

TEST(PlainListRecord, ReadsRoundTripTextsBackExactly) {
  // The texts WRITE writes in free form (17 or 36 significant digits with an
  // exponent) give back the value written, as the C library reads them; and
  // whole numbers of 17 to 19 digits that lie exactly halfway between two
  // binary64 neighbours (2^54 + 4k + 2 and the like) round to even.
  std::mt19937_64 rng(5318008);
  std::vector<std::string> texts;
  std::vector<vk::real> written;
  for (int k = 0; k < 40000; ++k) {
    vk::real x;
    if (k % 2) {
      std::uint64_t bits = rng();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) continue;
      x = d;
    } else {
      x = static_cast<vk::real>(static_cast<std::int64_t>(rng() % 2000000000) - 1000000000) /
          static_cast<vk::real>(std::uint64_t{1} << (rng() % 40));
    }
    texts.push_back(vk::format_roundtrip(x));
    written.push_back(x);
  }
  for (int k = 0; k < 2000; ++k) {
    const int shift = 54 + static_cast<int>(rng() % 10);
    const std::uint64_t base = std::uint64_t{1} << shift, ulp = std::uint64_t{1} << (shift - 52);
    const std::uint64_t half_way = base + ulp * (rng() % (std::uint64_t{1} << 52)) + ulp / 2;
    texts.push_back(std::to_string(half_way));
    texts.push_back(std::to_string(half_way / 10) + "." + std::to_string(half_way % 10) + "e1");
    // 19 digits just below and just above the midpoint 1 + (2j + 1) 2^-53:
    // a 64-bit rounding of them lands on the midpoint itself.
    const std::uint64_t j = rng() % (std::uint64_t{1} << 52);
    const unsigned __int128 frac =
        static_cast<unsigned __int128>(2 * j + 1) * 1000000000000000000ULL >> 53;
    for (int up = 0; up <= 1; ++up) {
      std::string digits = std::to_string(static_cast<std::uint64_t>(frac) + up);
      texts.push_back("1." + std::string(18 - digits.size(), '0') + digits);
    }
  }
  EXPECT_EQ(unlike_the_c_library(texts), 0u);
  for (std::size_t i = 0; i < written.size(); ++i) {
    vk::real back = sentinel;
    ASSERT_TRUE(plain(texts[i], {item(back)}));
    if (!same_bits(back, written[i])) {
      ADD_FAILURE() << texts[i];
      break;
    }
  }
}

TEST(PlainListRecord, LeavesOtherRecordsUntouched) {
  const std::vector<std::string> others = {
      "",     ",1 2", "1,,2",  "2*3 1", "1.5Q3 1", "1.5+3 1", "1 'a'",  "inf 1",
      "1 2,", "1E 2", "1 / 2", "1",     "1 2x",    "- 1",     "1..2 3", "1e+ 2"};
  for (const auto& t : others) {
    SCOPED_TRACE(t);
    std::vector<vk::real> v(2, sentinel);
    EXPECT_FALSE(plain(t, {item(std::span<vk::real>(v))}));
    EXPECT_TRUE(same_bits(v[0], sentinel) && same_bits(v[1], sentinel));
  }
  // Only real items are read in place.
  int n = 0;
  vk::real x = sentinel;
  EXPECT_FALSE(plain("1 2", {item(n), item(x)}));
  EXPECT_TRUE(same_bits(x, sentinel));
}

TEST(PlainListRecord, GeneralReaderTakesOverWithTheSameRecords) {
  // Records of a statement that are not plain, or too short, are read again
  // by the general reader from their first character, and later statements
  // go on from the following record.
  const char recs[] =
      "1 2     "
      "3 4     "
      "5,,7    "
      "2*8 9   "
      "10 11 12";
  rt::const_char_records in{recs, 5, 8};
  std::vector<vk::real> three(3, sentinel);
  ASSERT_EQ(rt::read_list(in, {item(std::span<vk::real>(three))}), 0);
  EXPECT_TRUE(three[0] == VK_R(1.0) && three[1] == VK_R(2.0) && three[2] == VK_R(3.0));
  // Through a unit: the records follow each other between statements.
  rt::open_options o;
  o.status = rt::file_status::scratch;
  ASSERT_EQ(rt::open(41, "", o), 0);
  for (int r = 0; r < 5; ++r) ASSERT_EQ(rt::write_record(41, std::string_view(recs + 8 * r, 8)), 0);
  ASSERT_EQ(rt::rewind(41), 0);
  std::vector<std::vector<vk::real>> expect = {
      {1, 2, 3}, {5, sentinel, 7}, {8, 8, 9}, {10, 11, 12}};
  for (const auto& e : expect) {
    std::vector<vk::real> got(3, sentinel);
    ASSERT_EQ(rt::read_list(41, {item(std::span<vk::real>(got))}), 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(got[i], e[i])) << "value " << i;
  }
  std::vector<vk::real> none(1, sentinel);
  EXPECT_EQ(rt::read_list(41, {item(std::span<vk::real>(none))}), rt::io_end);
  rt::close(41);
}

TEST(PlainListRecord, RowsOverSeveralRecordsReadAsTheGeneralReaderReadsThem) {
  // A row of plain records (a blank one among them) is read at once; a row
  // whose later record is not plain is read again from its first record by
  // the general reader, nulls keeping the values the items held; a row cut
  // short by the end of the file reads its values and reports the end.
  // Each row is read after its first record was taken, as READ does, and
  // then once more from the start.
  const std::vector<std::string> recs = {"1 2",    "",      "3 4", "5 6 99", "7 8", "9",
                                         "10,,12", "13 14", "15",  "16 17",  "18"};
  struct row_t {
    std::vector<vk::real> values;
    int rc;
  };
  const std::vector<row_t> rows = {{{1, 2, 3, 4, 5}, 0},
                                   {{7, 8, 9, 10, sentinel}, 0},
                                   {{13, 14, 15, 16, 17}, 0},
                                   {{18, sentinel, sentinel, sentinel, sentinel}, rt::io_end}};
  for (bool first_taken : {true, false}) {
    SCOPED_TRACE(first_taken ? "first record taken" : "read_list");
    rt::open_options o;
    o.status = rt::file_status::scratch;
    ASSERT_EQ(rt::open(42, "", o), 0);
    for (const auto& r : recs) ASSERT_EQ(rt::write_record(42, r), 0);
    ASSERT_EQ(rt::rewind(42), 0);
    for (const auto& row : rows) {
      std::vector<vk::real> got(5, sentinel);
      const std::vector<item> list = {item(std::span<vk::real>(got))};
      const rt::item_span items(list.data(), list.size());
      int rc;
      if (first_taken) {
        std::string first;
        rc = rt::read_record(42, first);
        if (rc == 0) {
          ASSERT_FALSE(rt::read_plain_record(first, items));
          rc = rt::read_list_after(42, first, items);
        }
      } else {
        rc = rt::read_list(42, items);
      }
      EXPECT_EQ(rc, row.rc);
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(same_bits(got[i], row.values[i])) << "value " << i;
    }
    rt::close(42);
  }
}

}  // namespace
