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
  void holdAtBreakpoint() { st_.setPendingAction(PendingAction::HeldAtBreakpoint); }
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
