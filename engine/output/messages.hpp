// Trace and error-report lines: the helpers every layer above output uses
// to write " ENTERING name", blocks of lines and error lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Writes " ENTERING name" (or " LEAVING name" for ".name").
void TRACIT(std::string_view name);
// Trace on entry under SET TRACE.
void trace_if(std::string_view name);
// Writes lines through the output buffer (in blocks of the buffer's size).
void print_lines(const std::vector<std::string>& lines);
// Writes an error line, sets the error flag and $ERR.
void report_error(std::string_view line, std::int32_t err);

// Failures any command can meet: $ERR is the command number times 1000 plus
// one of these codes.
inline constexpr std::int32_t err_memory = 998;         // an allocation failed
inline constexpr std::int32_t err_write_failed = 997;   // a write or close failed
inline constexpr std::int32_t err_integer_range = 996;  // a real beyond the integer range
// report_error with the running command's number times 1000 plus code.
void report_command_error(std::string_view line, std::int32_t code);
// Reports the write, flush or close that the system refused since the last
// report, if any (" ...ERROR..WRITE FAILED ON UNIT", err_write_failed).
void report_write_failure();

// The one conversion of a real to an integer: x truncated toward zero when
// it lies in the 32-bit range. A value beyond it, infinite or NaN is the
// range error (" ...ERROR..NUMBER OUT OF INTEGER RANGE:" and the value, the
// error flag, $ERR) and gives false with out untouched.
bool checked_int(real x, std::int32_t& out);

}  // namespace vk
