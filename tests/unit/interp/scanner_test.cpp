#include "engine/interp/scanner.hpp"

#include <gtest/gtest.h>

#include "engine/session/lexical.hpp"
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"
#include "interp_fixture.hpp"

namespace vk {
namespace {

std::int32_t make(const char* name, std::int64_t length, int type = vt_data,
                  std::int64_t cols = 1) {
  std::int32_t ref = 0;
  NEWVAR(name, 1, type, length, cols, ref);
  return ref;
}

TEST(Scanner, ListRangeAndOptions) {
  test::fresh_run();
  for (const char* n : {"Y", "X1", "X2", "X3"}) make(n, 5);
  test::scan("OLSQ Y X1-X3 / RSTAT BEG=1990-01", cmd_olsq, true);
  EXPECT_FALSE(on(OCOM.ODONT));
  ASSERT_EQ(SCNCOM.NF, 4);
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(VLIST(e), e);
  ASSERT_EQ(SCNCOM.NOPS, 4);
  EXPECT_EQ(test::arg(1), "RSTAT");
  EXPECT_EQ(test::arg(2), "BEG");
  EXPECT_EQ(test::arg(3), "=");
  EXPECT_EQ(test::arg(4), "1990-01");  // a value after "=" keeps its "-"
}

TEST(Scanner, ColumnsAndLags) {
  test::fresh_run();
  std::int32_t m = make("M", 30, vt_matrix, 3);
  std::int32_t x = make("X", 5);
  test::scan("PRINT M:2 X(0.4,2,0) X(1)", cmd_print, true);
  EXPECT_FALSE(on(OCOM.ODONT));
  ASSERT_EQ(SCNCOM.NF, 7);
  EXPECT_EQ(VLIST(1), m * GENCOM.MXCOL + 2);
  for (int lag = 0; lag <= 4; ++lag) {
    EXPECT_EQ(VLIST(2 + lag), -9000 - x);
    EXPECT_EQ(VLAG(2 + lag), lag + 2 * 10000);
  }
  EXPECT_EQ(VLIST(7), -9000 - x);
  EXPECT_EQ(VLAG(7), 1);
  EXPECT_EQ(SCNCOM.NFPAR, 2);
  test::scan("PRINT X(0)", cmd_print, true);  // lag 0, order 0: a plain entry
  ASSERT_EQ(SCNCOM.NF, 1);
  EXPECT_EQ(VLIST(1), x);
  EXPECT_EQ(VLAG(1), 0);
}

TEST(Scanner, ParenthesisedGroupMarksItsEntriesApartFromLags) {
  test::fresh_run();
  for (const char* n : {"Y", "X1", "X2", "X3"}) make(n, 5);
  test::scan("OLSQ Y X1(1) (X2, X3(0.1)) / PE=0.1", cmd_olsq, true);
  EXPECT_FALSE(on(OCOM.ODONT));
  ASSERT_EQ(SCNCOM.NF, 5);  // Y, X1(1), X2, X3(0), X3(1)
  const bool grouped[] = {false, false, true, true, true};
  for (int e = 1; e <= 5; ++e) EXPECT_EQ(scanned_in_group(e), grouped[e - 1]) << e;
  EXPECT_EQ(scanned_group_count(), 3);
  EXPECT_EQ(SCNCOM.NFPAR, 2);  // the two lag lists
  EXPECT_EQ(VLIST(3), 3);
  EXPECT_EQ(VLIST(5), -9000 - 4);
  EXPECT_EQ(VLAG(5), 1);
  ASSERT_EQ(SCNCOM.NOPS, 3);
  // A later scan without a group clears the marks.
  test::scan("OLSQ Y X1(1) X2", cmd_olsq, true);
  EXPECT_EQ(scanned_group_count(), 0);
  EXPECT_FALSE(scanned_in_group(3));
}

// The instrument list of 2SLS and INSTRUME is such a group; a command that
// has none refuses the parentheses.
TEST(Scanner, InstrumentListIsAGroupOfTheTwoStageCommands) {
  struct row {
    const char* word;
    int cmd;
    bool accepted;
  } rows[] = {
      {"2SLS", cmd_twosls, true}, {"INSTRUME", cmd_instrume, true}, {"PROBIT", cmd_probit, false}};
  for (const auto& r : rows) {
    test::fresh_run();
    for (const char* n : {"Y", "X1", "X2", "X3"}) make(n, 5);
    test::scan(std::string(r.word) + " Y X1 (X2 X3)", r.cmd, true);
    EXPECT_EQ(on(OCOM.ODONT), !r.accepted) << r.cmd;
    if (!r.accepted) continue;
    ASSERT_EQ(SCNCOM.NF, 4) << r.cmd;
    EXPECT_EQ(scanned_group_count(), 2) << r.cmd;
    EXPECT_FALSE(scanned_in_group(2)) << r.cmd;
    EXPECT_TRUE(scanned_in_group(3)) << r.cmd;
    EXPECT_TRUE(scanned_in_group(4)) << r.cmd;
  }
}

TEST(Scanner, Errors) {
  struct row {
    const char* line;
    std::int32_t err;
  } rows[] = {
      {"OLSQ Y NOPE", 1014},                                     // unknown variable
      {"PRINT Y:500", 1015},                                     // column above the multiplier
      {"OLSQ Y X3-X1", 1016},                                    // range end not above its start
      {"OLSQ Y = X1", 1016},                                     // "=" in a list
      {"OLSQ Y (X1 X2", 1016},                                   // group not closed
      {"OLSQ Y (X1 / RSTAT", 1016}, {"OLSQ Y (X1 (X2))", 1016},  // groups do not nest
      {"OLSQ Y X1)", 1016},                                      // ")" without "("
      {"OLSQ Y X1(1000)", 1016},                                 // lag above 999
      {"OLSQ Y X1(1,1,214)", 1016},  // end condition past what the lag word holds
  };
  for (const auto& r : rows) {
    test::fresh_run();
    for (const char* n : {"Y", "X1", "X2", "X3"}) make(n, 5);
    test::scan(r.line, cmd_olsq, true);
    EXPECT_TRUE(on(OCOM.ODONT)) << r.line;
    EXPECT_EQ(TEMCOM.at(res_err), r.err) << r.line;
    EXPECT_EQ(DATCOM.NVARS, 4) << r.line;
  }
}

TEST(Scanner, CreateModeMakesPlaceholdersAndKeepsTheFileName) {
  test::fresh_run();
  test::scan("READ (Data/My File.txt) A B", cmd_read, true, true);
  EXPECT_FALSE(on(OCOM.ODONT));
  EXPECT_EQ(SCNCOM.NEWV, 2);
  ASSERT_EQ(SCNCOM.NF, 3);
  EXPECT_EQ(VLIST(1), IOCOM.INLINE);
  EXPECT_EQ(SCNCOM.INPAR, IOCOM.L88);
  EXPECT_EQ(trimmed(text_of(SCNCOM.VBRAK)), "Data/My File.txt");
  std::int32_t a = NAMLOC("A");
  ASSERT_GT(a, 0);
  EXPECT_EQ(WK(KADD(a)), 0);  // one word, spacing 0

  test::fresh_run();
  test::scan("READ (5) A A", cmd_read, true, true);
  EXPECT_TRUE(on(OCOM.ODONT));  // named twice
  EXPECT_EQ(SCNCOM.INPAR, 5);
}

TEST(Scanner, FileKeepsTheRestOfTheLineAsOneWord) {
  test::fresh_run();
  test::scan("FILE INPUT /home/user/My Data/run.vka", cmd_file, false);
  EXPECT_EQ(test::arg(1), "INPUT");
  std::string name;
  for (int s = 2; s < 2 + 5; ++s) name += std::string(text_of(VLCOM.arg(s)));
  EXPECT_EQ(trimmed(name), "/home/user/My Data/run.vka");

  test::fresh_run();
  test::scan("FILE PATH = /data", cmd_file, false);
  EXPECT_EQ(test::arg(2), "=");
  EXPECT_EQ(test::arg(3), "/data");
}

TEST(Scanner, TooManyWordsIsAnErrorNotAnOverflow) {
  test::fresh_run();
  std::string line = "SET";
  for (int i = 0; i < max_arg_words; ++i) line += " W";
  test::scan(line, cmd_set, false);
  EXPECT_FALSE(on(OCOM.ODONT));
  EXPECT_EQ(SCNCOM.NOPS, max_arg_words);
  test::scan(line + " LAST", cmd_set, false);
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_EQ(TEMCOM.at(res_err), 1017);
}

TEST(Scanner, LongListWordIsCut) {
  test::fresh_run();
  make("ABCDEFGH", 2);
  test::scan("PRINT ABCDEFGHIJ", cmd_print, true);
  EXPECT_FALSE(on(OCOM.ODONT));
  ASSERT_EQ(SCNCOM.NF, 1);
  EXPECT_EQ(VLIST(1), 1);
}

TEST(Scanner, ResultNamesAndReservedNamesInAList) {
  test::fresh_run();
  test::scan("PRINT $ERR CONSTANT", cmd_print, true);
  EXPECT_FALSE(on(OCOM.ODONT));
  ASSERT_EQ(SCNCOM.NF, 2);
  EXPECT_EQ(VLIST(1), -33);
  EXPECT_EQ(VLIST(2), DATCOM.MAXVAR + 1);
}

}  // namespace
}  // namespace vk
