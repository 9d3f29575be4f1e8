// The record reader: its formatted mode, the input log it copies records
// to, and the second try of the log-file mode after a failed system read.
#include "engine/session/record_reader.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine_exit.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"
#include "interp_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int data_unit = 41;
constexpr int log_unit = 42;

class RecordReader : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::test::fresh_run();
    vk::outbuf_clear();
    std::string tmpl = (fs::temp_directory_path() / "vk-readit-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override {
    vk::rt::close(data_unit);
    vk::rt::close(log_unit);
    vk::reset_records();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Opens the data unit on a file holding these records.
  void records(const std::vector<std::string>& lines) {
    std::ofstream out(dir_ / "data.txt");
    for (const std::string& l : lines) out << l << "\n";
    out.close();
    vk::rt::open_options o;
    o.status = vk::rt::file_status::old_file;
    ASSERT_EQ(vk::rt::open(data_unit, (dir_ / "data.txt").string(), o), 0);
  }
  std::vector<std::string> log_lines() {
    vk::rt::close(log_unit);
    std::ifstream in(dir_ / "input.log");
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The format words of a format text, 8 characters each.
  static std::vector<vk::word8> words(const std::string& format) {
    std::vector<vk::word8> w;
    for (std::size_t i = 0; i < format.size(); i += 8)
      w.push_back(vk::make_word(format.substr(i, 8)));
    return w;
  }
  void read_format(const std::string& format, std::vector<vk::real>& values) {
    char text[80];
    std::vector<vk::word8> w = words(format);
    vk::READIT_format(data_unit, text, 80, values.data(), static_cast<int>(values.size()), w.data(),
                      static_cast<int>(w.size()));
  }
  fs::path dir_;
};

// One record, read with the format: implied decimals, skipped columns, the
// front end's line tag in the window modes; a format that asks for a
// further record meets the end of input, a field that is no number an error.
TEST_F(RecordReader, FormattedModeReadsOneRecordWithTheFormat) {
  records({"123 45", "<00012>678 90", "1   2", "ABC", "9 8"});
  std::vector<vk::real> v(2, 0);
  read_format("(F3.1,1X,F2.0)", v);
  EXPECT_FALSE(vk::on(vk::OCOM.OEOF) || vk::on(vk::OCOM.OERR));
  EXPECT_EQ(v[0], vk::real(123) / 10);
  EXPECT_EQ(v[1], 45);

  vk::MACOM.MOS = vk::mode_window;
  read_format("(F3.1,1X,F2.0)", v);
  vk::MACOM.MOS = vk::mode_console;
  EXPECT_FALSE(vk::on(vk::OCOM.OEOF) || vk::on(vk::OCOM.OERR));
  EXPECT_EQ(v[0], vk::real(678) / 10);
  EXPECT_EQ(v[1], 90);

  read_format("(F1.0,/,F1.0)", v);
  EXPECT_TRUE(vk::on(vk::OCOM.OEOF));
  read_format("(F3.0)", v);
  EXPECT_TRUE(vk::on(vk::OCOM.OERR));
  EXPECT_FALSE(vk::on(vk::OCOM.OEOF));
  // The flags describe the last call only.
  read_format("(2F2.0)", v);
  EXPECT_FALSE(vk::on(vk::OCOM.OEOF) || vk::on(vk::OCOM.OERR));
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(v[1], 8);
  read_format("(F1.0)", v);
  EXPECT_TRUE(vk::on(vk::OCOM.OEOF));
}

// Thirty format words are read; the thirty-first stops the run (code 110),
// as a value count below one does (code 45).
TEST_F(RecordReader, FormattedModeStopsPastThirtyWords) {
  records({"1", "2", "3"});
  std::vector<vk::real> v(1, 0);
  const std::string thirty = "(" + std::string(234, ' ') + "F1.0)";
  ASSERT_EQ(words(thirty).size(), 30u);
  read_format(thirty, v);
  EXPECT_FALSE(vk::on(vk::OCOM.OERR));
  EXPECT_EQ(v[0], 1);
  try {
    read_format("(" + std::string(242, ' ') + "F1.0)", v);
    ADD_FAILURE() << "no stop";
  } catch (const vk::engine_exit& e) {
    EXPECT_EQ(e.code, 110);
  }
  try {
    char text[8];
    vk::word8 w = vk::make_word("(F1.0)");
    vk::READIT_format(data_unit, text, 8, v.data(), 0, &w, 1);
    ADD_FAILURE() << "no stop";
  } catch (const vk::engine_exit& e) {
    EXPECT_EQ(e.code, 45);
  }
}

// The input log takes each record read, without its trailing blanks, commas
// and TABs (at least one character), in pieces of 2,295 characters; records
// read for the values of one call are each copied.
TEST_F(RecordReader, InputLogCopiesEveryRecordRead) {
  const std::string longest(5000, 'x');
  records({"GENR A=1  ,\t, ", "", longest, "1 2", "3"});
  vk::rt::open_options o;
  o.status = vk::rt::file_status::new_file;
  ASSERT_EQ(vk::rt::open(log_unit, (dir_ / "input.log").string(), o), 0);
  vk::MACOM.INLOG = log_unit;
  char text[6000];
  vk::READIT_text(data_unit, text, 20);
  EXPECT_EQ(std::string(text, 12), "GENR A=1  ,\t");
  vk::READIT_text(data_unit, text, 20);
  vk::READIT_text(data_unit, text, 6000);
  std::vector<vk::real> v(3, 0);
  vk::READIT_values(data_unit, text, 80, v.data(), 3);
  EXPECT_EQ(v[2], 3);
  vk::READIT_text(data_unit, text, 20);
  EXPECT_TRUE(vk::on(vk::OCOM.OEOF));
  const std::vector<std::string> log = log_lines();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0], "GENR A=1");
  EXPECT_EQ(log[1], " ");
  EXPECT_EQ(log[2], std::string(2295, 'x'));
  EXPECT_EQ(log[3], std::string(2295, 'x'));
  EXPECT_EQ(log[4], std::string(410, 'x'));
  EXPECT_EQ(log[5], "1 2");
  EXPECT_EQ(log[6], "3");
  // A log unit that was closed meanwhile is let go.
  vk::rt::rewind(data_unit);
  vk::READIT_text(data_unit, text, 20);
  EXPECT_EQ(vk::MACOM.INLOG, 0);
}

