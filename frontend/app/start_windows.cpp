/*
 * Decides, from plain values and without touching a window, what start-up opens: first the
 * autoload plan, then the first windows. Each answer is returned for the caller to carry out.
 */
#include "frontend/app/start_windows.hpp"

#include <QFileInfo>

namespace vk::fe {

AutoloadPlan PlanAutoload(int autoload, const QString& path, bool path_exists) {
  AutoloadPlan p;
  // The demonstration's workspace is never loaded automatically.
  if (QFileInfo(path).fileName().compare("demo.vkw", Qt::CaseInsensitive) == 0) return p;
  if (autoload == 0) return p;
  // A value other than 0 and 1 ends start-up with no message and nothing to open.
  if (autoload != 1) {
    p.stop = true;
    return p;
  }
  p.show_panes = true;
  if (path.isEmpty()) {
    p.missing_message = true;
    return p;
  }
  // A path that is set but whose file is gone gives neither message nor stop, so start-up goes on
  // with only the panes asked for.
  if (path_exists) {
    p.open = path;
    p.stop = true;
  }
  return p;
}

FirstWindows PlanFirstWindows(StartOutcome outcome, bool welcome_shown, bool welcome_taken,
                              bool install_run, int window_mode) {
  if (outcome == StartOutcome::Workspace) return FirstWindows::Nothing;
  if (outcome == StartOutcome::None && !welcome_shown) return FirstWindows::Welcome;
  if (welcome_taken) return FirstWindows::Nothing;
  if (outcome == StartOutcome::Document) return FirstWindows::Nothing;
  if (!install_run && window_mode != 0) return FirstWindows::Console;
  return FirstWindows::ScriptAndOutput;
}

bool RunsFirstDemo(int run_demo, int startup_mode, bool install_run, bool demo_installed) {
  return run_demo == 0 && startup_mode != 4 && startup_mode != 5 && !install_run && demo_installed;
}

}  // namespace vk::fe
