// SAVE and RESTORE through whole engine runs: the four reserved integers of
// a variable record are carried from the record RESTORE read to the records
// SAVE writes; RESTORE reads series of CITIBASE banks in both forms.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/entry.hpp"
#include "engine/core/real.hpp"
#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string rather than an error, so a run that writes no
// VOSK_10 ends with an empty saved text.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct run_result {
  std::string listing, saved;
};

// Runs script text in a fresh folder that holds the given files; returns
// the output file and the VOSK_10 file after the run.
run_result run_engine(const std::string& script, const std::map<std::string, std::string>& files) {
  // mkdtemp replaces the X's in place, so the name must be a writable array. On failure both
  // result strings come back empty and the callers' expectations fail.
  char tmpl[] = "/tmp/vk_save_test_XXXXXX";
  if (!::mkdtemp(tmpl)) return {};
  fs::path dir = tmpl;
  fs::path old = fs::current_path();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // script before the engine opens it.
  std::ofstream(dir / "s.vka") << script;
  for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
  fs::current_path(dir);
  VoskSetCommandLine("s.vka out.lst");
  // Test output still buffered must leave now; after descriptor 1 is redirected it would land in
  // stdout.txt.
  std::fflush(stdout);
  // These duplicates are the only way back to the real standard streams once dup2 has replaced
  // descriptors 0 and 1.
  int saved_out = ::dup(1), saved_in = ::dup(0);
  int null_in = ::open("/dev/null", O_RDONLY);
  int out_fd = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(null_in, 0);
  ::dup2(out_fd, 1);
  std::int32_t code = 167, handle = 0, size = 64;
  vk::engine_entry(&code, &handle, &size);
  // Flushed again before descriptor 1 is put back, so that text the run left in the stdio buffer
  // goes to stdout.txt and not into the test's own output.
  std::fflush(stdout);
  ::dup2(saved_out, 1);
  ::dup2(saved_in, 0);
  ::close(out_fd);
  ::close(null_in);
  ::close(saved_out);
  ::close(saved_in);
  // Both names are relative, so they must be read before the working folder changes back and
  // before the folder is removed.
  run_result r{slurp("out.lst"), slurp("VOSK_10")};
  fs::current_path(old);
  // With an error code remove_all reports a failed clean-up without throwing, and the result is
  // still returned.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

void put32(std::string& s, std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s.append(b, 4);
}

// One record of the sequential unformatted form: length, bytes, length.
void frame(std::string& file, const std::string& bytes) {
  put32(file, static_cast<std::int32_t>(bytes.size()));
  file += bytes;
  put32(file, static_cast<std::int32_t>(bytes.size()));
}

// Builds 52 bytes: a 24-byte name, the three integers 1, n and 1, then the four reserved words. n
// must equal the number of values in the data record that follows.
std::string variable_record(const std::string& name, std::int32_t n,
                            const std::int32_t (&reserved)[4]) {
  std::string r = name;
  // Pads a short name with blanks, and would cut one longer than 24 characters, so the integers
  // start at byte 24.
  r.resize(24, ' ');
  put32(r, 1);
  put32(r, n);
  put32(r, 1);
  for (std::int32_t w : reserved) put32(r, w);
  return r;
}

// Copies the values as they lie in memory, so the record follows the width of vk::real in this
// build.
std::string data_record(const std::vector<vk::real>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(vk::real));
}

