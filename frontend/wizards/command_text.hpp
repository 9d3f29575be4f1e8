// Joining a finished wizard's collected choices into command text: the
// procedure line, the side blocks (restrictions, confidence intervals,
// diagnostics, hypothesis tests, forecast), the 70-column wrap, the two
// containers' forms (plain lines from the step-by-step wizard, "@@" / "@@="
// marked lines from the analytics sheet), the saved defaults, and what is
// handed to the main frame. No widgets.
#pragma once

#include <string>
#include <string_view>

#include "frontend/wizards/command_parts.hpp"
#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

// A line longer than 70 characters gets " & ", CR LF and two blanks in front
// of the first blank at index 70 or more (outside double quotes); the next
// break is looked for from 76 characters after the previous one.
std::string wrap_command_line(std::string_view line);

// The procedure command: word, variable part and, when there are option
// words, "/ " and the words (edit mode: the option page's leftover items in
// front of them); trailing blanks cut, not wrapped. sheet: leftover
// "restrict" items are dropped (the sheet writes the restrictions itself).
std::string procedure_line(const Analysis& a, const CommandParts& p, bool sheet);

// What the main frame is asked to do with the text.
struct Delivery {
  std::string text;     // the command text
  bool insert = false;  // into the active (or a new) script editor
  bool new_editor = false;
  bool add_item = false;     // add to the workspace folder "Analytics"
  std::string item_title;    // title "|?|" subtitle ["|?|" caption]
  bool execute = false;      // run text + CR LF
  std::string output_title;  // title of the output window of the run
  int pending_action = 0;    // 4 when the wizard runs the text
  int output_mode = 0;       // 2 for a write (no output window), else unchanged
};

// The step-by-step wizard's text and delivery; saves the defaults into store
// (when not null) when the final page asked for it.
Delivery BuildWizardCommands(const Analysis& a, const CommandParts& p, OptionStore* store);
// The analytics sheet's text ("@@" / "@@=" marks) and delivery. Never saves
// defaults.
Delivery OnBuildSheetCommands(const Analysis& a, const CommandParts& p);

}  // namespace vk::fe::wiz
