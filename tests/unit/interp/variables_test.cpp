#include "engine/session/variables.hpp"

#include <gtest/gtest.h>

#include "interp_fixture.hpp"

namespace vk {
namespace {

std::int32_t make(const char* name, std::int64_t length, int type = vt_data,
                  std::int64_t cols = 1) {
  std::int32_t ref = 0;
  NEWVAR(name, 1, type, length, cols, ref);
  return ref;
}

real elem(std::int32_t slot, std::int64_t i) { return WK(KADD(slot) + 3 + i); }
std::int64_t length_of(std::int32_t slot) { return static_cast<std::int64_t>(WK(KADD(slot) + 2)); }

TEST(Variables, NamlocFindsVariablesResultsAndCase) {
  test::fresh_run();
  EXPECT_EQ(make("abc", 3), 1);
  EXPECT_EQ(NAMLOC("ABC"), 1);  // stored and compared in upper case under LCUC
  EXPECT_EQ(NAMLOC("abc"), 1);
  EXPECT_EQ(NAMLOC("$ERR"), -33);
  EXPECT_EQ(NAMLOC("$r2"), -10);
  EXPECT_EQ(NAMLOC("$ERROR"), 0);
  EXPECT_EQ(NAMLOC("NOPE"), 0);
}

TEST(Variables, NewVariableIsFilledWithTheMissingCode) {
  test::fresh_run();
  std::int32_t k = make("X", 5);
  EXPECT_EQ(KADD(k), 1);
  EXPECT_EQ(ADDCOM.LASADD, 9);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(elem(k, i), VK_R(-99999.0));
  std::int32_t s = make("SKIP$", 3);
  EXPECT_EQ(elem(s, 2), 0);
}

TEST(Variables, RedefineSmallerKeepsStorageAndLength) {
  test::fresh_run();
  std::int32_t k = make("X", 100);
  EXPECT_EQ(make("X", 50), k);
  EXPECT_EQ(length_of(k), 100);
}

TEST(Variables, LastVariableGrowsInPlace) {
  test::fresh_run();
  std::int32_t k = make("X", 50);
  for (int i = 1; i <= 50; ++i) WK(KADD(k) + 3 + i) = i;
  std::int64_t p = KADD(k);
  EXPECT_EQ(make("X", 100), k);
  EXPECT_EQ(KADD(k), p);
  EXPECT_EQ(length_of(k), 100);
  EXPECT_EQ(elem(k, 50), 50);
  EXPECT_EQ(elem(k, 51), VK_R(-99999.0));
  EXPECT_EQ(ADDCOM.LASADD, p + 3 + 100);
}

TEST(Variables, GrowingAVariableBlockedByAnotherRelocatesIt) {
  test::fresh_run();
  std::int32_t x = make("X", 10);
  for (int i = 1; i <= 10; ++i) WK(KADD(x) + 3 + i) = i;
  std::int32_t y = make("Y", 10);
  std::int32_t x2 = make("X", 20);
  EXPECT_NE(x2, x);  // the old slot was blanked, a new one made
  EXPECT_EQ(NAMLOC("X"), x2);
  EXPECT_EQ(DATCOM.NDL, 1);
  EXPECT_EQ(elem(x2, 10), 10);  // old values copied
  EXPECT_EQ(elem(x2, 11), VK_R(-99999.0));
  EXPECT_EQ(NAMLOC("Y"), y);
}

TEST(Variables, DeletedSlotIsReused) {
  test::fresh_run();
  std::int32_t a = make("A", 100);
  make("B", 5);
  set_text(VNAME(a), name_len, "");  // as DELETE does
  DATCOM.NDL = 1;
  std::int64_t words = ADDCOM.LASADD;
  std::int32_t c = make("C", 50);
  EXPECT_EQ(c, a);
  EXPECT_EQ(length_of(c), 50);
  EXPECT_EQ(DATCOM.NDL, 0);
  EXPECT_EQ(ADDCOM.LASADD, words);
}

TEST(Variables, FullTableAndFullWorkspaceLeaveNothingHalfMade) {
  test::fresh_run(3, 100);
  make("A", 1);
  make("B", 1);
  make("C", 1);
  std::int64_t used = ADDCOM.LASADD;
  std::int32_t ref = 0;
  NEWVAR("D", 1, vt_data, 1, 1, ref);
  EXPECT_EQ(ref, 0);
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_EQ(DATCOM.NVARS, 3);
  EXPECT_EQ(ADDCOM.LASADD, used);

  test::fresh_run(10, 100);
  ref = 0;
  NEWVAR("BIG", 1, vt_data, 200, 1, ref);
  EXPECT_EQ(ref, 0);
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_EQ(DATCOM.NVARS, 0);
  EXPECT_EQ(ADDCOM.LASADD, 0);
  EXPECT_EQ(NAMLOC("BIG"), 0);
}

TEST(Variables, ColumnReferencesAndInfo) {
  test::fresh_run();
  std::int32_t m = make("M", 30, vt_matrix, 3);
  std::int32_t ref = m * GENCOM.MXCOL + 2;
  std::int64_t start, spacing, length, cols;
  int type;
  INFO(ref, start, spacing, type, length, cols);
  EXPECT_EQ(ref, m);
  EXPECT_EQ(start, KADD(m) + 10);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(cols, 1);

  ref = m * GENCOM.MXCOL + 4;  // beyond the columns
  OCOM.ODONT = F_;
  INFO(ref, start, spacing, type, length, cols);
  EXPECT_TRUE(on(OCOM.ODONT));

  // A DATA request for column 3 turns a vector into a matrix.
  test::fresh_run();
  std::int32_t r = 3;
  NEWVAR("Z", 1, vt_data, 5, 1, r);
  EXPECT_EQ(r, 1 * GENCOM.MXCOL + 3);
  std::int32_t z = 1;
  INFO(z, start, spacing, type, length, cols);
  EXPECT_EQ(type, vt_matrix);
  EXPECT_EQ(length, 15);
  EXPECT_EQ(cols, 3);
}

TEST(Variables, MinmaxOverNoValuesAndCombinedRuns) {
  real v[] = {3, -1, 7, 2};
  real mn = 0, mx = 0;
  MINMAX(v, 0, 1, mn, mx);
  EXPECT_EQ(mn, VK_R(1.0e20));
  EXPECT_EQ(mx, VK_R(-1.0e20));
  MINMAX(v, 2, 2, mn, mx);  // 3 and 7
  EXPECT_EQ(mn, 3);
  EXPECT_EQ(mx, 7);
  MINMAX(v + 1, -1, 1, mn, mx);  // continues with -1
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 7);
}

}  // namespace
}  // namespace vk
