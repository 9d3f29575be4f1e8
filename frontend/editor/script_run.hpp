// The text a script run hands the engine: the start-up lines, the script's
// lines (tagged when the script has breakpoints) and the closing lines.
#pragma once

#include <string>
#include <vector>

namespace vk::fe {

struct RunFolders {
  std::string working;     // "=FILE CD " folder
  std::string procedures;  // "=FILE PROCPATH " folder
  std::string auto_read;   // the workspace's automatic data-loading lines (may be empty)
};

struct PreparedScript {
  std::string text;
  bool debug = false;                    // "=SET DEBUG" was written
  std::vector<int> removed_breakpoints;  // 1-based lines whose breakpoint was dropped
};

// "<%.5d>" of a 1-based line number.
std::string line_tag(int line_number);

// The start-up lines; debug is true when breakpoint_tags is not empty.
std::string WriteStartupCommands(const RunFolders& folders, const std::string& breakpoint_tags,
                                 bool& debug);

// Prepares editor lines [first, end) (0-based, lines without their line ends).
// breakpoint_tags holds the tags of the breakpoint lines; tags of lines that
// cannot hold a breakpoint are removed from it and reported.
PreparedScript PrepareScript(const std::vector<std::string>& lines, int first, int end,
                             bool startup, std::string& breakpoint_tags, const RunFolders& folders);

// Whether the line at index could hold a breakpoint (same rules as PrepareScript).
bool can_hold_breakpoint(const std::vector<std::string>& lines, int index);

}  // namespace vk::fe
