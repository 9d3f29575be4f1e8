// Conversion of SPSS-style data definitions (DATA LIST with fixed columns,
// VARIABLE LABELS, VALUE LABELS, MISSING VALUES) into a command file that
// reads the same data: FORMAT and READ lines, label comments, IF lines that
// turn missing-value codes into -99999, and summary statistics.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vk {

// Source of input lines: returns the next line, or nullopt at end of file.
using line_source = std::function<std::optional<std::string>()>;
// Sink for output lines.
using line_sink = std::function<void(const std::string&)>;

// Converts the definition read from `in`, writing every output line (error
// lines included) to `out`. Returns true when the conversion ran to its
// "STOP" line, false when an error line ended it.
bool SPSSIN(const line_source& in, const line_sink& out);

// Convenience over whole texts, for callers that hold the lines already.
std::vector<std::string> spss_convert_lines(const std::vector<std::string>& lines);

}  // namespace vk
