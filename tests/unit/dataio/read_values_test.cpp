#include "engine/dataio/read_values.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int unit = 88;
const vk::real miss = VK_R(-99999.0);

// Series storage of the tests: values[v][t], t from 1; unset cells hold 7777.
struct store {
  std::map<std::pair<int, int>, vk::real> cells;
  vk::real at(int v, int t) const {
    auto it = cells.find({v, t});
    return it == cells.end() ? VK_R(7777.0) : it->second;
  }
};

class ReadValues : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk_read_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    vk::rt::close(unit);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void open_text(const std::string& text) {
    std::string p = (dir_ / "data.txt").string();
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    vk::rt::close(unit);
    ASSERT_EQ(vk::rt::open(unit, p), 0);
  }
  vk::series_request request(int nvars, int first, int last) {
    vk::series_request r;
    r.unit = unit;
    for (int v = 0; v < nvars; ++v) r.names.push_back("V" + std::to_string(v + 1));
    r.first = first;
    r.last = last;
    r.get = [this](int v, int t) { return data_.at(v, t); };
    r.set = [this](int v, int t, vk::real x) { data_.cells[{v, t}] = x; };
    return r;
  }
  fs::path dir_;
  store data_;
};

TEST_F(ReadValues, ByObservationFreeForm) {
  // Every read starts on a new line; commas, D exponents, null values and a
  // row that goes on over the next record; stored value by value and, where
  // the caller takes whole rows, a row at a time.
  for (bool rows : {false, true}) {
    SCOPED_TRACE(rows ? "rows" : "values");
    open_text("1 2 3 4 5 6\n1,,3\n1.5D2 -2 0.25\n7\n8 9\n-1 -2 -3\n");
    data_ = store{};
    data_.cells[{1, 2}] = 42;
    vk::series_request req = request(3, 1, 5);
    if (rows)
      req.set_row = [this](int t, std::span<const vk::real> row) {
        for (std::size_t v = 0; v < row.size(); ++v) data_.cells[{static_cast<int>(v), t}] = row[v];
      };
    vk::read_outcome r = vk::read_by_observation(req);
    EXPECT_EQ(r.end, vk::read_end::complete);
    EXPECT_FALSE(r.errors);
    EXPECT_EQ(r.count, 5);
    EXPECT_TRUE(r.messages.empty());
    const vk::real want[5][3] = {
        {1, 2, 3}, {1, 42, 3}, {150, -2, VK_R(0.25)}, {7, 8, 9}, {-1, -2, -3}};
    for (int t = 1; t <= 5; ++t)
      for (int v = 0; v < 3; ++v) EXPECT_TRUE(data_.at(v, t) == want[t - 1][v]) << v << " " << t;
  }
}

TEST_F(ReadValues, ShortAndBadDataBecomeMissingAndAreReported) {
  struct row {
    const char* what;
    std::string text;
    int last;
    bool open_end;
    vk::read_end end;
    std::vector<std::string> messages;
    std::vector<vk::real> col1;  // variable 1 at observations 1..size
  } rows[] = {
      {"closed range longer than the file",
       "1 1\n2 2\n3 3\n",
       5,
       false,
       vk::read_end::short_data,
       {" ...ERROR..LESS DATA FOUND THAN EXPECTED..MISSING VALUES USED"},
       {1, 2, 3, miss, miss}},
      {"bad value in row 2",
       "1 1\n2 x\n3 3\n",
       3,
       false,
       vk::read_end::complete,
       {" ...ERROR..READ ERROR IN ROW       2; ITS VALUES ARE SET MISSING"},
       {1, miss, 3}},
      {"empty file",
       "",
       3,
       false,
       vk::read_end::no_data,
       {" ...ERROR..NO DATA FOUND"},
       {7777, 7777, 7777}},
      {"open end reads to the end",
       "5 6\n7 8\n",
       0,
       true,
       vk::read_end::complete,
       {},
       {5, 7, 7777}},
  };
  for (const auto& r : rows) {
    data_.cells.clear();
    open_text(r.text);
    vk::series_request req = request(2, 1, r.last);
    req.open_end = r.open_end;
    req.max_obs = 100;
    vk::read_outcome o = vk::read_by_observation(req);
    EXPECT_EQ(o.end, r.end) << r.what;
    EXPECT_EQ(o.messages, r.messages) << r.what;
    EXPECT_EQ(o.errors, r.end == vk::read_end::short_data || r.text.find('x') != std::string::npos)
        << r.what;
    for (std::size_t t = 0; t < r.col1.size(); ++t) {
      EXPECT_TRUE(data_.at(0, static_cast<int>(t) + 1) == r.col1[t]) << r.what << " obs " << t + 1;
    }
    if (r.open_end) {
      EXPECT_EQ(o.last_read, 2) << r.what;
    }
  }
}

