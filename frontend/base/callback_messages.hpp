// The callback channel's handlers: what the front end answers when the engine
// asks for a line, a stop, a breakpoint decision or a variable name, and where
// each output line, status text and named message of the engine goes. No
// widgets here: the windows are reached through HostSink.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/voskextern/engine_messages.h"

namespace vk::fe {

using namespace vk::msg;  // the message numbers, shared with the engine

// Writable size of the engine's buffer for each request.
int engine_buffer_size(int msg);

// Where the engine stands (RunState::EngineState).
enum class EngineState {
  NotReady = 0,      // from start-up to the engine's welcome line
  Idle = 1,          // ready for a command
  Busy = 2,          // executing work handed to it
  ShuttingDown = 3,  // the message pumps stop dispatching, named messages are ignored
};

// What the engine's current work is for (RunState::RunMode).
enum class RunMode {
  None = 0,
  EngineRestart = 1,
  Run = 2,
  Stepping = 3,
  TalkMode = 4,
  ConsoleSession = 5,
  Immediate = 6,
  GridLoad = 7,
  AnalyticsQuery = 8,  // the active variables are asked for
  GenerateVariable = 9,
  AnalyticsAnswered = 10,
  WizardScript = 11,
};

// Where output goes and what the engine waits for (RunState::PendingAction).
enum class PendingAction {
  Normal = 0,            // a script run
  ConsoleOpen = 1,       // a console session is open
  HeldAtBreakpoint = 2,  // variable values were asked for at a breakpoint
  AnalyticsQuery = 3,
  Wizard = 4,  // a wizard script or a wizard edit
  Grid = 5,    // a data grid generates or loads
  Immediate = 6,
};

// How the output of the current work is shown (RunState::OutputMode; the
// profile's RawOutput value keeps the first two as 0 and 1).
enum class OutputMode {
  Formatted = 0,  // the formatted output window
  Text = 1,       // the plain output window
  Hidden = 2,     // not shown: a query whose answer the front end reads
};

// The front end's run state, shared by the handlers and the windows (UI thread
// only). The members keep the names of the states; their types are spelled
// with the namespace where a member of the same name is in scope.
struct RunState {
  vk::fe::EngineState EngineState = vk::fe::EngineState::NotReady;
  vk::fe::RunMode RunMode = vk::fe::RunMode::None, PreviousRunMode = vk::fe::RunMode::None;
  vk::fe::PendingAction PendingAction = vk::fe::PendingAction::Normal,
                        PreviousPendingAction = vk::fe::PendingAction::Normal;
  vk::fe::OutputMode OutputMode = vk::fe::OutputMode::Formatted,
                     PreviousOutputMode = vk::fe::OutputMode::Formatted;
  int StartupMode = 0;
  int DefaultOutputMode = 1;  // the profile's value when RawOutput holds neither 0 nor 1
  std::string PendingInput;   // CR LF-terminated lines waiting for the engine
  std::string LineBuffer;     // the next line handed over as it stands (at most 129 characters)
  std::string StopBuffer;     // the stop text while a stop is pending
  std::string StopText = "STOP RESET";
  bool StoppedByUser = false;  // the current work was stopped by the user
  int StoppedAtLine = 0;       // the script line it was stopped at (1-based, 0 unknown)
  std::string OutputBuffer;
  int OutputLineCount = 0;
  int LastLineNumber = 0, WarningCount = 0, ErrorCount = 0;
  std::string CurrentLineTag, BreakTag;
  std::string WatchRequests, CurrentWatchName;
  int WatchNamesSent = 0;
  std::vector<std::string> WatchReplies;
  std::string StatusText;
  std::string ActiveVariables = "|";
  int EnginePar = 0, EngineSize = 0;
  int HideGraph = 0;
  // A variable generation: the engine's lines gathered while it runs, 1 once
  // its syntax error was shown, and the script file closed at its end.
  std::string GenerateOutput;
  int GenerateSyntaxError = 0;
  std::string GenerateScriptPath;
  // The window that started the current work, for what the work owes it: the
  // lines of an immediate command's answer, the end of a generation (true
  // after a syntax error). Set by the run controller as the work begins.
  struct RunTarget {
    std::function<void(const std::string&)> answer;
    std::function<void(bool)> ended;
  } Target;

  // Status pane 2 is cleared when the engine becomes idle or shuts down.
  std::function<void(vk::fe::EngineState)> on_engine_state;
  // Called whenever the engine has something new to ask for: queued input, a
  // stop, a changed pending action (the engine host wakes a waiting engine).
  std::function<void()> on_input;
  // Called when EngineState, RunMode or PendingAction changes (the windows
  // refresh the state of their commands).
  std::function<void()> on_change;
  void inputChanged() const {
    if (on_input) on_input();
  }

