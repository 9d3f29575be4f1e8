// Shared set-up of the interpreter tests: a fresh run state with a small
// work array, and a helper that scans a command line.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/records.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/scanner.hpp"

namespace vk::test {

inline void fresh_run(std::int32_t limit = 50, std::int64_t words = 2000) {
  install_controllers();
  reset_records();
  DATCOM.MAXVAR = limit;
  GENCOM.MXCOL = 2 * limit;
  WS.w.assign(static_cast<std::size_t>(words), real(0));
  WS.kadd.assign(static_cast<std::size_t>(limit + limit / 2 + 13), 0);
  WS.names.assign(static_cast<std::size_t>((limit + 11) * name_len), ' ');
  WS.vlist.assign(static_cast<std::size_t>(2 * limit + 2), 0);
  ADDCOM.MAXADD = words;
  for (auto& r : TEMCOM.TEMVAR) r = -9999999;
  set_err(0);
}

// Puts "keyword rest" in the command line and scans it as command ikod.
inline void scan(const std::string& line, int ikod, bool list, bool create = false) {
  std::memset(VCOM.line, ' ', sizeof VCOM.line);
  std::memcpy(VCOM.line, line.data(), line.size());
  INPCOM.LENGTH = static_cast<std::int32_t>(line.size());
  INPCOM.IKOD = ikod;
  SCNCOM.ISTART = static_cast<std::int32_t>(
      line.find(' ') == std::string::npos ? line.size() + 1 : line.find(' ') + 1);
  OCOM.OTNUM = lg(list);
  OCOM.ONEWV = lg(create);
  OCOM.ODONT = F_;
  SCANIT();
}

inline std::string arg(int k) { return std::string(trimmed(text_of(VLCOM.arg(k)))); }

}  // namespace vk::test
