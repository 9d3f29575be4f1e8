// Units on real files: connection statuses, positioning, inquiry, line ends,
// long records and unformatted records.
#include "engine/runtime/units.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/real_records.hpp"
#include "engine/runtime/work_folder.hpp"

namespace {

namespace rt = vk::rt;
using rt::item;

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk_units_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    rt::close_all();
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void put(const std::string& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  std::string dir_;
};

TEST_F(UnitsTest, OpenStatusesCloseAndInquire) {
  const std::string f = path("a.txt");
  rt::open_options old_opt{rt::file_status::old_file};
  rt::open_options new_opt{rt::file_status::new_file};
  EXPECT_EQ(rt::open(20, f, old_opt), rt::err_file_not_found);
  EXPECT_FALSE(rt::is_open(20));
  ASSERT_EQ(rt::open(20, f, new_opt), 0);
  EXPECT_EQ(rt::write_record(20, "first"), 0);

  rt::inquiry q;
  ASSERT_EQ(rt::inquire(f, q), 0);
  EXPECT_TRUE(q.exists);
  EXPECT_TRUE(q.opened);
  EXPECT_EQ(q.unit, 20);
  ASSERT_EQ(rt::inquire(20, q), 0);
  EXPECT_TRUE(q.opened);
  EXPECT_EQ(q.name, f);
  // One file on two units is refused.
  EXPECT_EQ(rt::open(21, f), rt::err_already_open);
  EXPECT_EQ(rt::close(20), 0);
  EXPECT_EQ(rt::open(21, f, new_opt), rt::err_file_exists);

  // Append position adds after the existing records.
  ASSERT_EQ(
      rt::open(21, f,
               {rt::file_status::old_file, rt::file_form::formatted, rt::file_position::append}),
      0);
  EXPECT_EQ(rt::write_record(21, "second"), 0);
  EXPECT_EQ(rt::close(21), 0);
  EXPECT_EQ(slurp(f), "first\nsecond\n");

  // Close with delete removes the file; inquiry by name then sees nothing.
  ASSERT_EQ(rt::open(22, f), 0);
  EXPECT_EQ(rt::close(22, rt::close_status::remove), 0);
  ASSERT_EQ(rt::inquire(f, q), 0);
  EXPECT_FALSE(q.exists);
  EXPECT_FALSE(q.opened);
  EXPECT_EQ(q.unit, -1);
  ASSERT_EQ(rt::inquire(22, q), 0);
  EXPECT_TRUE(q.exists);
  EXPECT_FALSE(q.opened);

  // Transfers on units that are not open are errors, not crashes.
  std::string rec;
  EXPECT_EQ(rt::read_record(22, rec), rt::err_not_connected);
  EXPECT_EQ(rt::write(22, "(I5)", {item(1)}), rt::err_not_connected);
  EXPECT_EQ(rt::write_record(-3, "x"), rt::err_bad_unit);
}

TEST_F(UnitsTest, StandardUnitsArePreconnectedAndCanBeAttached) {
  rt::inquiry q;
  ASSERT_EQ(rt::inquire(5, q), 0);
  EXPECT_TRUE(q.opened);
  ASSERT_EQ(rt::inquire(6, q), 0);
  EXPECT_TRUE(q.opened);
  // Unit 6 sent to a file for a while, then back to standard output.
  const std::string f = path("out.txt");
  std::FILE* stream = std::fopen(f.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(rt::attach(6, stream, true), 0);
  EXPECT_EQ(rt::write(6, "(1X,A,I3)", {item("N="), item(7)}), 0);
  // Written through at once: visible before the unit is closed.
  EXPECT_EQ(slurp(f), " N=  7\n");
  EXPECT_EQ(rt::close(6), 0);
  ASSERT_EQ(rt::inquire(6, q), 0);
  EXPECT_TRUE(q.opened);
  // Attaching a descriptor: a pipe read back through unit 30.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "12 3.5\n", 7), 7);
  ::close(fds[1]);
  ASSERT_EQ(rt::attach_fd(30, fds[0], "r"), 0);
  ::close(fds[0]);
  int n = 0;
  vk::real x = 0;
  EXPECT_EQ(rt::read_list(30, {item(n), item(x)}), 0);
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(x == VK_R(3.5));
  EXPECT_EQ(rt::read_list(30, {item(n)}), rt::io_end);
  EXPECT_EQ(rt::rewind(30), rt::err_not_positionable);
}

TEST_F(UnitsTest, FormattedPositioningAndLineEnds) {
  const std::string f = path("b.txt");
  // CR LF and LF records, the last one without a line end.
  put(f, "  1  2\r\n  3\n\r\n  4");
  ASSERT_EQ(rt::open(25, f, {rt::file_status::old_file}), 0);
  int a = 0, b = 0;
  std::string rec;
  EXPECT_EQ(rt::read(25, "(2I3)", {item(a), item(b)}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(rt::read_record(25, rec), 0);
  EXPECT_EQ(rec, "  3");
  EXPECT_EQ(rt::read_record(25, rec), 0);
  EXPECT_EQ(rec, "");
  EXPECT_EQ(rt::read(25, "(I3)", {item(a)}), 0);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(rt::read(25, "(I3)", {item(a)}), rt::io_end);
  rt::inquiry q;
  rt::inquire(25, q);
  EXPECT_TRUE(q.at_end);
  // Backspace after the end: the last record is read again after a second one.
  EXPECT_EQ(rt::backspace(25), 0);
  EXPECT_EQ(rt::backspace(25), 0);
  EXPECT_EQ(rt::read(25, "(I3)", {item(a)}), 0);
  EXPECT_EQ(a, 4);
  // Rewind, read one record, then write: the record written becomes the last.
  EXPECT_EQ(rt::rewind(25), 0);
  EXPECT_EQ(rt::read_record(25, rec), 0);
  EXPECT_EQ(rt::write(25, "(A)", {item("new")}), 0);
  EXPECT_EQ(rt::backspace(25), 0);
  EXPECT_EQ(rt::backspace(25), 0);
  EXPECT_EQ(rt::read_record(25, rec), 0);
  EXPECT_EQ(rec, "  1  2");
  EXPECT_EQ(rt::read_record(25, rec), 0);
  EXPECT_EQ(rec, "new");
  EXPECT_EQ(rt::read_record(25, rec), rt::io_end);
  // Endfile cuts at the current position.
  EXPECT_EQ(rt::rewind(25), 0);
  EXPECT_EQ(rt::read_record(25, rec), 0);
  EXPECT_EQ(rt::endfile(25), 0);
  EXPECT_EQ(rt::read_record(25, rec), rt::io_end);
  EXPECT_EQ(rt::close(25), 0);
  EXPECT_EQ(slurp(f), "  1  2\r\n");
}

TEST_F(UnitsTest, LongRecordRoundTrip) {
  const std::string f = path("long.txt");
  const std::size_t len = 262144;
  std::string big(len, ' ');
  for (std::size_t i = 0; i < len; ++i) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(rt::open(26, f), 0);
  EXPECT_EQ(rt::write(26, "(A)", {item(big)}), 0);
  EXPECT_EQ(rt::rewind(26), 0);
  std::string back;
  EXPECT_EQ(rt::read(26, "(A)", {item(back)}), 0);
  EXPECT_EQ(back, big);
  // Positioning to the last characters of the record.
  EXPECT_EQ(rt::rewind(26), 0);
  char tail[3];
  EXPECT_EQ(rt::read(26, "(T262142,A3)", {item(tail)}), 0);
  EXPECT_EQ(std::string(tail, 3), big.substr(len - 3));
}

TEST_F(UnitsTest, UnformattedRecordsWithBackspace) {
  const std::string f = path("u.bin");
  rt::open_options unf{rt::file_status::new_file, rt::file_form::unformatted};
  ASSERT_EQ(rt::open(27, f, unf), 0);
  std::int32_t i32 = -5;
  std::int64_t i64 = 1234567890123LL;
  vk::real x = VK_R(1.0) / VK_R(3.0);
  std::vector<vk::real> v = {VK_R(1.5), VK_R(-2.25), VK_R(1e300)};
  bool flag = true;
  char name[8] = {'A', 'B', 'C', 'D', ' ', ' ', ' ', ' '};
  EXPECT_EQ(rt::write_unformatted(27, {item(i32), item(i64), item(x), item(flag), item(name)}), 0);
  EXPECT_EQ(rt::write_unformatted(27, {item(v)}), 0);
  EXPECT_EQ(rt::write(27, "(I5)", {item(1)}), rt::err_wrong_form);
  EXPECT_EQ(rt::close(27), 0);

  // Layout: 4-byte little-endian lengths before and after each record.
  std::string bytes = slurp(f);
  const std::size_t r1 = 4 + 8 + sizeof(vk::real) + 4 + 8;
  const std::size_t r2 = 3 * sizeof(vk::real);
  ASSERT_EQ(bytes.size(), r1 + 8 + r2 + 8);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), r1);
  EXPECT_EQ(bytes.substr(1, 3), std::string(3, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(bytes[4 + r1]), r1);

  ASSERT_EQ(rt::open(27, f, {rt::file_status::old_file, rt::file_form::unformatted}), 0);
  std::int32_t j32 = 0;
  std::int64_t j64 = 0;
  vk::real y = 0;
  bool g = false;
  char back[8];
  EXPECT_EQ(rt::read_unformatted(27, {item(j32), item(j64), item(y), item(g), item(back)}), 0);
  EXPECT_EQ(j32, i32);
  EXPECT_EQ(j64, i64);
  EXPECT_TRUE(y == x);
  EXPECT_TRUE(g);
  EXPECT_EQ(std::string(back, 8), std::string(name, 8));
  // A shorter list than the record is allowed; a longer one is an error.
  std::vector<vk::real> w(2);
  EXPECT_EQ(rt::read_unformatted(27, {item(w)}), 0);
  EXPECT_TRUE(w[0] == v[0] && w[1] == v[1]);
  EXPECT_EQ(rt::read_unformatted(27, {item(w)}), rt::io_end);
  EXPECT_EQ(rt::backspace(27), 0);  // back before the end of file
  EXPECT_EQ(rt::backspace(27), 0);  // back over the second record
  std::vector<vk::real> w4(4);
  EXPECT_EQ(rt::read_unformatted(27, {item(w4)}), rt::err_record_overflow);
  EXPECT_EQ(rt::backspace(27), 0);
  EXPECT_EQ(rt::backspace(27), 0);
  EXPECT_EQ(rt::read_unformatted(27, {item(j32)}), 0);
  EXPECT_EQ(j32, i32);

  // A damaged trailing marker is reported.
  rt::close(27);
  bytes[bytes.size() - 1] = '\x7f';
  put(f, bytes);
  ASSERT_EQ(rt::open(27, f, {rt::file_status::old_file, rt::file_form::unformatted}), 0);
  EXPECT_EQ(rt::read_unformatted(27, {item(j32)}), 0);
  EXPECT_EQ(rt::read_unformatted(27, {item(w)}), rt::err_bad_record);
}

// Whole arrays of reals as one record: the same records as an I/O list of
// the array, read back whole, in part (the rest passed over) or refused when
// the record is shorter, with the position after the record every time.
TEST_F(UnitsTest, RealRecordInTwoPiecesIsTheJoinedRecord) {
  const std::string f = path("p.bin"), g = path("q.bin");
  std::vector<vk::real> a(3000), b(1000);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = VK_R(1.0) / VK_R(i + 3.0);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = -VK_R(i + 0.25);
  std::vector<vk::real> joined(a);
  joined.insert(joined.end(), b.begin(), b.end());
  const std::vector<vk::real> none;
  ASSERT_EQ(rt::open(27, f, {rt::file_status::new_file, rt::file_form::unformatted}), 0);
  ASSERT_EQ(rt::open(28, g, {rt::file_status::new_file, rt::file_form::unformatted}), 0);
  // Pieces a|b, an empty head and an empty tail against the joined arrays.
  EXPECT_EQ(rt::write_real_record(27, a, b), 0);
  EXPECT_EQ(rt::write_real_record(27, none, b), 0);
  EXPECT_EQ(rt::write_real_record(27, a, none), 0);
  EXPECT_EQ(rt::write_real_record(28, joined), 0);
  EXPECT_EQ(rt::write_real_record(28, b), 0);
  EXPECT_EQ(rt::write_real_record(28, a), 0);
  EXPECT_EQ(rt::close(27), 0);
  EXPECT_EQ(rt::close(28), 0);
  EXPECT_EQ(slurp(f), slurp(g));
  ASSERT_EQ(rt::open(27, f, {rt::file_status::old_file, rt::file_form::unformatted}), 0);
  std::vector<vk::real> back(joined.size());
  EXPECT_EQ(rt::read_real_record(27, back), 0);
  EXPECT_TRUE(back == joined);
}

TEST_F(UnitsTest, RealRecordsMatchTheListRecords) {
  const std::string f = path("r.bin");
  ASSERT_EQ(rt::open(27, f, {rt::file_status::new_file, rt::file_form::unformatted}), 0);
  std::vector<vk::real> a(5000), b = {VK_R(0.5), VK_R(-3.0)};
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = VK_R(1.0) / VK_R(i + 1.0);
  EXPECT_EQ(rt::write_real_record(27, a), 0);
  EXPECT_EQ(rt::write_unformatted(27, {item(b)}), 0);
  EXPECT_EQ(rt::write_real_record(27, b), 0);
  EXPECT_EQ(rt::write_real_record(27, a), 0);
  EXPECT_EQ(rt::close(27), 0);
  const std::string bytes = slurp(f);
  const std::size_t ra = 8 + a.size() * sizeof(vk::real), rb = 8 + 2 * sizeof(vk::real);
  ASSERT_EQ(bytes.size(), 2 * ra + 2 * rb);
  EXPECT_EQ(bytes.substr(ra, rb), bytes.substr(ra + rb, rb));  // list and array alike

  ASSERT_EQ(rt::open(27, f, {rt::file_status::old_file, rt::file_form::unformatted}), 0);
  std::vector<vk::real> all(a.size()), part(3), two(2), wide(3, VK_R(9.0));
  EXPECT_EQ(rt::read_unformatted(27, {item(part)}), 0);  // the list reads the array's record
  EXPECT_TRUE(part[2] == a[2]);
  EXPECT_EQ(rt::read_real_record(27, two), 0);  // and the array the list's
  EXPECT_TRUE(two == b);
  EXPECT_EQ(rt::read_real_record(27, wide), rt::err_record_overflow);
  EXPECT_TRUE(wide[0] == b[0] && wide[1] == b[1]);
  EXPECT_EQ(rt::read_real_record(27, all), 0);
  EXPECT_TRUE(all == a);
  EXPECT_EQ(rt::read_real_record(27, all), rt::io_end);
  EXPECT_EQ(rt::rewind(27), 0);
  EXPECT_EQ(rt::read_real_record(27, part), 0);  // 4,997 reals passed over
  EXPECT_EQ(rt::read_real_record(27, two), 0);
  EXPECT_TRUE(part[0] == a[0] && two == b);
  rt::close(27);

  // A damaged closing length word is reported; formatted units refuse.
  put(f, bytes.substr(ra, rb - 4) + "\x7f\x7f\x7f\x7f");
  ASSERT_EQ(rt::open(27, f, {rt::file_status::old_file, rt::file_form::unformatted}), 0);
  EXPECT_EQ(rt::read_real_record(27, two), rt::err_bad_record);
  rt::close(27);
  ASSERT_EQ(rt::open(27, path("t.txt"), {}), 0);
  EXPECT_EQ(rt::write_real_record(27, b), rt::err_wrong_form);
  EXPECT_EQ(rt::read_real_record(27, two), rt::err_wrong_form);
}

}  // namespace

namespace {

// The engine's folder: relative names follow it, the process's directory
// stays, a name from "/" is taken as it is, and a new run forgets both the
// folder and the units the last run left connected.
TEST_F(UnitsTest, WorkFolderResolvesRelativeNamesAndIsRunState) {
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::create_directories(path("sub"));
  EXPECT_FALSE(rt::change_work_folder(path("none")));
  EXPECT_EQ(rt::in_work_folder("x.txt"), "x.txt");  // no folder chosen yet
  ASSERT_TRUE(rt::change_work_folder(dir_));
  ASSERT_TRUE(rt::change_work_folder("sub"));  // relative to the engine's folder
  EXPECT_EQ(rt::work_folder(), std::filesystem::canonical(path("sub")).string());
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);
  EXPECT_EQ(rt::in_work_folder("/etc/x"), "/etc/x");

  ASSERT_EQ(rt::open(21, "made.txt", {}), rt::io_ok);
  ASSERT_EQ(rt::write_record(21, "line"), rt::io_ok);
  rt::inquiry q;
  ASSERT_EQ(rt::inquire("made.txt", q), rt::io_ok);
  EXPECT_TRUE(q.exists);
  EXPECT_TRUE(q.opened);
  EXPECT_EQ(q.unit, 21);

  vk::reset_records();
  EXPECT_FALSE(rt::is_open(21));
  EXPECT_EQ(slurp(path("sub/made.txt")), "line\n");  // closed, kept
  EXPECT_EQ(rt::in_work_folder("made.txt"), "made.txt");
  EXPECT_EQ(rt::work_folder(), cwd);
}

}  // namespace

// A stream without line ends gives records of the longest length and then an
// error, not a buffer that grows for ever; the rest of the line stays.
TEST_F(UnitsTest, OverlongRecordIsAnErrorNotAnEndlessBuffer) {
  const std::string f = path("wide.txt");
  put(f, std::string(rt::max_record_length, 'x') + "yz\nnext\n");
  ASSERT_EQ(rt::open(27, f), 0);
  std::string rec;
  EXPECT_EQ(rt::read_record(27, rec), rt::err_record_too_long);
  EXPECT_EQ(rt::read_record(27, rec), 0);
  EXPECT_EQ(rec, "yz");
  EXPECT_EQ(rt::read_record(27, rec), 0);
  EXPECT_EQ(rec, "next");
  ASSERT_EQ(rt::open(28, "/dev/zero", rt::open_options{rt::file_status::old_file}), 0);
  EXPECT_EQ(rt::read_record(28, rec), rt::err_record_too_long);
}

// Records of every length up to past the stream's buffer, with zero bytes
// and carriage returns inside, come back whole, and a record of exactly the
// longest length is no error; the last record needs no line end.
TEST_F(UnitsTest, RecordsComeBackWholeAcrossTheStreamBuffer) {
  std::vector<std::string> records = {"", "a", "b\r", std::string("z\0z", 3), "c\rd"};
  for (std::size_t n : {4095u, 4096u, 4097u, 8191u, 70000u}) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += static_cast<char>('a' + i % 26);
    records.push_back(r);
  }
  records.push_back(std::string(rt::max_record_length, 'm'));
  records.push_back("end");
  std::string bytes;
  for (const auto& r : records) bytes += r + "\n";
  bytes.pop_back();
  const std::string f = path("lines.txt");
  put(f, bytes);
  ASSERT_EQ(rt::open(29, f), 0);
  std::string rec;
  for (const auto& r : records) {
    ASSERT_EQ(rt::read_record(29, rec), 0) << r.size();
    // A carriage return ends a record only at its end.
    const std::string want = !r.empty() && r.back() == '\r' ? r.substr(0, r.size() - 1) : r;
    EXPECT_EQ(rec, want) << r.size();
  }
  EXPECT_EQ(rt::read_record(29, rec), rt::io_end);
}

