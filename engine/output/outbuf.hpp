// The output line buffer: every line the engine prints is written into this
// buffer and delivered by OUTBUF to the console, a log file, an alternate
// unit or the front end, according to the run mode.
#pragma once

#include <string_view>

namespace vk {

inline constexpr int outbuf_lines = 210;
inline constexpr int outbuf_width = 130;

// Line i (1-based) of the buffer: 130 blank-padded characters.
char* outbuf_line(int i);
// Stores text into line i, blank-padded (text beyond 130 characters is cut).
void outbuf_set(int i, std::string_view text);

// Delivers lines 1..IVL and blanks them; IVL becomes 1.
void OUTBUF();

// Convenience for the common case: one line into line 1, then OUTBUF.
void print_line(std::string_view text);

}  // namespace vk
