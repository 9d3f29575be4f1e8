// Shared helpers of the linear-algebra tests: reference-data reader, error
// measures and output capture.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"

namespace linalg_test {

using vk::real;

inline real eps() { return vk::machine().epsilon; }

// One case of a reference file: "case <kind> <name> <dims...>", lines of
// "<key> <values...>", "end". Values are parsed at the build's precision.
struct ref_case {
  std::string kind, name;
  std::vector<int> dims;
  std::map<std::string, std::vector<real>> v;
  const std::vector<real>& operator[](const std::string& k) const { return v.at(k); }
};

inline std::vector<ref_case> read_cases(const std::string& file) {
  std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/numlib_linalg/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<ref_case> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "case") {
      out.emplace_back();
      ls >> out.back().kind >> out.back().name;
      int d;
      while (ls >> d) out.back().dims.push_back(d);
    } else if (key == "end" || key.empty()) {
      continue;
    } else {
      std::string tok;
      auto& vec = out.back().v[key];
      while (ls >> tok) {
        real x = 0;
        EXPECT_TRUE(vk::parse_real(tok, x)) << tok;
        vec.push_back(x);
      }
    }
  }
  return out;
}

inline std::vector<ref_case> cases_of(const std::string& file, const std::string& kind) {
  std::vector<ref_case> all = read_cases(file), out;
  for (auto& c : all)
    if (c.kind == kind) out.push_back(c);
  return out;
}

inline real max_abs(const std::vector<real>& v) {
  real m = 0;
  for (real x : v) m = vk::max(m, vk::fabs(x));
  return m;
}

// Largest error relative to the largest reference element.
inline real rel_error(const real* got, const std::vector<real>& want) {
  real e = 0;
  for (std::size_t i = 0; i < want.size(); ++i) e = vk::max(e, vk::fabs(got[i] - want[i]));
  const real scale = max_abs(want);
  return scale > 0 ? e / scale : e;
}

// 1-norm condition number from the matrix and its exact inverse.
inline real condition(const std::vector<real>& a, const std::vector<real>& inv, int n) {
  auto norm1 = [n](const std::vector<real>& m) {
    real best = 0;
    for (int j = 0; j < n; ++j) {
      real s = 0;
      for (int i = 0; i < n; ++i) s += vk::fabs(m[j * n + i]);
      best = vk::max(best, s);
    }
    return best;
  };
  return norm1(a) * norm1(inv);
}

// Packed upper triangle by columns of a full n by n column-major matrix.
inline std::vector<real> packed(const std::vector<real>& a, int n) {
  std::vector<real> p;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) p.push_back(a[j * n + i]);
  return p;
}

inline std::string capture(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

inline std::string show(real x) { return vk::format_real(x, 'e', 6); }

}  // namespace linalg_test