TEST(SaveRestore, ReservedWordsOfTheRecordReadAreWrittenBack) {
  // Four different values, one of them negative, so words that are zeroed, swapped or stripped of
  // their sign show up in the comparison.
  const std::int32_t reserved[4] = {11, -22, 33, 44};
  const std::vector<vk::real> values = {VK_R(1.5), VK_R(-2.25)};
  std::string file;
  frame(file, variable_record("X", 2, reserved));
  frame(file, data_record(values));
  run_result r = run_engine("RESTORE / ALL\nPRINT X\nSAVE X\nSTOP\n", {{"VOSK_10", file}});
  EXPECT_NE(r.listing.find(" VARIABLE X                        HAS BEEN RESTORED"),
            std::string::npos)
      << r.listing;
  EXPECT_NE(r.listing.find("    1.500000      -2.250000"), std::string::npos) << r.listing;
  // The file now holds the record read and, after it, the same record again.
  std::string want = file + file;
  EXPECT_EQ(r.saved.size(), want.size());
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print the binary records; the size
  // check above gives the readable clue.
  EXPECT_TRUE(r.saved == want);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Old form: a monthly series from 1988 (36 values, 6 a line), an annual one
// with implied decimals, a quarterly one from 1991.
const char* const old_bank =
    "GNP     GROSS NATIONAL PRODUCT\n"
    "  36 1988 2\n"
    "         1.500      2.500      3.500      4.500      5.500      6.500\n"
    "         7.500      8.500      9.500     10.500     11.500     12.500\n"
    "        13.500     14.500     15.500     16.500     17.500     18.500\n"
    "        19.500     20.500     21.500     22.500     23.500     24.500\n"
    "        25.500     26.500     27.500     28.500     29.500     30.500\n"
    "        31.500     32.500     33.500     34.500     35.500     36.500\n"
    "POP     POPULATION\n"
    "   3 1985 3\n"
    "         100000\n"
    "         200000\n"
    "         300000\n"
    "CON     CONSUMPTION\n"
    "   8 1991 1\n"
    "        10.000     20.000     30.000     40.000\n"
    "        50.000     60.000     70.000     80.000\n";

// TIME changes from monthly to annual between the two RESTORE commands. POP stands before CON in
// the bank, so the second command finds it only if reading starts again from the top.
TEST(SaveRestore, OldFormBankSkipsEarlierYearsAndPlacesLaterSeriesLater) {
  run_result r = run_engine(
      "TIME 1990 12\nSMPL 1 24\nFILE 21 bank.txt\n"
      "RESTORE GNP CON / CITIBASE UNIT=21\nPRINT GNP CON / BEG=1 END=12\n"
      "TIME 1984 1\nSMPL 1 4\nRESTORE POP / CITIBASE UNIT=21\nPRINT POP\nSTOP\n",
      {{"bank.txt", old_bank}});
  const std::string& out = r.listing;
  EXPECT_TRUE(has(out,
                  " USING CITIBASE FILE   2 VARIABLES, FROM 1990 TO 1991\n"
                  " ...WARNING..CITIBASE TAPE FORMAT CHANGED IN 1986\n"
                  "   VARIABLE  FILE#  OBS. ON TAPE      DESCRIPTION\n"
                  "   1 GNP         1   36 1988 1990 12 M GROSS NATIONAL PRODUCT"))
      << out;
  // CON is the second variable restored but the third series in the bank, hence 2 and 3. Its 8
  // quarters from 1991 end in quarter 4 of 1992.
  EXPECT_TRUE(has(out, "   2 CON         3    8 1991 1992  4 Q CONSUMPTION")) << out;
  // 1988 and 1989 (24 values, 4 lines) skipped; two years of 12 asked, 12 left.
  EXPECT_TRUE(has(out,
                  " GNP                      :         12\n"
                  "    25.50000       26.50000       27.50000       28.50000       29.50000\n"))
      << out;
  EXPECT_TRUE(has(out, "    35.50000       36.50000\n")) << out;
  // CON starts a year (4 quarters) after 1990: missing first, then 1991.
  EXPECT_TRUE(has(out,
                  " CON                      :          8\n"
                  "   -99999.00      -99999.00      -99999.00      -99999.00       10.00000\n"
                  "    20.00000       30.00000       40.00000\n"))
      << out;
  EXPECT_TRUE(has(out, "   1 POP         2    3 1985 1987  1 Y POPULATION")) << out;
  // 100000 has no decimal point and is read with three implied decimals, giving 100. The sample
  // starts in 1984, a year before the series, so its first value is missing.
  EXPECT_TRUE(has(out,
                  " POP                      :          4\n"
                  "   -99999.00       100.0000       200.0000       300.0000\n"))
      << out;
}

TEST(SaveRestore, NewFormBankAndTheMessagesThatReadNothing) {
  const char* const bank =
      "rate                 1 1989        10\n"
      "INTEREST RATE\n"
      "1.25 2.5 3.75 5.0 6.25 7.5\n"
      "8.75 10.0 11.25 12.5\n"
      "UNEMP                3 1989         4\n"
      "UNEMPLOYMENT\n"
      "5.5 6 7.25 8\n";
  // The order of the commands matters: the first RESTORE must run before TIME is set, the second
  // lacks UNIT, the third names no variable and has no ALL, and the last one reads both series.
  run_result r = run_engine(
      "RESTORE RATE / CITINEW UNIT=22\n"
      "TIME 1990 4\nSMPL 1 8\nFILE 22 bank.txt\n"
      "RESTORE RATE / CITINEW\n"
      "RESTORE / CITINEW UNIT=22\n"
      "RESTORE / CITINEW ALL UNIT=22\nPRINT RATE UNEMP / BEG=1 END=2\nSTOP\n",
      {{"bank.txt", bank}});
  const std::string& out = r.listing;
  // The echo of the next command directly after the message shows that the refused RESTORE printed
  // nothing more.
  EXPECT_TRUE(has(out, " ...ERROR..YOU FORGOT TO SET THE TIME COMMAND\n |_TIME")) << out;
  EXPECT_TRUE(
      has(out,
          " ...ERROR..YOU FORGOT TO USE A UNIT BETWEEN 11 AND 49\n |_RESTORE / CITINEW UNIT=22\n"
          " USING CITIBASE FILE   0 VARIABLES, FROM 1990 TO 1991\n"
          " ...WARNING..CITIBASE TAPE FORMAT CHANGED IN 1986\n |_RESTORE / CITINEW ALL"))
      << out;
  // The number before the frequency letter is the period of the last value: 10 quarters from 1989
  // end in 1991, quarter 2. The lower-case name in the bank is listed as RATE.
  EXPECT_TRUE(has(out,
                  "   1 RATE        1   10 1989 1991  2 Q INTEREST RATE\n"
                  " VARIABLE RATE                     HAS BEEN RESTORED\n"
                  "   2 UNEMP       2    4 1989 1992  1 Y UNEMPLOYMENT\n"))
      << out;
  // RATE: the four quarters of 1989 skipped value by value; UNEMP: 1989
  // skipped, and of 1990 to 1991 two values read.
  EXPECT_TRUE(has(out,
                  "       RATE           UNEMP\n"
                  "    6.250000       6.000000\n"
                  "    7.500000       7.250000\n"
                  " |_STOP"))
      << out;
}

}  // namespace
