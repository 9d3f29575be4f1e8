// Lag words as the scanner writes them into the list and as every reader of
// a list or of a kept result splits them: the lag, the degree of a
// polynomial lag distribution and its end condition.
#include "engine/estimation/list_ref.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../interp/interp_fixture.hpp"
#include "engine/core/commands.hpp"
#include "engine/session/variables.hpp"

namespace {

using namespace vk;

TEST(LagWords, WhatTheScannerWritesSplitsBackIntoTheWrittenParts) {
  struct row {
    const char* entry;
    int first_lag, last_lag, degree, end;
  } rows[] = {
      {"X(3)", 3, 3, 0, 0},                   // a plain lag
      {"X(0.4,2,0)", 0, 4, 2, 0},             // lags 0 to 4 on a second-degree polynomial
      {"X(1.6,3,1)", 1, 6, 3, 1},             // tied to zero at the near end
      {"X(2.5,1,3)", 2, 5, 1, 3},             // at both ends
      {"X(999,4,2)", 999, 999, 4, 2},         // the longest lag, far end
      {"X(999,999,213)", 999, 999, 999, 213}  // the largest word
  };
  for (const row& r : rows) {
    test::fresh_run();
    std::int32_t x = 0;
    NEWVAR("X", 1, vt_data, 5, 1, x);
    test::scan(std::string("PRINT ") + r.entry, cmd_print, true);
    ASSERT_FALSE(on(OCOM.ODONT)) << r.entry;
    ASSERT_EQ(SCNCOM.NF, r.last_lag - r.first_lag + 1) << r.entry;
    for (int e = 1; e <= SCNCOM.NF; ++e) {
      const int lag = r.first_lag + e - 1;
      const est::lag_word w = est::split_lag_word(VLAG(e));
      EXPECT_EQ(w.lag, lag) << r.entry;
      EXPECT_EQ(w.degree, r.degree) << r.entry;
      EXPECT_EQ(w.end, r.end) << r.entry;
      EXPECT_EQ(est::make_lag_word(w.lag, w.degree, w.end), VLAG(e)) << r.entry;
      // The decoded entry reads the same word the same way.
      ASSERT_TRUE(est::is_lagged_code(VLIST(e))) << r.entry;
      const est::list_ref ref = est::decode_ref(VLIST(e), VLAG(e));
      EXPECT_EQ(ref.slot, x) << r.entry;
      EXPECT_EQ(ref.lag, lag) << r.entry;
      EXPECT_EQ(ref.distribution != 0, r.degree != 0 || r.end != 0) << r.entry;
    }
  }
}

}  // namespace