  void setEngineState(vk::fe::EngineState v);
  void setRunMode(vk::fe::RunMode v);
  void setPendingAction(vk::fe::PendingAction v);
  void setOutputMode(vk::fe::OutputMode v);
};

// What the handlers need of the windows. Every call runs on the UI thread.
class HostSink {
 public:
  virtual ~HostSink() = default;
  // Shows text in the output window of the current work (chosen by PendingAction
  // and OutputMode); false when there is no such window.
  virtual bool appendOutput(PendingAction action, OutputMode output_mode, const std::string& text,
                            int line_class, bool format_now) = 0;
  // A row of the Messages list; line_class -1 is a row without icon.
  virtual void addMessageRow(int line_class, const std::string& line_number,
                             const std::string& message) = 0;
  virtual bool messagesContain(const std::string& text) const = 0;
  virtual void showMessagesPane() {}
  virtual void clearMessages() {}
  // A run is held at a breakpoint: ask the engine for the watched values.
  virtual void requestVariableValues() {}
  virtual void showDebugPanes() {}
  virtual void setEngineStatus(const std::string& text) {}
  virtual void restartEngine() = 0;
  virtual void signalEngineReady() {}
  virtual void messageBox(int icon, const std::string& text) {}
  virtual void endApplication() {}
  virtual void openExternal(const std::string& target) {}
  virtual void breakpointReached() {}
  virtual void namesDone() {}
  virtual bool hasRunningView() const { return false; }
  virtual std::string breakpointTags() const { return {}; }
  virtual bool stepReachedEnd() const { return false; }
  virtual void beep() {}
  virtual void trace(const std::string& line) {}
  virtual void fileWritten(const std::string& path, const std::string& title) {}
  virtual void filePlotted(const std::string& path) {}
  // A script run (Run) starts: the graphs the earlier run plotted are closed.
  virtual void runStarting() {}
  virtual void wizardOutputNeeded(OutputMode output_mode) {}
  // The engine has listed the variables in memory: the wizard launcher runs
  // once the current request is answered.
  virtual void showWizard() {}
};

enum MessageIcon : int { kIconInformation = 0, kIconExclamation = 1, kIconStop = 2 };

// Line classes: 0 plain, 1 warning, 2 error, 3 note.
int line_class(const std::string& line);

// Removes the engine's echoes of the front end's own housekeeping commands
// (lines composed with a leading "=", and their continuation lines).
// continued carries, from one piece of output to the next, whether the last
// removed echo went on in a continuation line.
void strip_housekeeping_echoes(std::string& text, bool* continued = nullptr);

// The title a written data file gets in the workspace.
std::string file_write_title(const std::string& value, std::string* path_out = nullptr);

class CVOSKMessages {
 public:
  static constexpr std::size_t kEngineLine = 125;  // longest piece of a queued line

  CVOSKMessages(RunState& state, HostSink& sink) : st_(state), sink_(sink) {}

  // Handles one request. text is the handler's copy of the engine's buffer;
  // the caller writes back at most engine_buffer_size(msg) bytes of it.
  int handle(int msg, std::string& text);

  int GetLine(std::string& buf);
  // A line request that only asks the front end to show the output gathered
  // so far (the engine marks it with A = -1): no queued line is handed over.
  int ShowGatheredOutput();
  int GetStopRequest(std::string& buf);
  int CheckBreakpoint(const std::string& tag);
  int GetWatchName(std::string& buf);
  int PutVariableData(const std::string& data);
  int GetMsg(std::string& buf);
  int PutLine(const std::string& raw);
  int PutStatus(const std::string& buf);
  int PutMsg(const std::string& buf);
  void DispatchMsg(const std::string& name, const std::string& value);
  void PutActive(const std::string& value);

  void FlushOutput(int line_class, bool format_now);
  void FlushCompleteLines(bool list_entries);
  int ClassifyMessage(const std::string& line, bool list_entries);
  int AddMessageToList(const std::string& line, int line_class);
  void WriteCompletionLine();
  void EnsureCompletionLine();
  bool IsCommandEnd(const std::string& line);
  void OnStartBanner(const std::string& line);
  void PanicReset();

  // CVOSKETWApp::RequestStop: the engine's next stop poll gets the stop text.
  void RequestStop();
  // Appends CR LF-terminated lines to the pending input (a missing final CR LF is added).
  void QueueInput(const std::string& lines);

 private:
  // How a piece of work ends in the Messages list.
  enum class Completion { None, Row, RowUnlessListed };
  // The one end of every piece of work: the gathered output shown (or
  // dropped), the completion row as asked, no run mode, nothing pending, the
  // engine idle, and the debug panes shown again after a completion row.
  // A script run's end also returns the route of output to the script
  // windows (nothing pending).
  void WorkEnded(Completion row, bool drop_output, bool clear_pending = false);
  // Classifies the complete lines of OutputBuffer not classified yet, so every
  // line counts exactly once; returns the class of the last one classified.
  int classify_new_lines(bool list_entries);
  void buffer_emptied();

  RunState& st_;
  HostSink& sink_;
  std::size_t classified_upto_ = 0;  // bytes of OutputBuffer already classified
  bool echo_continued_ = false;      // a removed echo goes on in the next output
  int first_line_class_ = 0;
  std::string load_error_;  // the first error of a grid's load into the engine
};

}  // namespace vk::fe
