#include "engine/session/command_lines.hpp"

#include <stdexcept>

namespace vk {

namespace {

// Wiring, not run state: the command loop installs the same routines before
// every run.
command_line_routines installed_lines;

template <class F>
F routine(F f) {
  if (f == nullptr) throw std::logic_error("the command loop has not installed its routines");
  return f;
}

}  // namespace

void install_command_lines(const command_line_routines& routines) { installed_lines = routines; }

void INPUT() { routine(installed_lines.input)(); }

namespace {
bool own_line = false;
}  // namespace

void INPUT_own_line() {
  struct reset {
    bool saved = own_line;
    ~reset() { own_line = saved; }
  } r;
  own_line = true;
  INPUT();
}

bool own_line_reading() { return own_line; }
void give_back_line() { routine(installed_lines.give_back_line)(); }
void SCANIT() { routine(installed_lines.scan)(); }
// Without a command loop (a command run on its own) there is no title, no
// substitution and no procedure level.
std::string current_title() {
  return installed_lines.current_title != nullptr ? installed_lines.current_title() : std::string();
}
void EXECUTE_block() { routine(installed_lines.execute)(); }
const substituted_line* current_substitution() {
  return installed_lines.current_substitution != nullptr ? installed_lines.current_substitution()
                                                         : nullptr;
}
int procedure_level() {
  return installed_lines.procedure_level != nullptr ? installed_lines.procedure_level() : 0;
}
void forget_loops() {
  if (installed_lines.forget_loops != nullptr) installed_lines.forget_loops();
}

}  // namespace vk
