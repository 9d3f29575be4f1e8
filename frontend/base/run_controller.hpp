// Run control without widgets: the named states of the engine's work, which
// commands they allow, and the transitions the script window, talk mode, the
// console, wizards and the workspace ask for. The windows hold no run logic
// of their own: they ask this controller and show what it says.
#pragma once

#include <functional>
#include <string>

#include "frontend/base/callback_messages.hpp"

namespace vk::fe {

enum class RunPhase {
  NotReady,        // no engine yet (starting or restarting)
  Idle,            // the engine waits for a command
  Running,         // a Run reads its run file
  Stepping,        // a step is executing
  BetweenSteps,    // a step sequence waits for the next step
  Held,            // a run is held at a breakpoint
  TalkMode,        // each Enter in the script sends a line
  ConsoleSession,  // a console session owns the engine
  Busy,            // other work (wizards, grid loads, queries)
  ShuttingDown,
};

const char* run_phase_name(RunPhase phase);

class RunController {
 public:
  RunController(RunState& state, CVOSKMessages& messages) : st_(state), messages_(messages) {}

  RunPhase phase() const;

  // Which run commands are available now.
  bool canRun() const;
  bool canStop() const;
  bool canStep() const;  // Step Into, Run to Cursor, Step Over to Cursor
  bool talkModeOn() const { return st_.RunMode == RunMode::TalkMode; }
  bool canToggleTalkMode() const;
  // Typing into a script is warned about while stepping or held.
  bool editingGuarded() const;
  // Engine commands of the main frame (analyses, snapshot) need an idle engine.
  bool engineIdle() const { return st_.EngineState == EngineState::Idle; }
  // The run state the controller governs (windows read it; the transitions
  // below change it).
  RunState& state() const { return st_; }

  // Transitions.
  // A held run continues (Run and the step commands do only this while held).
  bool resumeIfHeld();
  // Starts engine work: busy with "Running...", PendingAction normal, the mode,
  // no stop pending.
  void begin(RunMode mode);

  // The engine's life: before the first engine (not ready, no work, the
  // profile's output kind); a fresh engine on its way (a stop asked of the
  // one it replaces is withdrawn); the program ending.
  void startUp(OutputMode kind);
  void engineRestarting();
  void shutDown();
  // How the output of the runs to come is shown.
  void showOutputAs(OutputMode kind);
  // No work waits for an answer any more (a new window layout, a workspace
  // opened): the route of output returns to the script windows'.
  void clearPendingAction();

  // Work of the other windows. Each names the window that takes what the
  // work owes it, so the answer goes there and not through the frame.
  // An Immediate pane line; answer gets each line of the engine's answer.
  // A blank line is no command: nothing starts, and false is returned.
  bool beginImmediate(const std::string& line, std::function<void(const std::string&)> answer);
  // A data grid loads into the engine: its lines replace the queued input.
  // True when the engine was idle before (the status pane is to say so).
  bool beginGridLoad(const std::string& lines);
  // A data grid generates a variable: line runs the script file script_path
  // (which the engine closes afterwards); ended is called once the engine has
  // done, with true after a syntax error.
  void beginGeneration(const std::string& line, const std::string& script_path,
                       std::function<void(bool syntax_error)> ended);
  // The grid has read the generated variable back: the generation's cycle
  // ends, unless other work has begun since.
  void endGeneration();
  // The active variables are asked for ahead of an analysis (purpose: the
  // analytics query or a wizard edit); the answer is read, never shown.
  void beginVariableQuery(PendingAction purpose, const std::string& lines);
  // A wizard's commands run; their output goes to the wizard's own window.
  // wizard_edit: a step wizard's edit of an existing analysis.
  void beginWizardScript(const std::string& input, bool wizard_edit);
  // A wizard closed without running its commands: the engine is idle, no
  // work pending but an open console session, plain output. restore: first
  // the run mode and output kind of before the analysis come back (its text
  // went into a script or the console).
  void endWizard(bool restore);
  // The console session: opened with a reset of the engine; ended when its
  // window closes.
  void beginConsoleSession();
  void endConsoleSession();
  // The run file's line goes straight to the engine's next input request.
  void sendLine(const std::string& line);
  // Replaces the queued input lines.
  void replaceInput(const std::string& lines);
  // Appends CR LF-terminated lines to the queued input.
  void queueInput(const std::string& lines) { messages_.QueueInput(lines); }
  // Stop: forgets queued input, asks the engine to stop, ends a hold. The
  // run's completion row then says that the user stopped it, and where
  // (line: the 1-based script line, 0 when unknown).
  void stop(int line);
  // The engine's next stop poll gets the stop text; the run state stays as it is.
  void requestStop() { messages_.RequestStop(); }
  void holdAtBreakpoint();
  void endTalkMode();
  void resetCounts() { st_.ErrorCount = st_.WarningCount = st_.LastLineNumber = 0; }

  // The status pane's text while busy.
  static constexpr const char* kRunningText = "Running...";
  std::function<void(const std::string&)> on_status;
  // The open workspace's lines that load its marked data files ahead of a
  // run (empty without a workspace); the workspace windows install it.
  std::function<std::string()> auto_read;
  std::string autoReadLines() const { return auto_read ? auto_read() : std::string(); }

 private:
  RunState& st_;
  CVOSKMessages& messages_;
};

}  // namespace vk::fe
