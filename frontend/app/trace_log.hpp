// The front end's trace log: one file a day, time-stamped lines written when
// their level is at or below the set level. Files are private (mode 0600) and
// pass phrases and connection strings are masked before a line is written.
#pragma once

#include <string>

namespace vk::fe {

void SetTracePrefix(const std::string& prefix);
void SetTraceLevel(int level);
void TraceLog(int level, const std::string& message);
// The text with values of password, pass phrase and connection-string keys masked.
std::string redact_secrets(const std::string& text);
std::string current_trace_file();

}  // namespace vk::fe
