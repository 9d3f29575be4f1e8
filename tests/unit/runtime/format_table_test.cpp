// Edit descriptors on output and input, checked against stored results of a
// Fortran compiler (tests/data/runtime/format_oracle.f90 produced
// format_expected.txt from format_cases.txt; the command is in that file).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/real_format.hpp"
#include "engine/runtime/format_io.hpp"

namespace {

using namespace vk::rt;
namespace rt = vk::rt;

// One line of the case file. The type is I, L, A or R for items of one kind, or AR for a text
// followed by reals.
struct table_case {
  int number;
  char kind;  // 'O' output, 'I' input
  std::string type;
  int n;
  std::string format;
  std::string rest;  // values (output) or records (input)
};

// Cuts at the separator into at most max_parts pieces; the last keeps the rest, separators
// included. "a`b`c" with a limit of 2 gives "a" and "b`c". Empty text gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep, int max_parts) {
  std::vector<std::string> parts;
  std::size_t b = 0;
  while (static_cast<int>(parts.size()) + 1 < max_parts) {
    std::size_t e = s.find(sep, b);
    if (e == std::string::npos) break;
    parts.push_back(s.substr(b, e - b));
    b = e + 1;
  }
  parts.push_back(s.substr(b));
  return parts;
}

std::vector<table_case> load_cases() {
  std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/runtime/format_cases.txt");
  std::vector<table_case> cases;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    auto f = split(line, '`', 5);
    if (f.size() != 5) continue;
    // The number goes up only for accepted lines, so comments and incomplete lines do not shift
    // the numbers that lead to the stored results.
    cases.push_back({++number, f[0][0], f[1], std::stoi(f[2]), f[3], f[4]});
  }
  return cases;
}

// "@case N dp" / "@case N qp" sections of the expected file.
std::map<std::string, std::vector<std::string>> load_expected() {
  std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/runtime/format_expected.txt");
  std::map<std::string, std::vector<std::string>> out;
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.rfind("@case ", 0) == 0) {
      key = line.substr(6);
      // Makes an entry even if no lines follow, so a case that expects no records differs from one
      // absent from the file.
      out[key];
    } else {
      out[key].push_back(line);
    }
  }
  return out;
}

// Splits list text: quoted strings keep their inner text, others blank-separated.
std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> t;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    if (s[i] == '\'') {
      // A quoted string ends at the next quote, so a blank inside it does not split it: 'a b' 3
      // gives "a b" and "3".
      std::size_t e = s.find('\'', i + 1);
      t.push_back(s.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    std::size_t e = s.find(' ', i);
    if (e == std::string::npos) e = s.size();
    t.push_back(s.substr(i, e - i));
    i = e;
  }
  return t;
}

vk::real real_of(const std::string& s) {
  vk::real x = 0;
  EXPECT_TRUE(vk::parse_real(s, x)) << s;
  return x;
}

const int scratch_unit = 41;

