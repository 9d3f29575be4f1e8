// Whole runs through the engine entry: re-entry, the start file, hard and
// quiet stops, and the call codes that start no run.
#include "engine/core/entry.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/runtime/units.hpp"
#include "platform/voskextern/voskextern.h"
#include "tests/unit/interp/entry_run.hpp"

namespace fs = std::filesystem;

namespace {

using vk_test::slurp;

class EntryRun : public vk_test::EntryRunBase {
 protected:
  std::string run(std::int32_t& code, const std::string& line) { return run_entry(code, line); }
};

// Standard input is released when the call returns: a run that met its end
// (asking for a missing input file) leaves no end of file behind on unit 5.
TEST_F(EntryRun, StandardInputIsReleasedWhenTheCallReturns) {
  VoskSetCommandLine("missing.vka out.lst");
  std::fflush(stdout);
  int saved_out = ::dup(1), saved_in = ::dup(0);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(in, 0);
  ::dup2(out, 1);
  std::int32_t code = 167, handle = 0, size = 64;
  vk::engine_entry(&code, &handle, &size);
  vk::rt::inquiry q;
  EXPECT_EQ(vk::rt::inquire(5, q), 0);
  EXPECT_FALSE(q.at_end);
  vk::rt::close(5);
  vk::rt::close(6);
  ::dup2(saved_out, 1);
  ::dup2(saved_in, 0);
  for (int fd : {in, out, saved_out, saved_in}) ::close(fd);
  EXPECT_NE(slurp(dir_ / "stdout.txt").find("IS NOT FOUND"), std::string::npos);
}

TEST_F(EntryRun, SecondCallStartsAFreshRun) {
  write(dir_ / "a.vka", "SET NOLCUC\nDISPLAY LCUC\nSTOP\n");
  std::int32_t code = 167;
  run(code, "a.vka one.lst");
  EXPECT_EQ(code, 16);
  write(dir_ / "b.vka", "DISPLAY LCUC\nSTOP\n");
  code = 167;
  run(code, "b.vka two.lst");
  EXPECT_EQ(code, 16);
  std::string one = slurp(dir_ / "one.lst"), two = slurp(dir_ / "two.lst");
  EXPECT_NE(one.find(" LCUC     F"), std::string::npos);
  EXPECT_NE(two.find(" LCUC     T"), std::string::npos) << two;  // not carried over
  EXPECT_NE(two.find("Welcome to"), std::string::npos);
}

// RESET is a controller the command loop reaches through the catalogue's
// install step: in this test program it clears the variables as it does in
// the shipped library.
TEST_F(EntryRun, ResetRunsInTheLinkedEngine) {
  write(dir_ / "r.vka", "SMPL 1 3\nGENR X=1\nRESET\nPRINT X\nSTOP\n");
  std::int32_t code = 167;
  run(code, "r.vka r.lst");
  EXPECT_EQ(code, 16);
  std::string out = slurp(dir_ / "r.lst");
  EXPECT_NE(out.find("|_PRINT X\n ...ERROR..VARIABLE X DOES NOT EXIST."), std::string::npos) << out;
}

TEST_F(EntryRun, StartFileFromTheConfigurationFolder) {
  write(dir_ / "cfg" / "vosket" / "config.vka", "DISPLAY TALK ECHO\n");
  std::int32_t code = 167;
  std::string out = run(code, "");
  EXPECT_EQ(code, 16);
  EXPECT_NE(out.find(" ...NOTE..USING INITIAL COMMANDS FROM FILE: "), std::string::npos) << out;
  EXPECT_NE(out.find(" TALK     F"), std::string::npos) << out;
  EXPECT_NE(out.find(" ECHO     T"), std::string::npos) << out;
}

TEST_F(EntryRun, StartFileInAFolderOthersCanWriteIsIgnored) {
  write(dir_ / "cfg" / "vosket" / "CONFIG.VKA", "DISPLAY TALK\n");
  fs::permissions(dir_ / "cfg" / "vosket", fs::perms::others_write, fs::perm_options::add);
  std::int32_t code = 167;
  std::string out = run(code, "");
  EXPECT_EQ(out.find("USING INITIAL COMMANDS"), std::string::npos) << out;
}

TEST_F(EntryRun, DamagedSettingsFileIsAHardStop) {
  write(dir_ / "cfg" / "vosket" / "VOSKETWX.INI", "short");
  std::int32_t code = 167;
  std::string out = run(code, "");
  EXPECT_NE(out.find("ERROR 195"), std::string::npos) << out;
  EXPECT_EQ(code, -99);
}

TEST_F(EntryRun, SettingsFileSuppliesTheWorkSize) {
  std::string rec(536, ' ');
  auto put = [&](std::size_t off, std::int32_t v) {
    for (int b = 0; b < 4; ++b) rec[off + b] = static_cast<char>((v >> (8 * b)) & 0xff);
  };
  for (std::size_t off : {0u, 4u, 8u, 180u, 184u, 188u, 196u, 200u}) put(off, 0);
  put(192, 1500);   // IMAX
  put(204, 12345);  // IPAR
  std::string file(4, '\0');
  for (int b = 0; b < 4; ++b) file[b] = static_cast<char>((536 >> (8 * b)) & 0xff);
  file += rec + file.substr(0, 4);
  write(dir_ / "cfg" / "vosket" / "VOSKETWX.INI", file);
  write(dir_ / "p.vka", "PARM ?\nSTOP\n");
  std::int32_t code = 167;
  run(code, "p.vka p.lst");
  std::string out = slurp(dir_ / "p.lst");
  EXPECT_NE(out.find(" ...NOTE..PAR IS    12345 MAXIMUM VARIABLES IS   1500"), std::string::npos)
      << out;
}

TEST_F(EntryRun, CallCodesThatStartNoRun) {
  std::int32_t code = -1, handle = 0, size = 64;
  vk::engine_entry(&code, &handle, &size);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(handle, 9557);

  code = 400;
  run(code, "");
  EXPECT_EQ(code, -7);
  code = 168;
  run(code, "");
  EXPECT_EQ(code, 168);
}

TEST_F(EntryRun, LogFileModeEndsTheRunAndReturns) {
  std::int32_t code = 29;
  run(code, "");
  EXPECT_EQ(code, 29);
  EXPECT_TRUE(fs::exists(dir_ / "VOSKET.LOG"));
}

TEST_F(EntryRun, ExistingOutputFileIsNotReplacedWithoutConsent) {
  write(dir_ / "a.vka", "STOP\n");
  write(dir_ / "keep.lst", "precious\n");
  std::int32_t code = 167;
  std::string out = run(code, "a.vka keep.lst");
  EXPECT_NE(out.find(" ...WARNING..'keep.lst' ALREADY EXISTS"), std::string::npos) << out;
  EXPECT_EQ(slurp(dir_ / "keep.lst"), "precious\n");
  // Nobody answered (a batch run): the old file stays and the run reports
  // the failure instead of success.
  EXPECT_EQ(code, -99);
  code = 167;
  run(code, "a.vka -keep.lst");
  EXPECT_NE(slurp(dir_ / "keep.lst").find("Welcome to"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(EntryRun, StopSaveStoresTheSizesForTheNextRun) {
  write(dir_ / "a.vka", "STOP SAVE\n");
  std::int32_t code = 167;
  run(code, "a.vka a.lst PAR=30000 SIZE=2000");
  EXPECT_EQ(code, 16);
  write(dir_ / "b.vka", "PARM ?\nSTOP DEFAULT\n");
  code = 167;
  run(code, "b.vka b.lst");
  std::string b = slurp(dir_ / "b.lst");
  EXPECT_NE(b.find(" ...NOTE..PAR IS    30000 MAXIMUM VARIABLES IS   2000"), std::string::npos)
      << b;
  write(dir_ / "c.vka", "PARM ?\nSTOP\n");
  code = 167;
  run(code, "c.vka c.lst");
  std::string c = slurp(dir_ / "c.lst");
  EXPECT_NE(c.find(" ...NOTE..PAR IS    20480 MAXIMUM VARIABLES IS  10000"), std::string::npos)
      << c;
}

}  // namespace

namespace {

TEST_F(EntryRun, WindowModeWithoutFrontEndEndsTheRun) {
  std::int32_t code = 337;
  run(code, "");
  EXPECT_EQ(code, 33);
}

}  // namespace

namespace {

// Two runs of one script through one loaded engine print the same: no run
// state (procedure and DO tables, units, FILE OUTPUT, the engine's folder)
// survives into the second. FILE CD moves the engine's folder only: the
// process's directory stays, and relative names follow the engine's folder.
TEST_F(EntryRun, SecondRunOfAScriptPrintsTheSame) {
  fs::create_directories(dir_ / "sub");
  write(dir_ / "sub" / "SHOWIT.PRC", "PRINT X\n");
  write(dir_ / "twice.vka",
        "SMPL 1 3\nGENR X=TIME(0)\nFILE CD sub\nEXEC SHOWIT\nFILE 11 made.txt\nWRITE(11) X\n"
        "PROC SHOWX\nPRINT X\nPROCEND\nEXEC SHOWX\nDO #=1,2\nPRINT X\nENDO\n"
        "FILE OUTPUT copy.lst\nPRINT X\nSTOP\n");
  std::string outs[2];
  for (std::string& out : outs) {
    fs::remove(dir_ / "sub" / "made.txt");
    fs::remove(dir_ / "sub" / "copy.lst");
    std::int32_t code = 167;
    run(code, "twice.vka twice.lst");
    EXPECT_EQ(code, 16);
    EXPECT_EQ(fs::current_path(), dir_);
    out = slurp(dir_ / "twice.lst");
    std::size_t date = out.find(" DATE:");
    if (date != std::string::npos) out.erase(date, out.find('\n', date) - date);
    EXPECT_NE(out.find("CURRENT WORKING DIRECTORY IS: " + (dir_ / "sub").string()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" |_EXEC SHOWIT\n |_PRINT X\n X "), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir_ / "sub" / "made.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "made.txt"));
    EXPECT_NE(slurp(dir_ / "sub" / "copy.lst").find(" |_PRINT X"), std::string::npos);
    fs::remove(dir_ / "twice.lst");
  }
  EXPECT_EQ(outs[0], outs[1]);
}

}  // namespace
