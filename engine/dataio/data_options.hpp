// Option switches shared by READ, WRITE, PRINT and LIST: their tables keep the
// same 26 switches in the same places, so one set of names serves all four.
#pragma once

#include <cstdint>

#include "engine/core/records.hpp"

namespace vk::data_options {

enum sw {
  s_list,
  s_byvar,
  s_binary,
  s_rewind,
  s_all,
  s_symat,
  s_trimat,
  s_charstr,
  s_charvar,
  s_eof,
  s_names,
  s_wide,
  s_newpage,
  s_newsheet,
  s_newline,
  s_backspac,
  s_sbinary,
  s_dif,
  s_close,
  s_vov,
  s_vosket,
  s_db,
  s_blank,
  s_append,
  s_crypt,
  s_ascii
};

inline bool sw_on(int k) { return on(OPTCOM.LOPT[k]); }
inline void sw_set(int k, bool v) { OPTCOM.LOPT[k] = lg(v); }
inline std::int32_t& iopt(int k) { return OPTCOM.IOPT[k]; }

}  // namespace vk::data_options
