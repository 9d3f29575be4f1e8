// Trace and error-report lines: the helpers every layer above output uses
// to write " ENTERING name", blocks of lines and error lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Writes " ENTERING name" (or " LEAVING name" for ".name").
void TRACIT(std::string_view name);
// Trace on entry under SET TRACE.
void trace_if(std::string_view name);
// Writes lines through the output buffer (in blocks of the buffer's size).
void print_lines(const std::vector<std::string>& lines);
// Writes an error line, sets the error flag and $ERR.
void report_error(std::string_view line, std::int32_t err);

}  // namespace vk