// A stream whose first read fails as the system's read does, then gives
// its lines.
struct flaky_stream {
  std::string data;
  std::size_t pos = 0;
  int failures = 1;
};

ssize_t flaky_read(void* cookie, char* buf, size_t size) {
  auto* s = static_cast<flaky_stream*>(cookie);
  if (s->failures > 0) {
    --s->failures;
    errno = EIO;
    return -1;
  }
  std::size_t k = std::min(size, s->data.size() - s->pos);
  std::memcpy(buf, s->data.data() + s->pos, k);
  s->pos += k;
  return static_cast<ssize_t>(k);
}

int flaky_close(void* cookie) {
  delete static_cast<flaky_stream*>(cookie);
  return 0;
}

void attach_flaky(int failures) {
  cookie_io_functions_t io{};
  io.read = flaky_read;
  io.close = flaky_close;
  FILE* f = ::fopencookie(new flaky_stream{"first\nsecond\n", 0, failures}, "r", io);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(vk::rt::attach(data_unit, f, true), 0);
}

// In the log-file mode a failed read is tried once more, the record going
// into the text from its second character; a second failure is an error, as
// is the first one in any other mode.
TEST_F(RecordReader, LogFileModeTriesAFailedReadOnceMore) {
  char text[12];
  vk::MACOM.MOS = vk::mode_log;
  attach_flaky(1);
  std::memset(text, '#', sizeof text);
  vk::READIT_text(data_unit, text, 12);
  EXPECT_FALSE(vk::on(vk::OCOM.OERR));
  EXPECT_EQ(std::string(text, 12), " first      ");
  vk::READIT_text(data_unit, text, 12);
  EXPECT_EQ(std::string(text, 12), "second      ");

  attach_flaky(2);
  vk::READIT_text(data_unit, text, 12);
  EXPECT_TRUE(vk::on(vk::OCOM.OERR));

  vk::MACOM.MOS = vk::mode_console;
  attach_flaky(1);
  vk::READIT_text(data_unit, text, 12);
  EXPECT_TRUE(vk::on(vk::OCOM.OERR));
}

}  // namespace
