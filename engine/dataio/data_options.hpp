// Option switches shared by READ, WRITE, PRINT and LIST: their tables begin
// with this one group of 26 switches, so one set of names serves all four.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records.hpp"
#include "engine/session/options.hpp"

namespace vk::data_options {

inline constexpr option_group<26> switches{
    {"LIST",  "BYVAR", "BINARY", "REWIND",  "ALL",      "SYMAT",   "TRIMAT",   "CHARSTR", "CHARVAR",
     "EOF",   "NAMES", "WIDE",   "NEWPAGE", "NEWSHEET", "NEWLINE", "BACKSPAC", "SBINARY", "DIF",
     "CLOSE", "VOV",   "VOSKET", "DB",      "        ", "APPEND",  "CRYPT",    "ASCII"}};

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

// The tables of READ and of WRITE, PRINT and LIST: the switches above, 12
// integers and 2 names. They differ only in the words of the two column
// options (READ: COLB, COLE; the others: COL1 taken twice).
consteval option_table<26, 12, 0, 2> table_with_columns(const char* first, const char* last) {
  return {switches,
          {{"UNIT", "BEG", "END", "OBS", "COLS", first, last, "ROWS", "SKIPLINE", "SKIPROWS",
            "SKIPCOLS", "CHARVARS"}},
          {},
          {{"FORMAT", "PLOTVAR"}}};
}
inline constexpr option_table<26, 12, 0, 2> read_table = table_with_columns("COLB", "COLE");
inline constexpr option_table<26, 12, 0, 2> write_table = table_with_columns("COL1", "COL1");

// Slot of an integer option in OPTCOM.IOPT (0-based); the two tables share
// every place.
consteval int int_slot(std::string_view word) { return read_table.integers.position(word) - 1; }

inline constexpr int i_unit = int_slot("UNIT"), i_beg = int_slot("BEG"), i_end = int_slot("END"),
                     i_obs = int_slot("OBS"), i_cols = int_slot("COLS"),
                     i_col_first = int_slot("COLB"), i_col_last = int_slot("COLE"),
                     i_rows = int_slot("ROWS"), i_skipline = int_slot("SKIPLINE"),
                     i_skiprows = int_slot("SKIPROWS"), i_skipcols = int_slot("SKIPCOLS"),
                     i_charvars = int_slot("CHARVARS");
static_assert(write_table.integers.position("COL1") - 1 == i_col_first);
// Slot of a name option in OPTCOM.NOPT (0-based).
inline constexpr int n_format = read_table.names.position("FORMAT") - 1,
                     n_plotvar = read_table.names.position("PLOTVAR") - 1;

inline bool sw_on(int k) { return on(OPTCOM.LOPT[k]); }
inline void sw_set(int k, bool v) { OPTCOM.LOPT[k] = lg(v); }
inline std::int32_t& iopt(int k) { return OPTCOM.IOPT[k]; }

}  // namespace vk::data_options