// A record-length word that promises more bytes than the file holds is a
// damaged record at once, not a 2 GB allocation followed by a short read.
TEST_F(UnitsTest, RecordLengthBeyondTheFileIsRefusedAtOnce) {
  const std::string f = path("short.bin");
  std::string bytes = "\xf0\xff\xff\x7f";  // 2,147,483,632
  bytes += std::string(64, 'x');
  put(f, bytes);
  ASSERT_EQ(rt::open(27, f, {rt::file_status::old_file, rt::file_form::unformatted}), 0);
  // Address space below the claimed length: an allocation for it would
  // fail (err_internal). Sanitizer run times reserve far more, so there
  // the limit stays as it is.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool limit_space = false;
#else
  constexpr bool limit_space = true;
#endif
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  if (limit_space) {
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_max, rlim_t(1) << 31);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
  }
  std::vector<vk::real> w(2);
  const int rc = rt::read_unformatted(27, {item(w)});
  if (limit_space) setrlimit(RLIMIT_AS, &old);
  EXPECT_EQ(rc, rt::err_bad_record);
}

// A pipe opened for reading reaches its end when the writer closes: the unit
// does not hold the pipe's write end itself.
TEST_F(UnitsTest, PipeOpenedForReadingReachesItsEnd) {
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* w = std::fopen(fifo.c_str(), "w");
    if (w) {
      std::fputs("1 2\n3 4\n", w);
      std::fclose(w);
    }
    _exit(0);
  }
  rt::open_options o{rt::file_status::old_file};
  o.action = rt::file_action::read;
  ASSERT_EQ(rt::open(27, fifo, o), 0);
  std::string rec;
  EXPECT_EQ(rt::read_record(27, rec), 0);
  EXPECT_EQ(rec, "1 2");
  EXPECT_EQ(rt::read_record(27, rec), 0);
  EXPECT_EQ(rec, "3 4");
  EXPECT_EQ(rt::read_record(27, rec), rt::io_end);
  int status = 0;
  waitpid(child, &status, 0);
}

