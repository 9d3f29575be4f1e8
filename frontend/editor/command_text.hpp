// The command a script position belongs to, and what the script view makes of
// it: its first word, the Edit Command template and analysis title, and the
// call-tip layout. Works on the script's lines; no widgets.
#pragma once

#include <string>
#include <vector>

namespace vk::fe {

struct CommandRange {
  int first_line = 0, last_line = 0;  // 0-based, inclusive
};

// The command of a line: from the first line of a run of '&'-continued lines
// to its last line; the equation lines after SYSTEM ("ols " lines) belong to it.
CommandRange CommandAt(const std::vector<std::string>& lines, int line);
std::string CommandText(const std::vector<std::string>& lines, const CommandRange& range);

// First word of a text: leading '?' and '=' dropped, the text before the first
// '|', '(', blank, '/' or line end; empty when there is none of those.
std::string FirstWord(const std::string& text);

// Edit Command: the '|'-joined template of a command text, and the analysis
// title of its first word (empty for a command no analysis edits).
std::string EditCommandTemplate(const std::string& command_text);
std::string EditCommandTitle(const std::string& first_word);
// Whether Edit Command is enabled for the first line of a command (the word
// before the first blank, '/' or line end, upper-cased; no '?' or '=' dropped).
bool EditCommandEnabled(const std::string& first_line);

// A call tip broken at the first blank at or after index 60 of each remaining piece.
std::string WrapCallTip(const std::string& description);

}  // namespace vk::fe
