// The segmented unformatted-file converter: records rebuilt from their
// segments, any record length, and the failures it reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int screen_unit = 50;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A segmented file: start byte, each record as segments of at most 128
// bytes (length 129 for a full segment that continues), end byte.
std::string segmented(const std::vector<std::string>& records) {
  std::string f(1, static_cast<char>(75));
  for (const std::string& r : records) {
    std::size_t pos = 0;
    // The loop body runs before its test, so an empty record still gets one segment, with both
    // length bytes 0.
    do {
      const std::size_t n = std::min<std::size_t>(128, r.size() - pos);
      const bool more = pos + n < r.size();
      // A last segment of exactly 128 bytes is marked 128, not 129, which is how a reader tells a
      // full final segment from one that continues.
      const char len = static_cast<char>(more ? 129 : n);
      f += len;
      f += r.substr(pos, n);
      f += len;
      pos += n;
    } while (pos < r.size());
  }
  f += static_cast<char>(130);
  return f;
}

// Records of a plain unformatted file (4-byte length before and after).
std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p + 4 <= bytes.size()) {
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + p, 4);
    out.push_back(bytes.substr(p + 4, n));
    // Steps over both 4-byte lengths and the data. The trailing length is not compared with the
    // leading one.
    p += 8 + n;
  }
  return out;
}

class BinaryConverter : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::reset_records();
    vk::outbuf_clear();
    // mkdtemp writes the final name into its argument, so the template must be a writable array.
    char tmpl[] = "/tmp/vk-bincnv-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    vk::rt::open_options o;
    o.status = vk::rt::file_status::new_file;
    ASSERT_EQ(vk::rt::open(screen_unit, (dir_ / "screen.txt").string(), o), 0);
    // Set after reset_records, so that the reset cannot undo the redirection of printed lines to
    // the screen file.
    vk::IOCOM.L6 = screen_unit;
    vk::IOCOM.L66 = screen_unit;
  }
  void TearDown() override {
    vk::rt::close_all();
    vk::reset_records();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Converts the bytes; returns what was printed.
  std::string convert(const std::string& bytes) {
    // The stream closes at once, so the bytes are on disk before unit 87 opens the file.
    std::ofstream(dir_ / "in.dat", std::ios::binary) << bytes;
    vk::rt::open_options in;
    in.status = vk::rt::file_status::old_file;
    EXPECT_EQ(vk::rt::open(87, (dir_ / "in.dat").string(), in), 0);
    vk::rt::open_options out;
    out.form = vk::rt::file_form::unformatted;
    EXPECT_EQ(vk::rt::open(vk::IOCOM.L88, (dir_ / "out.bin").string(), out), 0);
    vk::BINCNV();
    vk::rt::close(87);
    vk::rt::close(vk::IOCOM.L88);
    // The screen unit is only flushed and stays open, so a second conversion in the same test also
    // returns the lines of the first. Both data units are closed before output() reads the result.
    vk::rt::flush(screen_unit);
    return slurp(dir_ / "screen.txt");
  }
  std::vector<std::string> output() { return records_of(slurp(dir_ / "out.bin")); }
  fs::path dir_;
};

TEST_F(BinaryConverter, RecordsOfAnyLengthAreRebuilt) {
  std::string r200, r128(128, 'Z'), big;
  for (int i = 0; i < 200; ++i) r200 += static_cast<char>('A' + i % 26);
  // 40000 bytes make 312 full segments and one of 64. The pattern repeats every 251 bytes, out of
  // step with the segments, so a lost or swapped segment would show.
  for (int i = 0; i < 40000; ++i) big += static_cast<char>(i % 251);  // beyond 32767 bytes
  // The last record is a single data byte equal to 129, the continuation mark, which must be
  // copied as data. The 128-byte record tests the full final segment.
  const std::vector<std::string> recs{r200, r128, "HELLO", big, std::string(1, '\x81')};
  const std::string bytes = segmented(recs);
  // 200 bytes: a continued segment of 128, then one of 72.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 129);
  // Index 131 skips the start byte, the first length, 128 data bytes and the closing length.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1 + 1 + 128 + 1]), 72);
  const std::string printed = convert(bytes);
  EXPECT_NE(printed.find("MICROSOFT BINARY FILE CONVERTED TO LAHEY BINARY"), std::string::npos);
  EXPECT_EQ(output(), recs);
}

TEST_F(BinaryConverter, StartAndEndOnlyGiveAnEmptyFile) {
  const std::string printed = convert(std::string{static_cast<char>(75), static_cast<char>(130)});
  EXPECT_NE(printed.find("CONVERTED"), std::string::npos);
  EXPECT_TRUE(output().empty());
}

TEST_F(BinaryConverter, FailuresAreReported) {
  struct {
    std::string bytes;
    const char* message;
    // Counts the records completed before the failure, which stay in the output. The second case
    // promises 5 bytes but supplies 2, so its partial record is not written.
    std::size_t records;
  } cases[] = {
      {"XYZ", "FILE IS NOT MICROSOFT SEQUENTIAL-UNFORMATTED", 0},
      {std::string{static_cast<char>(75), 5, 'H', 'E'}, "EARLY END OF FILE", 0},
      // One whole record, then the file ends without its end byte.
      {std::string{static_cast<char>(75), 2, 'O', 'K', 2}, "AFTER RECORD 1", 1},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so an error left by the previous one cannot satisfy the check below.
    vk::TEMCOM.at(vk::res_err) = 0;
    const std::string printed = convert(c.bytes);
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    EXPECT_NE(vk::TEMCOM.at(vk::res_err), 0);
    EXPECT_EQ(output().size(), c.records);
  }
}

}  // namespace
