#include "engine/session/options.hpp"

#include <gtest/gtest.h>

#include "engine/estimation/command_outputs.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/variables.hpp"
#include "interp_fixture.hpp"

namespace vk {
namespace {

// Switches RSTAT, NORMALIZ; integers BEG, END, FROWS x2; reals CONV; names PREDICT.
const char* const table[] = {"RSTAT", "NORMALIZ", "BEG",  "END",
                             "FROWS", "FROWS",    "CONV", "PREDICT"};

void preset() {
  OPTCOM.NSW = 2;
  OPTCOM.NINT = 4;
  OPTCOM.NREAL = 1;
  OPTCOM.NNAME = 1;
  OPTCOM.LOPT[0] = OPTCOM.LOPT[1] = F_;
  for (int j = 0; j < 4; ++j) OPTCOM.IOPT[j] = -999;
  OPTCOM.ROPT[0] = VK_R(0.001);
  set_text(OPTCOM.NOPT[0], "********");
}

void run_options(const std::string& words) {
  test::scan("OLSQ Y / " + words, 6, false);
  ASSERT_FALSE(on(OCOM.ODONT));
  preset();
  OPTION(table);
}

// The same table made from its groups: positions are found from the words.
constexpr option_table<2, 4, 1, 1> grouped{
    {{"RSTAT", "NORMALIZ"}}, {{"BEG", "END", "FROWS", "FROWS"}}, {{"CONV"}}, {{"PREDICT"}}};
static_assert(grouped.switches.position("NORMALIZ") == 2);
static_assert(grouped.integers.position("FROWS") == 3);
static_assert(grouped.names.position("PREDICT") == 1);

TEST(OptionTable, CountsAndWordsComeFromTheGroups) {
  test::fresh_run();
  test::scan("OLSQ Y / RSTAT END=7 FROWS=3 4 CONV=0.5 PREDICT=YHAT", 6, false);
  opt::begin(grouped);
  OPTION(grouped);
  ASSERT_FALSE(on(OCOM.ODONT));
  EXPECT_EQ(OPTCOM.NSW + OPTCOM.NINT + OPTCOM.NREAL + OPTCOM.NNAME, 8);
  EXPECT_TRUE(opt::sw(grouped.switches.position("RSTAT")));
  EXPECT_FALSE(opt::sw(grouped.switches.position("NORMALIZ")));
  EXPECT_EQ(opt::iopt(grouped.integers.position("END")), 7);
  EXPECT_EQ(opt::iopt(grouped.integers.position("FROWS")), 3);
  EXPECT_EQ(opt::iopt(grouped.integers.position("FROWS") + 1), 4);
  EXPECT_EQ(opt::ropt(grouped.reals.position("CONV")), VK_R(0.5));
  EXPECT_EQ(opt::nopt(grouped.names.position("PREDICT")), "YHAT");
}

TEST(Option, SwitchesNoPrefixAndAbbreviation) {
  struct row {
    const char* words;
    logical rstat, normaliz;
  } rows[] = {
      {"RSTAT", T_, F_},
      {"R", T_, F_},  // one letter: first entry with that letter
      {"NORSTAT", F_, F_},
      {"NONORMALIZ", F_, F_},  // NONORMAL: NO + NORMAL, an abbreviation of NORMALIZ
      {"rstat", T_, F_},
  };
  for (const auto& r : rows) {
    test::fresh_run();
    run_options(r.words);
    EXPECT_EQ(OPTCOM.LOPT[0], r.rstat) << r.words;
    EXPECT_EQ(OPTCOM.LOPT[1], r.normaliz) << r.words;
    EXPECT_FALSE(on(OCOM.ODONT)) << r.words;
  }
}

TEST(Option, NormalIsNoPlusRmalAndInvalid) {
  test::fresh_run();
  run_options("NORMAL");
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_EQ(TEMCOM.at(res_err), 1012);
}

TEST(Option, KeyValueForms) {
  test::fresh_run();
  run_options("BEG=5 END=12.7 CONV=0.25 PREDICT=YHAT NOCONV");
  EXPECT_EQ(OPTCOM.IOPT[0], 5);
  EXPECT_EQ(OPTCOM.IOPT[1], 12);         // integer part
  EXPECT_EQ(OPTCOM.ROPT[0], VK_R(1.0));  // NOCONV sets a real to 1.0
  EXPECT_EQ(text_of(OPTCOM.NOPT[0]), std::string_view("YHAT    ", 8));
  EXPECT_FALSE(on(OCOM.ODONT));

  test::fresh_run();
  run_options("NOBEG NOPREDICT FROWS=3 4");
  EXPECT_EQ(OPTCOM.IOPT[0], 0);
  EXPECT_EQ(OPTCOM.IOPT[2], 3);
  EXPECT_EQ(OPTCOM.IOPT[3], 4);  // a run of equal words takes one value each
  EXPECT_EQ(text_of(OPTCOM.NOPT[0]), std::string_view("        ", 8));

  test::fresh_run();
  run_options("PREDICT=YHAT:2");
  EXPECT_EQ(OPTCOM.IOPT[4], 2);  // column companion in slot nint + j
}

TEST(Option, NameOptionWithoutItsNameStaysMarkedMissing) {
  // "********": given without a name (the controller refuses it); eight
  // blanks: given with NO, which means no output at all. "=" as the last
  // word brings no name.
  struct row {
    const char* words;
    const char* stored;
  } rows[] = {
      {"PREDICT", "********"},   {"PREDICT=", "********"},     {"RSTAT PREDICT=", "********"},
      {"NOPREDICT", "        "}, {"PREDICT=YHAT", "YHAT    "},
  };
  for (const auto& r : rows) {
    test::fresh_run();
    run_options(r.words);
    EXPECT_EQ(text_of(OPTCOM.NOPT[0]), std::string_view(r.stored, 8)) << r.words;
    EXPECT_EQ(est::missing_name_option(1), std::string_view(r.stored) == "********" ? 1 : 0)
        << r.words;
  }
}

TEST(Option, ValuesFromResultsAndVariables) {
  test::fresh_run();
  set_err(1234);
  run_options("CONV=$ERR BEG=$ERR");
  EXPECT_EQ(OPTCOM.ROPT[0], VK_R(1234.0));
  EXPECT_EQ(OPTCOM.IOPT[0], 1234);

  test::fresh_run();
  std::int32_t ref = 0;
  NEWVAR("X", 1, vt_data, 4, 1, ref);
  ASSERT_GT(ref, 0);
  for (int i = 1; i <= 4; ++i) WK(KADD(ref) + 3 + i) = VK_R(10.75) * i;
  run_options("CONV=X BEG=X:3");
  EXPECT_EQ(OPTCOM.ROPT[0], VK_R(10.75));
  EXPECT_EQ(OPTCOM.IOPT[0], 32);  // element 3 of a vector, truncated
}

TEST(Option, ValueErrors) {
  struct row {
    const char* words;
    std::int32_t err;
  } rows[] = {
      {"CONV=#1", 1011},     // not a number, variable or result
      {"CONV=NOVAR", 1011},  // unknown variable
      {"CONV=$NOPE", 1011},  // unknown result name
      {"WHAT", 1012},        // not in the table
      {"BEG=X:500", 1013},   // column above the multiplier
  };
  for (const auto& r : rows) {
    test::fresh_run();
    std::int32_t ref = 0;
    NEWVAR("X", 1, vt_data, 4, 1, ref);
    run_options(r.words);
    EXPECT_TRUE(on(OCOM.ODONT)) << r.words;
    EXPECT_EQ(TEMCOM.at(res_err), r.err) << r.words;
  }
}

TEST(Option, DatesUnderATimeSetting) {
  struct row {
    const char* words;
    std::int32_t beg;
  } rows[] = {
      {"BEG=1975.3", 23}, {"BEG=1975.03", 23}, {"BEG=75.3", 23},
      {"BEG=69.3", 1969}, {"BEG=1970.0", 1},   {"BEG=20", 20},
  };
  for (const auto& r : rows) {
    test::fresh_run();
    DATCOM.ITIME1 = 1970;
    DATCOM.ITIME2 = 1;
    DATCOM.ITIME3 = 4;
    run_options(r.words);
    EXPECT_EQ(OPTCOM.IOPT[0], r.beg) << r.words;
  }
  test::fresh_run();  // no time setting: the integer part
  run_options("BEG=1975.3");
  EXPECT_EQ(OPTCOM.IOPT[0], 1975);
}

TEST(Option, DisplayChangesNothing) {
  test::fresh_run();
  test::scan("DISPLAY RSTAT BEG CONV", cmd_display, false);
  preset();
  OPTION(table);
  EXPECT_EQ(OPTCOM.LOPT[0], F_);
  EXPECT_EQ(OPTCOM.IOPT[0], -999);
  EXPECT_EQ(OPTCOM.ROPT[0], VK_R(0.001));
}

TEST(Option, LongRequiresWholeWords) {
  test::fresh_run();
  OSCOM.OLONG = T_;
  run_options("RST");
  EXPECT_TRUE(on(OCOM.ODONT));
  test::fresh_run();
  OSCOM.OLONG = T_;
  run_options("RSTAT");
  EXPECT_EQ(OPTCOM.LOPT[0], T_);
}

}  // namespace
}  // namespace vk
