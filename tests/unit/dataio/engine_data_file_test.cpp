/*
 * Checks data files that hold one variable each, in text and in binary form, and the rules for
 * their names and dates. write_file makes a file in a temporary directory through unit 88 and
 * closes it again, because edf_read takes the path and opens the same unit itself. Values are
 * compared byte by byte, since character data travel in the same real slots as numbers. Damaged or
 * foreign files are built by hand to reach each refusal. The name and placement tests at the end
 * need no file.
 */
#include "engine/dataio/engine_data_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/runtime/units.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int unit = 88;

class EngineDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk_edf_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    vk::rt::close(unit);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write_file(const char* name, bool binary, const vk::edf_header& h,
                         const std::vector<vk::real>& v) {
    // The optional is dereferenced unchecked, so callers must pass a name that edf_valid_name
    // accepts.
    std::string p = *vk::edf_path(dir_.string(), name);
    vk::rt::open_options o;
    o.form = binary ? vk::rt::file_form::unformatted : vk::rt::file_form::formatted;
    EXPECT_EQ(vk::rt::open(unit, p, o), 0);
    EXPECT_EQ(vk::edf_write(unit, binary, h, v), 0);
    EXPECT_EQ(vk::rt::close(unit), 0);
    return p;
  }
  static std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// Packs text into the bytes of one real, padded with blanks and cut at the slot size: with 8-byte
// reals "ABC" is followed by five blanks. memcpy moves the bytes without any numeric conversion.
vk::real char_slot(const char* text) {
  vk::real r;
  char b[sizeof(vk::real)];
  std::memset(b, ' ', sizeof b);
  std::memcpy(b, text, std::min(std::strlen(text), sizeof b));
  std::memcpy(&r, b, sizeof r);
  return r;
}

TEST_F(EngineDataFile, BothFormsReadBackEqual) {
  const vk::real third = VK_R(1.0) / VK_R(3.0);
  struct row {
    const char* name;
    int type, columns;
    std::vector<vk::real> values;
  } rows[] = {
      {"SERIES_WITH_A_LONG_NAME1", 1, 1, {third, -99999, VK_R(1e-300), VK_R(-2.5e300), 0, 7}},
      {"S3", 3, 3, {1, 2, 3, 4, 5, third}},
      {"$C", 6, 1, {char_slot("ABC"), char_slot("lower x"), char_slot("")}},
  };
  for (bool binary : {false, true}) {
    for (const auto& r : rows) {
      vk::edf_header h;
      h.type = r.type;
      h.length = static_cast<int>(r.values.size());
      h.columns = r.columns;
      h.start_year = 1960;
      h.start_period = 1;
      h.frequency = 4;
      h.run_mode = 33;
      h.name = r.name;
      h.title = "A TITLE";
      h.binary = binary;
      h.free_form = !binary;
      std::string p = write_file(r.name, binary, h, r.values);
      if (!binary) {
        std::string text = slurp(p);
        EXPECT_EQ(text.rfind("VOSKDATA\n   1  15  33  19   0   6   7   0  16\nTFFFFF\n", 0), 0u)
            << text;
      }
      vk::edf_header back;
      std::vector<vk::real> values;
      // The request is deliberately for the other form. The reader must recognise what the file
      // really is, read it that way and report it in res.binary.
      vk::edf_read_result res = vk::edf_read(unit, !binary, p, r.name, back, values);
      ASSERT_EQ(res.status, vk::edf_status::ok) << res.message;
      EXPECT_EQ(res.binary, binary);
      EXPECT_EQ(back.type, r.type);
      EXPECT_EQ(back.length, h.length);
      EXPECT_EQ(back.columns, r.columns);
      EXPECT_EQ(back.start_year, 1960);
      EXPECT_EQ(back.frequency, 4);
      EXPECT_EQ(back.binary, binary);
      EXPECT_EQ(back.title.substr(0, 8), "A TITLE ");
      ASSERT_EQ(values.size(), r.values.size());
      // Bytes are compared, not numbers, because a slot holding characters need not be a
      // meaningful real.
      for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::memcmp(&values[i], &r.values[i], sizeof(vk::real)), 0)
            << r.name << " " << i << " " << vk::format_roundtrip(values[i]);
    }
  }
}

