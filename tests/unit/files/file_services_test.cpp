// FILE services on named files and units: closing every user unit, HTML
// output files, printing through the print program, remote files and the
// access check of run mode 28. Printed lines are caught on a unit of their
// own that stands for the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../dataio/loopback_server.hpp"
#include "engine/core/records.hpp"
#include "engine/files/file_command.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/lexical.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int services_screen_unit = 50;

std::string read_whole_file(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FileServices : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::reset_records();
    vk::outbuf_clear();
    char tmpl[] = "/tmp/vk-fileserv-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
    vk::rt::open_options o;
    o.status = vk::rt::file_status::new_file;
    ASSERT_EQ(vk::rt::open(services_screen_unit, (dir_ / "screen.txt").string(), o), 0);
    vk::IOCOM.L6 = services_screen_unit;
    vk::IOCOM.L66 = services_screen_unit;
  }
  void TearDown() override {
    fs::current_path(old_);
    vk::rt::close_all();
    vk::reset_records();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void afile(std::int32_t code, const std::string& name) {
    std::int32_t unit = code;
    vk::AFILE(unit, name);
  }
  // What was printed so far, and forget it.
  std::string screen() {
    vk::rt::flush(services_screen_unit);
    std::string s = read_whole_file(dir_ / "screen.txt");
    std::string seen = s.substr(seen_);
    seen_ = s.size();
    return seen;
  }
  fs::path dir_, old_;
  std::size_t seen_ = 0;
};

// FILE CLOSE / ALL closes the units opened by FILE n, the output file and
// the screen copy, and leaves the command input and the run's own units.
TEST_F(FileServices, CloseAllReleasesEveryUserUnit) {
  std::ofstream("cmds.txt") << "STOP\n";
  std::ofstream("data.txt") << "1\n";
  afile(21, "a.txt");
  afile(3333, "bank.txt");
  afile(vk::IOCOM.L80, "cmds.txt");  // the command input
  vk::rt::open_options o;
  ASSERT_EQ(vk::rt::open(vk::IOCOM.L88, "data.txt", o), 0);  // READ's own unit
  afile(6, "out.txt");
  ASSERT_EQ(vk::IOCOM.L6, 6);
  afile(vk::IOCOM.L86, "copy.txt");
  vk::OSCOM.OSCR = vk::T_;
  screen();

  afile(vk::code_close, "/ all");
  for (const char* f : {"out.txt", "a.txt", "bank.txt", "copy.txt"}) {
    vk::rt::inquiry q;
    ASSERT_EQ(vk::rt::inquire(f, q), 0);
    EXPECT_FALSE(q.opened) << f;
  }
  for (int u : {21, 86, 3333}) EXPECT_FALSE(vk::rt::is_open(u)) << u;
  for (int u : {80, 88, services_screen_unit}) EXPECT_TRUE(vk::rt::is_open(u)) << u;
  EXPECT_EQ(vk::IOCOM.IN, 80);
  EXPECT_EQ(vk::IOCOM.L6, services_screen_unit);
  EXPECT_FALSE(vk::on(vk::OSCOM.OSCR));
  EXPECT_EQ(screen(),
            " UNIT  6 IS RELEASED\n UNIT 21 IS RELEASED\n UNIT 86 IS RELEASED\n"
            " UNIT3333 IS RELEASED\n");
  // A file named "ALL" is still closed by its name alone.
  afile(22, "ALL");
  afile(vk::code_close, "ALL");
  EXPECT_FALSE(vk::rt::is_open(22));
}

// An output file whose name holds ".htm" or ".HTM" becomes an HTML page
// (unless SET HTML is on): its first line opens the preformatted text.
TEST_F(FileServices, HtmlOutputFilesBeginThePage) {
  struct row {
    const char* name;
    bool set_html;
    bool page;
  } rows[] = {{"out.htm", false, true},
              {"OUT.HTML", false, true},
              {"out.txt", false, false},
              {"set.htm", true, false}};
  for (const row& r : rows) {
    vk::OCOM.OHTML = vk::F_;
    vk::OSCOM.OHTM = vk::lg(r.set_html);
    afile(6, r.name);
    vk::print_line(" RESULT");
    afile(vk::code_close, r.name);
    EXPECT_EQ(vk::on(vk::OCOM.OHTML), r.page) << r.name;
    EXPECT_EQ(read_whole_file(r.name), std::string(r.page ? " <HTML> <PRE>  \n" : "") + " RESULT\n")
        << r.name;
  }
}

