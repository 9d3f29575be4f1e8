// Reading the stored reference tables of tests/data/numlib_dist and the
// accuracy each build is held to.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real.hpp"
#include "engine/core/real_format.hpp"

namespace vk::testref {

// binary64 builds check against the R tables (<name>_R.txt, printed with
// 40 digits by make_reference.R); binary128 builds against the mpmath
// tables (<name>_mp.txt, 50-digit arithmetic, make_reference_mp.py). Both
// have the same columns.
enum class source { by_build, r, mp };

inline std::vector<std::vector<real>> table(const std::string& name,
                                            source from = source::by_build) {
  const bool mp = from == source::mp || (from == source::by_build && quad_build);
  const std::string path =
      std::string(VK_TEST_DATA_DIR) + "/numlib_dist/" + name + (mp ? "_mp.txt" : "_R.txt");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::vector<real>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<real> row;
    std::string w;
    while (words >> w) {
      real v = 0;
      EXPECT_TRUE(parse_real(w, v)) << w;
      row.push_back(v);
    }
    rows.push_back(row);
  }
  EXPECT_FALSE(rows.empty()) << path;
  return rows;
}

// Relative difference, with an absolute floor for references near 0.
inline real rel_err(real got, real want) {
  const real scale = vk::fabs(want) > machine().tiny ? vk::fabs(want) : VK_R(1.0);
  return vk::fabs(got - want) / scale;
}

// Accuracy demanded of a routine: dp in binary64, qp in binary128.
inline real tol(real dp, real qp) { return quad_build ? qp : dp; }

inline std::string show(real x) { return format_real(x, 'e', 35); }

}  // namespace vk::testref