TEST_F(ReadValues, TerminalLinesAreTypedAgainAfterAnError) {
  // Under SET TALK a line that does not convert is asked for again; without
  // it the observation is lost (missing) and the read goes on. Both end at
  // "$END"; messages are printed as they arise.
  struct row {
    bool reenter;
    int count;
    std::vector<std::string> printed;
    std::vector<vk::real> col2;  // variable 2 at observations 1..3
  } rows[] = {
      {true,
       2,
       {" ...ERROR..READ ERROR IN ROW       2", " ...WARNING..RE-ENTER ALL DATA FOR ROW   2", ""},
       {2, 4, 7777}},
      {false,
       3,
       {" ...ERROR..READ ERROR IN ROW       2; ITS VALUES ARE SET MISSING"},
       {2, miss, 4}},
  };
  for (const auto& r : rows) {
    data_.cells.clear();
    open_text("1 2\n3 x\n3 4\n $end\n5 6\n");
    vk::series_request req = request(2, 1, 0);
    req.open_end = true;
    req.max_obs = 100;
    req.terminal = true;
    req.reenter = r.reenter;
    std::vector<std::string> printed;
    req.print = [&](const std::string& l) { printed.push_back(l); };
    vk::read_outcome o = vk::read_by_observation(req);
    EXPECT_EQ(o.end, vk::read_end::complete) << r.reenter;
    EXPECT_EQ(o.count, r.count) << r.reenter;
    EXPECT_EQ(o.last_read, r.count) << r.reenter;
    EXPECT_EQ(printed, r.printed) << r.reenter;
    EXPECT_EQ(o.messages, r.printed) << r.reenter;
    for (int t = 1; t <= 3; ++t)
      EXPECT_TRUE(data_.at(1, t) == r.col2[t - 1]) << r.reenter << " obs " << t;
  }
}

TEST_F(ReadValues, SkippedObservationsReadNothing) {
  open_text("10\n30\n");
  vk::series_request req = request(1, 1, 3);
  req.skip_flag = [](int t) { return t == 2 ? 1 : 0; };
  data_.cells[{0, 2}] = 20;
  vk::read_outcome o = vk::read_by_observation(req);
  EXPECT_EQ(o.end, vk::read_end::complete);
  EXPECT_TRUE(data_.at(0, 1) == 10);
  EXPECT_TRUE(data_.at(0, 2) == 20);
  EXPECT_TRUE(data_.at(0, 3) == 30);
}

TEST_F(ReadValues, OpenEndStopsAtTheStorageLimit) {
  open_text("1\n2\n3\n4\n");
  vk::series_request req = request(1, 1, 0);
  req.open_end = true;
  req.max_obs = 2;
  vk::read_outcome o = vk::read_by_observation(req);
  EXPECT_EQ(o.end, vk::read_end::memory);
  EXPECT_EQ(o.messages, std::vector<std::string>{
                            " ...ERROR..INSUFFICIENT MEMORY TO PROCEED AFTER        2 OBS"});
}

TEST_F(ReadValues, CharacterSeriesTakeText) {
  open_text("ABC 2.5\n'two words' 3\n");
  vk::series_request req = request(2, 1, 2);
  req.charvars = 1;
  vk::read_outcome o = vk::read_by_observation(req);
  ASSERT_EQ(o.end, vk::read_end::complete) << (o.messages.empty() ? "" : o.messages[0]);
  EXPECT_EQ(vk::slot_text(data_.at(0, 1)), "ABC" + std::string(sizeof(vk::real) - 3, ' '));
  EXPECT_TRUE(data_.at(1, 1) == VK_R(2.5));
  EXPECT_EQ(vk::slot_text(data_.at(0, 2)).substr(0, 8), "two word");
}

TEST_F(ReadValues, FormattedInputWithImpliedDecimals) {
  open_text("  123   45\n 1.5    7\n");
  vk::series_request req = request(2, 1, 2);
  req.form = vk::read_form::formatted;
  req.format = "(F5.2,F5.0)";
  vk::read_outcome o = vk::read_by_observation(req);
  ASSERT_EQ(o.end, vk::read_end::complete);
  EXPECT_TRUE(data_.at(0, 1) == VK_R(1.23));
  EXPECT_TRUE(data_.at(1, 1) == 45);
  EXPECT_TRUE(data_.at(0, 2) == VK_R(1.5));  // an explicit point wins
  EXPECT_TRUE(data_.at(1, 2) == 7);
}

TEST_F(ReadValues, UnformattedRecordsKeepEveryBit) {
  std::string p = (dir_ / "data.bin").string();
  vk::rt::open_options o;
  o.form = vk::rt::file_form::unformatted;
  const vk::real third = VK_R(1.0) / VK_R(3.0);
  ASSERT_EQ(vk::rt::open(unit, p, o), 0);
  ASSERT_EQ(vk::rt::write_unformatted(unit, {vk::rt::item(third), vk::rt::item(VK_R(2.0))}), 0);
  ASSERT_EQ(vk::rt::write_unformatted(unit, {vk::rt::item(-third), vk::rt::item(VK_R(1e-310))}), 0);
  ASSERT_EQ(vk::rt::rewind(unit), 0);
  vk::series_request req = request(2, 1, 3);
  req.form = vk::read_form::unformatted;
  vk::read_outcome r = vk::read_by_observation(req);
  EXPECT_EQ(r.end, vk::read_end::short_data);
  EXPECT_TRUE(data_.at(0, 1) == third);
  EXPECT_TRUE(data_.at(0, 2) == -third);
  EXPECT_TRUE(data_.at(1, 2) == VK_R(1e-310));
  EXPECT_TRUE(data_.at(1, 3) == miss);
}