TEST_F(EngineDataFile, BadFilesAreRefusedWithAMessage) {
  vk::edf_header h;
  h.length = 2;
  h.name = "X";
  std::string text = write_file("X", false, h, {1, 2});
  std::string bin = (dir_ / "XB").string();
  {
    vk::edf_header hb = h;
    hb.name = "XB";
    write_file("XB", true, hb, {1, 2});
  }
  // The same header with the other build's real size in the value record.
  std::string other = (dir_ / "XO").string();
  {
    std::string bytes = slurp(bin);
    const int other_size = vk::quad_build ? 8 : 16;
    // Offset of the third record. Each unformatted record has a 4-byte length before and after it,
    // so the 8-byte magic takes 4 + 8 + 4 and the header 4 + edf_header_record_bytes + 4. Cutting
    // here leaves both whole and drops the values.
    const std::size_t rec3 = 4 + 8 + 4 + 4 + vk::edf_header_record_bytes + 4;
    bytes.resize(rec3);
    // Three reals of the other size, 24 or 48 bytes; the same length must stand on both sides of
    // the payload.
    std::uint32_t n = 3 * other_size;
    std::string payload(n, '\0');
    std::string mark(4, '\0');
    std::memcpy(mark.data(), &n, 4);
    bytes += mark + payload + mark;
    // Past the magic record and the header's opening length come nine numbers, six flags and seven
    // numbers of 4 bytes each, so the name starts at 20 + 36 + 24 + 28 = 108. Renaming XB to XO
    // lets the name match, so that the precision is what gets refused.
    std::memcpy(bytes.data() + 4 + 8 + 4 + 4 + 9 * 4 + 6 * 4 + 7 * 4, "XO", 2);
    std::ofstream(other, std::ios::binary) << bytes;
  }
  std::string junk = (dir_ / "J").string();
  std::ofstream(junk) << "NOT A DATA FILE\n";

  struct row {
    const char* what;
    std::string path;
    const char* name;
    bool binary;
    vk::edf_status want;
    const char* message_start;
  } rows[] = {
      {"neither magic, text request", junk, "J", false, vk::edf_status::not_text,
       " ...ERROR..NOT A VOSKDATA FILE"},
      {"neither magic, binary request", junk, "J", true, vk::edf_status::not_binary,
       " ...ERROR..NOT A VOSKBIN FILE"},
      {"name differs", text, "Y", false, vk::edf_status::wrong_name,
       " ...ERROR..WRONG VARIABLE IN DATABANK"},
      {"name differs after 8 characters", text, "X_AND_MORE", false, vk::edf_status::wrong_name,
       " ...ERROR..WRONG VARIABLE IN DATABANK"},
      {"other precision", other, "XO", true, vk::edf_status::wrong_precision,
       " ...ERROR..DATA FILE"},
  };
  for (const auto& r : rows) {
    vk::edf_header back;
    std::vector<vk::real> v;
    vk::edf_read_result res = vk::edf_read(unit, r.binary, r.path, r.name, back, v);
    EXPECT_EQ(res.status, r.want) << r.what;
    EXPECT_EQ(res.message.rfind(r.message_start, 0), 0u) << r.what << ": " << res.message;
    // A refusal must close the unit again, as the next case reads through the same one.
    EXPECT_FALSE(vk::rt::is_open(unit)) << r.what;
  }
}

// Character data go as raw slots, 30 to a line (240 characters with 8-byte
// reals), even without DUMP; the header's FORMAT-in-force flag reaches the
// engine.
TEST_F(EngineDataFile, CharacterSlotsInLinesOfThirtyAndTheFormatFlag) {
  std::vector<vk::real> slots;
  std::string want_text;
  // One slot more than a line holds, so the values take two lines: 30 slots and then 1, or 240 and
  // 8 characters with 8-byte reals.
  for (int i = 0; i < 31; ++i) {
    std::string t = "S" + std::to_string(i);
    slots.push_back(char_slot(t.c_str()));
    t.resize(sizeof(vk::real), ' ');
    want_text += t;
  }
  for (bool in_force : {true, false}) {
    vk::edf_header h;
    h.type = 5;
    h.length = 31;
    h.name = "$TEXT";
    h.format_in_force = in_force;
    std::string p = write_file("$TEXT", false, h, slots);
    std::istringstream in(slurp(p));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 8u);
    // The fifth flag carries format_in_force.
    EXPECT_EQ(lines[2], in_force ? "TFFFTF" : "TFFFFF");
    EXPECT_EQ(lines[3], "       5      31       1       1       0       1       0");
    const std::size_t line_chars = 30 * sizeof(vk::real);
    EXPECT_EQ(lines[6], want_text.substr(0, line_chars));
    EXPECT_EQ(lines[7], want_text.substr(line_chars));
    // Set to the opposite of what the file says, so the check after the read passes only if
    // edf_read itself sets the switch.
    vk::OSCOM.OFMT = in_force ? vk::F_ : vk::T_;
    vk::edf_header back;
    std::vector<vk::real> values;
    ASSERT_EQ(vk::edf_read(unit, false, p, "$TEXT", back, values).status, vk::edf_status::ok);
    EXPECT_EQ(vk::OSCOM.OFMT, in_force ? vk::T_ : vk::F_);
    ASSERT_EQ(values.size(), slots.size());
    EXPECT_EQ(std::memcmp(values.data(), slots.data(), slots.size() * sizeof(vk::real)), 0);
  }
}

