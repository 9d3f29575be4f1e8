// Option switches shared by READ, WRITE, PRINT and LIST: their tables begin
// with this one group of 26 switches, so one set of names serves all four.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records.hpp"
#include "engine/interp/options.hpp"

namespace vk::data_options {

inline constexpr option_group<26> switches{
    {"LIST", "BYVAR", "BINARY", "REWIND", "ALL", "SYMAT", "TRIMAT", "CHARSTR", "CHARVAR",
     "EOF", "NAMES", "WIDE", "NEWPAGE", "NEWSHEET", "NEWLINE", "BACKSPAC", "SBINARY", "DIF",
     "CLOSE", "VOV", "VOSKET", "DB", "        ", "APPEND", "CRYPT", "ASCII"}};

// Slot of a switch in OPTCOM.LOPT (0-based).
consteval int sw_slot(std::string_view word) { return switches.position(word) - 1; }

inline constexpr int s_list = sw_slot("LIST"), s_byvar = sw_slot("BYVAR"),
                     s_binary = sw_slot("BINARY"), s_rewind = sw_slot("REWIND"),
                     s_all = sw_slot("ALL"), s_symat = sw_slot("SYMAT"),
                     s_trimat = sw_slot("TRIMAT"), s_charstr = sw_slot("CHARSTR"),
                     s_charvar = sw_slot("CHARVAR"), s_eof = sw_slot("EOF"),
                     s_names = sw_slot("NAMES"), s_wide = sw_slot("WIDE"),
                     s_newpage = sw_slot("NEWPAGE"), s_newsheet = sw_slot("NEWSHEET"),
                     s_newline = sw_slot("NEWLINE"), s_backspac = sw_slot("BACKSPAC"),
                     s_sbinary = sw_slot("SBINARY"), s_dif = sw_slot("DIF"),
                     s_close = sw_slot("CLOSE"), s_vov = sw_slot("VOV"),
                     s_vosket = sw_slot("VOSKET"), s_db = sw_slot("DB"),
                     s_append = sw_slot("APPEND"), s_crypt = sw_slot("CRYPT"),
                     s_ascii = sw_slot("ASCII");

inline bool sw_on(int k) { return on(OPTCOM.LOPT[k]); }
inline void sw_set(int k, bool v) { OPTCOM.LOPT[k] = lg(v); }
inline std::int32_t& iopt(int k) { return OPTCOM.IOPT[k]; }

}  // namespace vk::data_options
