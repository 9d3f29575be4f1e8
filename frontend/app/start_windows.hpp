// Which windows the program opens at start-up: the last workspace when it is
// to be loaded automatically, the welcome dialog, then a console session or a
// script with its output window. No widgets: start-up carries the plan out.
#pragma once

#include <QString>

namespace vk::fe {

// The automatic load of the last workspace (profile Options\Environment
// Autoload and AutoloadPath).
struct AutoloadPlan {
  bool show_panes = false;       // the debug and viewer panes are shown first
  bool missing_message = false;  // "Autoload of last Workspace failed ..."
  QString open;                  // the workspace to open (empty: none)
  bool stop = false;             // start-up opens no further windows
};
// path_exists: whether the AutoloadPath file exists.
AutoloadPlan PlanAutoload(int autoload, const QString& autoload_path, bool path_exists);

inline const char* const kAutoloadFailed =
    "Autoload of last Workspace failed as VOSKET was unable to find the last Workspace file.  "
    "Please reload this Workspace manually.";

enum class StartOutcome { None, Document, Workspace };

enum class FirstWindows { Nothing, Welcome, Console, ScriptAndOutput };

// After the autoload: the welcome dialog when nothing was opened, and then
// (welcome_taken: the user took one of the welcome dialog's starts) the
// console or a script with its output.
FirstWindows PlanFirstWindows(StartOutcome outcome, bool welcome_shown, bool welcome_taken,
                              bool install_run, int window_mode);

// The first start runs the introduction demonstration (when it is installed),
// never after "$install" or while a demonstration runs.
bool RunsFirstDemo(int run_demo, int startup_mode, bool install_run, bool demo_installed);

}  // namespace vk::fe