// FILE PRINT hands the file to the print program as one argument (no shell
// reads the name); a screen-copy file printed goes on taking the copy.
TEST_F(FileServices, PrintRunsThePrintProgramOnTheFile) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  {
    std::ofstream lp(bin / "lp");
    lp << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << (dir_ / "lp.args").string()
       << "'; done\necho queued\n";
  }
  fs::permissions(bin / "lp", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

  const std::string odd = "my list; rm -rf x.txt";
  std::ofstream(odd) << "LINE\n";
  afile(vk::code_print, odd);
  EXPECT_EQ(read_whole_file(dir_ / "lp.args"), "--\n" + odd + "\n");
  EXPECT_TRUE(fs::exists(odd));
  std::string shown = screen();
  EXPECT_NE(shown.find(" ..PRINTING " + odd + "\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" queued\n"), std::string::npos) << shown;

  // The screen copy: closed for printing, then reopened to append.
  afile(vk::IOCOM.L86, "copy.txt");
  vk::OSCOM.OSCR = vk::T_;
  vk::print_line(" BEFORE");
  afile(vk::code_print, "copy.txt");
  EXPECT_TRUE(vk::on(vk::OSCOM.OSCR));
  EXPECT_TRUE(vk::rt::is_open(vk::IOCOM.L86));
  vk::print_line(" AFTER");
  vk::rt::flush(vk::IOCOM.L86);
  EXPECT_EQ(read_whole_file("copy.txt"), " BEFORE\n AFTER\n");
  EXPECT_EQ(read_whole_file(dir_ / "lp.args"), "--\n" + odd + "\n--\ncopy.txt\n");

  // A missing file is not printed.
  afile(vk::code_print, "none.txt");
  EXPECT_EQ(read_whole_file(dir_ / "lp.args"), "--\n" + odd + "\n--\ncopy.txt\n");
  ::setenv("PATH", old_path.c_str(), 1);
}

// FILE FTP fetches the remote file into the data path under its own name; a
// failed fetch leaves no file and is an error.
TEST_F(FileServices, RemoteFileArrivesInTheDataPath) {
  vk_test::loopback_server server("X\n1\n2\n");
  fs::create_directories("got");
  afile(vk::code_path, "got/");
  afile(vk::code_ftp, server.url("/data.txt"));
  EXPECT_EQ(read_whole_file("got/data.txt"), "X\n1\n2\n");
  EXPECT_EQ(vk::TEMCOM.at(vk::res_err), 0);
  std::string shown = screen();
  EXPECT_NE(shown.find("COPIED TO: got/data.txt"), std::string::npos) << shown;

  // Fetched again: the old copy is replaced, never appended to.
  afile(vk::code_ftp, server.url("/data.txt"));
  EXPECT_EQ(read_whole_file("got/data.txt"), "X\n1\n2\n");

  afile(vk::code_ftp, server.url("/nothing.txt"));
  EXPECT_FALSE(fs::exists("got/nothing.txt"));
  EXPECT_EQ(vk::TEMCOM.at(vk::res_err), vk::cmd_file * 1000 + 45);
  shown = screen();
  EXPECT_NE(shown.find(" ...ERROR..REMOTE FILE NOT FETCHED:"), std::string::npos) << shown;

  // The login never shows in the note.
  std::string with_login = "http://{joe two words}" + server.url("/private.txt").substr(7);
  afile(vk::code_ftp, with_login);
  EXPECT_EQ(read_whole_file("got/private.txt"), "X\n1\n2\n");
  shown = screen();
  EXPECT_EQ(shown,
            " ...NOTE..FILE " + server.url("/private.txt") + " COPIED TO: got/private.txt\n");

  // A login brace left open fetches nothing.
  vk::TEMCOM.at(vk::res_err) = 0;
  afile(vk::code_ftp, "{joe secret " + server.url("/data.txt").substr(7));
  EXPECT_EQ(vk::TEMCOM.at(vk::res_err), vk::cmd_file * 1000 + 44);
  EXPECT_EQ(screen(), " ...ERROR..MISSING } FOR USER AND PASSWORD IN FTP\n");
}

// Run mode 28 asks whether an existing file may be used before it opens it;
// a file still to be made is opened without that question.
TEST_F(FileServices, AccessCheckOfTheFileMode) {
  vk::MACOM.MOS = vk::mode_file_win;
  std::ofstream("old.txt") << "1\n";
  afile(21, "old.txt");
  EXPECT_TRUE(vk::rt::is_open(21));
  afile(22, "new.txt");
  EXPECT_TRUE(vk::rt::is_open(22));
  EXPECT_EQ(vk::TEMCOM.at(vk::res_err), 0);
  if (::geteuid() != 0) {  // the superuser may read any file
    std::ofstream("locked.txt") << "1\n";
    fs::permissions("locked.txt", fs::perms::none);
    screen();
    afile(23, "locked.txt");
    EXPECT_FALSE(vk::rt::is_open(23));
    EXPECT_EQ(vk::TEMCOM.at(vk::res_err), 3001);
    EXPECT_EQ(screen(), " ..FILE IN USE:locked.txt\n");
  }
}

// Under SET DUMP an open shows the name as given and as prepared (data path
// in front, backslashes as separators), the state of the unit and the file,
// and the open's own attributes.
TEST_F(FileServices, DumpShowsEachStepOfAnOpen) {
  fs::create_directories("data/Sub");
  vk::set_text(vk::VTECOM.VPREF, sizeof vk::VTECOM.VPREF, "data/");
  vk::OSCOM.ODMMP = vk::T_;
  screen();
  afile(21, "Sub\\F.txt");
  vk::OSCOM.ODMMP = vk::F_;
  EXPECT_TRUE(vk::rt::is_open(21));
  EXPECT_EQ(screen(),
            " AFILE:    21 Sub\\F.txt\n"
            " FILENAME:data/Sub/F.txt\n"
            "   21\n"
            "     data/Sub/F.txt\n"
            "  F  F  T   -1\n"
            " ...WARNING..FILE DOES NOT EXIST:data/Sub/F.txt\n"
            " \n"
            " \n"
            " AFILO  0   21 data/Sub/F.txt FORMATTED LIST\n"
            " ...NOTE..UNIT 21 IS NOW ASSIGNED TO: data/Sub/F.txt\n");
}

}  // namespace
