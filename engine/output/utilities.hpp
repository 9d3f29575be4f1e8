// Small routines on blank-padded texts, encoded variable references and the
// clock, shared by most of the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/real.hpp"

namespace vk {

// Converts the first |n| characters of text (len characters) in place: n > 0
// to upper case, n < 0 to lower case (ASCII letters only), n = 0 nothing.
void CASECV(char* text, int n, int len);
inline void CASECV(std::string& text, int n) {
  CASECV(text.data(), n, static_cast<int>(text.size()));
}

// Position (1-based) of the last non-blank character; 0 for an all-blank text.
int LENTRM(std::string_view text);
// The same through the trimmed-length rule of the runtime (blanks only).
int XLENTR(std::string_view text);
// The text without its trailing blanks.
std::string TRMCPY(std::string_view text);

// Splits a list entry e = variable * M + column, M the column multiplier
// GENCOM.MXCOL: column = e mod M (M when 0); returns (e - column) / M.
int SPLITN(int e, int& column);

// Stores n, a, b, c as reals into v[0..3]; returns n.
int INFOP(real v[4], int n, int a, int b, int c);

// Time of day in ms (h*3,600,000 + m*60,000 + s*1,000 + ms).
real CLOCKMS();
// The same for a given time of day (the computation CLOCKMS uses).
real clock_ms_of(int hours, int minutes, int seconds, int millis);

// The engine's stopwatch. mode 0 starts it (time := ms since the start of the
// year, ms and cpu_ms untouched). Other modes read it: print != 0 gives time
// := elapsed seconds and, when OPUT is on, prints the timing line; print == 0
// gives time := elapsed ms, ms := its integer part, cpu_ms := 0. The elapsed
// time is measured on a steady clock, so it never goes negative (a new year
// or a clock change in between does not matter).
void ELAPSE(int mode, int print, std::int32_t& ms, std::int32_t& cpu_ms, real& time);

// Milliseconds since the start of the year for a calendar date and time of
// day (the value ELAPSE stores in mode 0).
real ms_since_year_start(int year, int month, int day, int hours, int minutes, int seconds,
                         int millis);

}  // namespace vk