TEST_F(EngineDataFile, ExtraRecordsArePassedOver) {
  std::string p = (dir_ / "E").string();
  // The 2 in fifth place of the second line, 0 in the text file checked above, matches the two X
  // records before the values. They must not be taken for data. The last line opens with the count
  // 2, so only 4.5 and -1 are values.
  std::ofstream(p) << "VOSKDATA\n1 15 16 19 2 6 7 0 16\nTFFFFF\n1 2 1 1 0 1 0\n"
                   << "E" << std::string(23, ' ') << "\nXDELETE ALL\nXSTOP\n 2 4.5 -1\n";
  vk::edf_header h;
  std::vector<vk::real> v;
  vk::edf_read_result res = vk::edf_read(unit, false, p, "E", h, v);
  ASSERT_EQ(res.status, vk::edf_status::ok) << res.message;
  ASSERT_EQ(v.size(), 2u);
  EXPECT_TRUE(v[0] == VK_R(4.5));
  EXPECT_TRUE(v[1] == -1);
}

// A name may have 24 characters: the 25 letters in the table are refused, while the 24 used for
// the path below pass.
TEST(EngineDataFileNames, OnlyVariableNamesBecomeFileNames) {
  struct row {
    const char* name;
    bool ok;
  } rows[] = {{"X", true},
              {"$ERR", true},
              {"A.B", true},
              {"GDP_1995", true},
              {"../etc", false},
              {"A/B", false},
              {"A..B", false},
              {"1X", false},
              {"", false},
              {"A B", false},
              {"ABCDEFGHIJKLMNOPQRSTUVWXY", false}};
  for (const auto& r : rows) EXPECT_EQ(vk::edf_valid_name(r.name), r.ok) << r.name;
  // A long folder with trailing blanks: the blanks must go before the slash and the name are
  // added, and nothing may be cut off.
  std::string folder(100, 'd');
  folder = "/tmp/" + folder + "   ";
  auto p = vk::edf_path(folder, "ABCDEFGHIJKLMNOPQRSTUVWX");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, "/tmp/" + std::string(100, 'd') + "/ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_FALSE(vk::edf_path("/tmp", "../x").has_value());
}

TEST(EngineDataFilePlacement, DatesMoveTheValues) {
  struct row {
    const char* what;
    int type, length, fy, fp, ff, cy, cp, cf, beg, end;
    int first, last, skip;
  } rows[] = {
      {"file starts later", 1, 40, 1960, 1, 1, 1950, 1, 1, 1, 50, 11, 50, 0},
      {"file starts earlier", 1, 40, 1950, 1, 1, 1960, 1, 1, 1, 20, 1, 20, 10},
      {"quarterly, one quarter on", 1, 8, 2000, 1, 4, 2000, 2, 4, 1, 10, 1, 7, 1},
      {"undated file fills the sample", 1, 5, 1, 0, 1, 1990, 1, 1, 3, 9, 3, 7, 0},
      {"matrix keeps its own positions", 2, 6, 1, 0, 1, 1990, 1, 1, 3, 9, 1, 6, 0},
  };
  for (const auto& r : rows) {
    vk::edf_header h;
    h.type = r.type;
    h.length = r.length;
    h.start_year = r.fy;
    h.start_period = r.fp;
    h.frequency = r.ff;
    // An annual file from 1960 under a calendar from 1950 starts at observation 11, and 40 values
    // reach 50. With the years exchanged, 10 values are skipped and the sample end cuts the rest
    // at 20. An undated series of 5 starts at the sample's 3 and ends at 7, while a matrix ignores
    // the sample and keeps 1 to 6.
    vk::edf_placement p = vk::edf_place(h, r.cy, r.cp, r.cf, r.beg, r.end);
    EXPECT_EQ(p.first, r.first) << r.what;
    EXPECT_EQ(p.last, r.last) << r.what;
    EXPECT_EQ(p.skip, r.skip) << r.what;
  }
}

}  // namespace
