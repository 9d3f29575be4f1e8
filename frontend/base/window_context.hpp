// What every window of the program is given when it is made: the run
// controller, the action and document registries, the panes of the host and
// the program's settings and folders. A window of any area takes it as a
// constructor argument and reaches the rest of the program only through it;
// no area includes the main frame or the application.
#pragma once

#include <QPointer>

namespace vk::fe {

class ActionRegistry;
class AutoCompleteDocument;
class CScintillaView;
class DocumentRegistry;
class HostSink;
class OutputStyleSheet;
class Profile;
class RunController;
struct Folders;
struct OptionValues;

struct WindowContext {
  // Run control: the run state, its transitions and the engine's input.
  RunController& run;
  // The program's commands and keys.
  ActionRegistry& actions;
  // The open documents by kind, and how a new one of a kind is opened.
  DocumentRegistry& documents;
  // The Messages, Watch and status panes of the main window.
  HostSink& host;
  Profile& profile;
  const Folders& folders;
  const OptionValues& options;
  // Commands, options and their descriptions for completion lists and call tips.
  const AutoCompleteDocument& autocomplete;
  // The style sheet of the formatted output windows.
  const OutputStyleSheet& style_sheet;
  // The script view of the current run (the application's): its output
  // windows take the engine's output, its breakpoints hold the run. Null when
  // no script runs.
  QPointer<CScintillaView>& RunningView;
};

}  // namespace vk::fe