TEST(FormatTable, EditDescriptorsMatchStoredResults) {
  auto cases = load_cases();
  auto expected = load_expected();
  // If the case file cannot be opened the list is empty, and without this check the loop would
  // pass having tested nothing.
  ASSERT_GT(cases.size(), 100u);
  for (const table_case& c : cases) {
    bool real_items = c.type.find('R') != std::string::npos;
    // Only cases with real items depend on the precision of the build; the others use the dp
    // section in both builds.
    std::string key = std::to_string(c.number) + (real_items && vk::quad_build ? " qp" : " dp");
    SCOPED_TRACE("case " + std::to_string(c.number) + " " + c.format + " [" + c.rest + "]");
    ASSERT_TRUE(expected.count(key)) << key;
    const std::vector<std::string>& want = expected[key];

    // Storage for the items of this case.
    std::vector<vk::real> reals(static_cast<std::size_t>(c.n), VK_R(-7.0));
    std::vector<std::int32_t> ints(static_cast<std::size_t>(c.n), -7);
    // A plain array is used because vector<bool> packs its elements and has no separate bool
    // objects for the items to refer to.
    std::unique_ptr<bool[]> logicals(new bool[static_cast<std::size_t>(c.n) + 1]());
    std::vector<char> chars(static_cast<std::size_t>(c.n) * 8, 'z');
    std::vector<std::string> texts;
    std::vector<item> items;

    if (c.kind == 'O') {
      auto t = tokens(c.rest);
      for (int i = 0; i < c.n; ++i) {
        const std::string& v = t[static_cast<std::size_t>(i)];
        if (c.type == "I") ints[static_cast<std::size_t>(i)] = std::stoi(v);
        if (c.type == "L") logicals[static_cast<std::size_t>(i)] = v == "T";
        if (c.type == "A" || (c.type == "AR" && i == 0)) texts.push_back(v);
        if (c.type == "R" || (c.type == "AR" && i > 0))
          reals[static_cast<std::size_t>(i)] = real_of(v);
      }
      // The items are built in a second pass because they hold views of the strings in texts, and
      // a later push_back could move those strings.
      for (int i = 0; i < c.n; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        if (c.type == "I") items.emplace_back(ints[k]);
        if (c.type == "L") items.emplace_back(logicals[k]);
        if (c.type == "A") items.emplace_back(std::string_view(texts[k]));
        if (c.type == "R") items.emplace_back(reals[k]);
        if (c.type == "AR")
          items.emplace_back(i == 0 ? item(std::string_view(texts[0])) : item(reals[k]));
      }
      ASSERT_EQ(rt::open(scratch_unit, "", {file_status::scratch}), 0);
      int rc = rt::write(scratch_unit, c.format, item_span(items));
      std::vector<std::string> got;
      if (rc == 0) {
        ASSERT_EQ(rt::rewind(scratch_unit), 0);
        std::string rec;
        while (rt::read_record(scratch_unit, rec) == 0) got.push_back(rec);
      } else {
        // A failed write becomes the single line ERR, so errors go through the same comparison as
        // records.
        got.push_back("ERR");
      }
      // Each case opens the same unit again, so it is closed here and the next case starts with an
      // empty file.
      rt::close(scratch_unit);
      EXPECT_EQ(got, want);
      continue;
    }

    // Input: 40-character records, a backslash separating them.
    auto recs = split(c.rest, '\\', 100);
    // The buffer starts as blanks, so a record shorter than 40 characters is padded and a longer
    // one is cut at 40.
    std::vector<char> buf(recs.size() * 40, ' ');
    for (std::size_t r = 0; r < recs.size(); ++r)
      recs[r].copy(&buf[r * 40], std::min<std::size_t>(40, recs[r].size()));
    const_char_records in{buf.data(), static_cast<int>(recs.size()), 40};
    for (int i = 0; i < c.n; ++i) {
      std::size_t k = static_cast<std::size_t>(i);
      if (c.type == "I") items.emplace_back(ints[k]);
      if (c.type == "L") items.emplace_back(logicals[k]);
      if (c.type == "R") items.emplace_back(reals[k]);
      if (c.type == "A") items.emplace_back(&chars[k * 8], 8);
    }
    // The format * selects the list-directed reader; other formats go through the edit
    // descriptors.
    int rc = c.format == "*" ? rt::read_list(in, item_span(items))
                             : rt::read(in, c.format, item_span(items));
    if (want.size() == 1 && want[0] == "ERR") {
      // Errors are positive, while the end of the records has its own code, io_end, tested next.
      EXPECT_GT(rc, 0);
      continue;
    }
    if (want.size() == 1 && want[0] == "EOF") {
      EXPECT_EQ(rc, io_end);
      continue;
    }
    ASSERT_EQ(rc, 0) << iostat_message(rc);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(c.n));
    for (std::size_t k = 0; k < want.size(); ++k) {
      if (c.type == "R") {
        // The comparison is exact: the stored text is converted to the build's own real type, so a
        // difference in the last bit fails.
        EXPECT_TRUE(reals[k] == real_of(want[k]))
            << want[k] << " vs " << vk::format_roundtrip(reals[k]);
      } else if (c.type == "I") {
        EXPECT_EQ(std::to_string(ints[k]), want[k]);
      } else if (c.type == "L") {
        EXPECT_EQ(logicals[k] ? "T" : "F", want[k]);
      } else {
        // Each text item is 8 characters wide, and the brackets make its blanks count: ab read
        // into it is expected as [ab      ].
        EXPECT_EQ("[" + std::string(&chars[k * 8], 8) + "]", want[k]);
      }
    }
  }
}

}  // namespace
