// The logic of the immediate command pane and of the stored watch list,
// without widgets: when a typed command may go to the engine and what it
// sets, and the profile text of the watched names.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vk::fe {
class RunController;
struct RunState;
}  // namespace vk::fe

namespace vk::fe::ws {

inline constexpr const char* kImmediateRefused =
    "The submission of new commands via the immediate window is not available during program "
    "execution.";
// The longest command line that fits the engine's line buffer with its two blanks.
inline constexpr std::size_t kImmediateLineMax = 127;

// True while the pane refuses every key: a run is held at a breakpoint, or
// the engine is not waiting for a command (busy, starting or stopping).
bool ImmediateRefused(const RunState& st);
// Hands the line to the engine's next line request as typed (cut to
// kImmediateLineMax), followed by two blanks; the engine is busy with an
// immediate command until it reports the command's end, and each line of its
// answer goes to answer. A blank line is no command: false, nothing sent.
bool SubmitImmediateLine(RunController& run, const std::string& line,
                         std::function<void(const std::string&)> answer);

inline constexpr const char* kWatchDuplicate =
    "Variable names may only appear once in the watch list.";
// The names of the profile value Debug\WatchVars, in stored order (blank
// entries skipped; an entry without its end tag ends the list).
std::vector<std::string> ParseWatchVars(const std::string& stored);
// The profile value for the watch rows' names (blank names left out).
std::string FormatWatchVars(const std::vector<std::string>& names);
// Whether name is already watched in another row (letter case ignored).
bool WatchNameTaken(const std::vector<std::string>& names, const std::string& name, int row);

}  // namespace vk::fe::ws
