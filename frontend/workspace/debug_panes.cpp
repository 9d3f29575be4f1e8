/*
 * Holds the rules behind the immediate command line and the watch list as plain functions that
 * keep no state. A typed line is first checked against the run state, then shortened and padded
 * and handed to the run controller together with the receiver of its answer. The watch list goes
 * both ways between a tagged string and a list of names; trimming on each path makes blank entries
 * vanish and lets names compare without their outer blanks.
 */
#include "frontend/workspace/debug_panes.hpp"

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/run_controller.hpp"

namespace vk::fe::ws {

namespace {
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Without this return an all-blank string would reach substr with npos as its start, which
  // throws.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

bool ImmediateRefused(const RunState& st) {
  return st.PendingAction == PendingAction::HeldAtBreakpoint || st.EngineState != EngineState::Idle;
}

bool SubmitImmediateLine(RunController& run, const std::string& line,
                         std::function<void(const std::string&)> answer) {
  // A line of 200 characters goes out as its first 127 plus two blanks, 129 in all. The cut comes
  // first so that the blanks are kept.
  return run.beginImmediate(line.substr(0, kImmediateLineMax) + "  ", std::move(answer));
}

std::vector<std::string> ParseWatchVars(const std::string& stored) {
  std::vector<std::string> names;
  static const std::string open = "<WATCHVAR>", close = "</WATCHVAR>";
  // "<WATCHVAR>x</WATCHVAR><WATCHVAR> </WATCHVAR>" gives just "x". Each search resumes at the end
  // tag just found, so text between entries is passed over.
  for (std::size_t a = stored.find(open); a != std::string::npos;) {
    const std::size_t c = stored.find(close, a);
    if (c == std::string::npos) break;
    const std::string name = trimmed(stored.substr(a + open.size(), c - a - open.size()));
    if (!name.empty()) names.push_back(name);
    a = stored.find(open, c);
  }
  return names;
}

std::string FormatWatchVars(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    const std::string name = trimmed(n);
    if (!name.empty()) out += "<WATCHVAR>" + name + "</WATCHVAR>";
  }
  return out;
}

// The row being edited is skipped so that it doesn't clash with itself: with "X" and "y" stored,
// "Y" is taken for row 0 but free for row 1. A row outside the list, such as -1, compares with
// every name.
bool WatchNameTaken(const std::vector<std::string>& names, const std::string& name, int row) {
  const std::string n = trimmed(name);
  if (n.empty()) return false;
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (i != row && EqualsNoCase(trimmed(names[i]), n)) return true;
  return false;
}

}  // namespace vk::fe::ws