// A whole file written by name replaces the old one only when complete; the
// temporary file never stays behind, and a refused write is reported once.
TEST_F(UnitsTest, ReplacementFileGoesInPlaceOnlyWhenComplete) {
  const std::string f = path("data.txt");
  put(f, "old\n");
  auto entries = [&] {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir_),
                                          std::filesystem::directory_iterator()));
  };
  struct {
    bool keep;
    const char* after;
  } cases[] = {{false, "old\n"}, {true, "new\n"}};
  for (const auto& c : cases) {
    std::string temp;
    ASSERT_EQ(rt::open_replacement(29, f, rt::file_form::formatted, temp), 0);
    EXPECT_NE(temp, f);
    EXPECT_EQ(rt::write_record(29, "new"), 0);
    EXPECT_EQ(slurp(f), "old\n");  // untouched while written
    EXPECT_EQ(rt::close_replacement(29, temp, f, c.keep), 0);
    EXPECT_EQ(slurp(f), c.after);
    EXPECT_EQ(entries(), 1);
  }
  // A device is written in place; its refusal is taken once.
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  ASSERT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full is not the device";
  std::string temp;
  ASSERT_EQ(rt::open_replacement(30, "/dev/full", rt::file_form::formatted, temp), 0);
  EXPECT_TRUE(temp.empty());
  EXPECT_EQ(rt::write_record(30, "x"), rt::err_system);
  int unit = 0;
  std::string name;
  EXPECT_TRUE(rt::take_write_failure(unit, name));
  EXPECT_EQ(unit, 30);
  EXPECT_EQ(name, "/dev/full");
  EXPECT_FALSE(rt::take_write_failure(unit, name));
  rt::close_replacement(30, temp, "/dev/full", true);
  rt::take_write_failure(unit, name);
}

// A whole file written from memory replaces the old one only when every byte
// is written: a write the system cuts short (here the file size limit) leaves
// the old file whole and no temporary file behind. The failing write runs in
// a child process, which alone carries the limit.
TEST_F(UnitsTest, WholeFileReplacesOnlyWhenComplete) {
  const std::string f = path("bank.DB");
  put(f, "old\n");
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  auto entries = [&] {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir_),
                                          std::filesystem::directory_iterator()));
  };
  EXPECT_EQ(rt::write_whole_file(f, "new\nlines\n"), 0);
  EXPECT_EQ(slurp(f), "new\nlines\n");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replaced file's mode
  EXPECT_EQ(entries(), 1);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ::_exit(rt::write_whole_file(f, std::string(10000, 'z')) == rt::err_system ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was not reported";
  EXPECT_EQ(slurp(f), "new\nlines\n");
  EXPECT_EQ(entries(), 1);
}