TEST_F(ReadValues, ByVariable) {
  open_text("1 2 3\n4 5\n6\n");
  vk::read_outcome o = vk::read_by_variable(request(2, 1, 3));
  EXPECT_EQ(o.end, vk::read_end::complete);
  for (int t = 1; t <= 3; ++t) {
    EXPECT_TRUE(data_.at(0, t) == t);
    EXPECT_TRUE(data_.at(1, t) == t + 3);
  }
  open_text("1 2 3\n4 5\n");
  o = vk::read_by_variable(request(2, 1, 3));
  EXPECT_EQ(o.messages,
            std::vector<std::string>{
                " ...ERROR..READ ERROR IN VARIABLE    2  V2      ; ITS VALUES ARE SET MISSING"});
  EXPECT_TRUE(data_.at(1, 1) == miss);
  EXPECT_TRUE(o.errors);
  open_text("");
  o = vk::read_by_variable(request(2, 1, 3));
  EXPECT_EQ(o.end, vk::read_end::no_data);
}

TEST(NamesLine, HeaderForms) {
  struct row {
    const char* line;
    std::vector<std::string> names;
    bool continued;
    int nobs, cols;
  } rows[] = {
      {"x y z", {"X", "Y", "Z"}, false, 0, 0},
      {"GDP,CONS,  INV", {"GDP", "CONS", "INV"}, false, 0, 0},
      {"A B : 20", {"A", "B"}, false, 20, 0},
      {"M : 3 : 4", {"M"}, false, 3, 4},
      {"A B &", {"A", "B"}, true, 0, 0},
      {"GROWTH_RATE_A GROWTH_RATE_B", {"GROWTH_RATE_A", "GROWTH_RATE_B"}, false, 0, 0},
  };
  for (const auto& r : rows) {
    vk::names_line n = vk::parse_names_line(r.line);
    EXPECT_EQ(n.names, r.names) << r.line;
    EXPECT_EQ(n.continued, r.continued) << r.line;
    EXPECT_EQ(n.nobs, r.nobs) << r.line;
    EXPECT_EQ(n.cols, r.cols) << r.line;
    EXPECT_FALSE(n.bad_count) << r.line;
  }
  EXPECT_TRUE(vk::parse_names_line("A : many").bad_count);
}

TEST(ReadRange, Rules) {
  using vk::range_status;
  struct row {
    int beg, end, nobs, sample_end;
    bool eof;
    int limit;
    range_status status;
    int first, last;
    bool open;
  } rows[] = {
      {3, 5, 0, 0, false, 0, range_status::ok, 3, 5, false},
      {3, 6, 4, 0, false, 0, range_status::ok, 3, 6, false},
      {3, 5, 4, 0, false, 0, range_status::incompatible, 3, 5, false},
      {0, 5, 0, 0, false, 0, range_status::ok, 1, 5, false},
      {0, 5, 2, 0, false, 0, range_status::ok, 4, 5, false},
      {0, 2, 4, 0, false, 0, range_status::incompatible, -1, 2, false},
      {3, 0, 4, 0, false, 0, range_status::ok, 3, 6, false},
      {3, 0, 0, 10, false, 0, range_status::ok, 3, 10, false},
      {3, 0, 0, 10, true, 0, range_status::ok, 3, 0, true},
      {3, 0, 0, 0, false, 0, range_status::ok, 3, 0, true},
      {0, 0, 4, 0, false, 0, range_status::ok, 1, 4, false},
      {0, 0, 0, 100, false, 0, range_status::ok, 1, 100, false},
      {0, 0, 0, 0, false, 0, range_status::ok, 1, 0, true},
      {0, 0, 0, 100, false, 50, range_status::too_many, 1, 100, false},
      {0, 50, 0, 100, false, 50, range_status::ok, 1, 50, false},
      {0, 0, 0, 0, true, 50, range_status::ok, 1, 50, false},
  };
  for (const auto& r : rows) {
    vk::range_request q;
    q.beg = r.beg, q.end = r.end, q.nobs = r.nobs, q.sample_end = r.sample_end, q.eof = r.eof;
    q.limit = r.limit;
    vk::read_range g = vk::resolve_range(q);
    std::string what =
        std::to_string(r.beg) + "/" + std::to_string(r.end) + "/" + std::to_string(r.nobs);
    EXPECT_EQ(g.status, r.status) << what;
    if (r.status == range_status::ok) {
      EXPECT_EQ(g.first, r.first) << what;
      EXPECT_EQ(g.last, r.last) << what;
      EXPECT_EQ(g.open_end, r.open) << what;
    }
  }
}

}  // namespace
