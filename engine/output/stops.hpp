// Hard stops, pauses and resource messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace vk {

// Ends the engine run with a stop code (0: none). Never returns: throws
// vk::engine_exit, which the engine entry catches.
[[noreturn]] void XXIT(std::int32_t code);
// Quiet stop of the run (no message): throws vk::engine_exit{0, true}.
[[noreturn]] void quiet_stop();

// Pause codes 1 (PAUSE command), 2 (restart request), 6 (reset the front
// end), 7 (breakpoint), 9 (missing installation files).
void PAUSEM(std::int32_t code);

// Work array too small (reads NEED, MAXADD, NAR, NBYTES); required size.
void NOCORE();
void PARMSG();

// Matrix inversion failed in row (negative: pivot below machine precision).
void INVERR(std::int32_t row);
// The 130-character inversion label that INVERR shows and blanks.
char* inversion_label();
void set_inversion_label(std::string_view text);

// The console pause: shows prompt and waits until the user continues.
void console_pause(std::string_view prompt);

}  // namespace vk
