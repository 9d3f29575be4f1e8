/*
 * Works out what the program is doing, and which run commands are allowed, from three stored
 * values: engine state, pending action and run mode. The phase is not stored; phase() derives it
 * on each call, while the can... tests read the three values directly. begin() marks the engine
 * busy and clears what the last run left behind, and stop() passes a request to the engine without
 * touching the engine state.
 */
#include "frontend/app/run_controller.hpp"

namespace vk::fe {

const char* run_phase_name(RunPhase phase) {
  switch (phase) {
    case RunPhase::NotReady:
      return "not ready";
    case RunPhase::Idle:
      return "idle";
    case RunPhase::Running:
      return "running";
    case RunPhase::Stepping:
      return "stepping";
    case RunPhase::BetweenSteps:
      return "between steps";
    case RunPhase::Held:
      return "held at a breakpoint";
    case RunPhase::TalkMode:
      return "talk mode";
    case RunPhase::ConsoleSession:
      return "console session";
    case RunPhase::Busy:
      return "busy";
    case RunPhase::ShuttingDown:
      return "shutting down";
  }
  // Reached only for a value outside the enumerators; the result is still a valid string.
  return "";
}

// The order of the tests is the priority. A stepping run held at a breakpoint reads as Held, and
// an engine that is not ready reads as NotReady even with a console open.
RunPhase RunController::phase() const {
  if (st_.EngineState == engine_state::ShuttingDown) return RunPhase::ShuttingDown;
  if (st_.EngineState == engine_state::NotReady) return RunPhase::NotReady;
  if (st_.PendingAction == pending_action::ConsoleOpen) return RunPhase::ConsoleSession;
  if (st_.PendingAction == pending_action::HeldAtBreakpoint) return RunPhase::Held;
  switch (st_.RunMode) {
    case run_mode::TalkMode:
      return RunPhase::TalkMode;
    case run_mode::Stepping:
      return st_.EngineState == engine_state::Busy ? RunPhase::Stepping : RunPhase::BetweenSteps;
    case run_mode::Run:
      return st_.EngineState == engine_state::Busy ? RunPhase::Running : RunPhase::Idle;
    default:
      return st_.EngineState == engine_state::Busy ? RunPhase::Busy : RunPhase::Idle;
  }
}

bool RunController::canRun() const {
  return st_.EngineState == engine_state::Idle ||
         st_.PendingAction == pending_action::HeldAtBreakpoint;
}

// Stepping can be stopped even while the engine idles between steps. An open console otherwise
// rules a stop out, as does talk mode.
bool RunController::canStop() const {
  if (st_.RunMode == run_mode::Stepping) return true;
  if (st_.PendingAction == pending_action::Normal)
    return st_.EngineState == engine_state::Busy && st_.RunMode != run_mode::TalkMode;
  return st_.PendingAction == pending_action::HeldAtBreakpoint && st_.RunMode != run_mode::TalkMode;
}

// Unlike canRun, this also holds while a step is still busy.
bool RunController::canStep() const {
  return st_.EngineState == engine_state::Idle || st_.RunMode == run_mode::Stepping ||
         st_.PendingAction == pending_action::HeldAtBreakpoint;
}

// Leaving talk mode is possible in any engine state; entering it needs an idle engine and no open
// console.
bool RunController::canToggleTalkMode() const {
  return st_.RunMode == run_mode::TalkMode || (st_.PendingAction != pending_action::ConsoleOpen &&
                                               st_.EngineState == engine_state::Idle);
}

bool RunController::editingGuarded() const {
  return st_.RunMode == run_mode::Stepping || st_.PendingAction == pending_action::HeldAtBreakpoint;
}

// A held stepping sequence goes on as a plain run, since the mode becomes Run. If nothing is held,
// no state changes.
bool RunController::resumeIfHeld() {
  if (st_.PendingAction != pending_action::HeldAtBreakpoint) return false;
  st_.setPendingAction(pending_action::Normal);
  st_.setRunMode(run_mode::Run);
  return true;
}

void RunController::begin(int mode) {
  // The status text is sent only on the change to busy, so a begin during work does not repeat it.
  if (st_.EngineState != engine_state::Busy) {
    st_.setEngineState(engine_state::Busy);
    if (on_status) on_status(kRunningText);
  }
  st_.setPendingAction(pending_action::Normal);
  st_.setRunMode(mode);
  st_.StopBuffer.clear();
  st_.StoppedByUser = false;
  st_.CurrentLineTag.clear();  // line tags of an earlier run name no line of this one
}

void RunController::sendLine(const std::string& line) {
  // At most 129 characters are kept: a line of 200 loses its last 71, a shorter one passes whole.
  st_.LineBuffer = line.substr(0, 129);
  st_.inputChanged();
}

void RunController::replaceInput(const std::string& lines) {
  st_.PendingInput = lines;
  st_.inputChanged();
}

void RunController::stop(int line) {
  st_.PendingInput.clear();
  // Only work that is under way can be stopped; a stop of an idle engine
  // still reaches it (it may be about to take a line) but is not reported.
  if (st_.EngineState == engine_state::Busy || st_.RunMode == run_mode::Stepping) {
    st_.StoppedByUser = true;
    st_.StoppedAtLine = line;
  }
  // This must be read before the hold is lifted below. A stepping sequence held with the engine
  // not busy is Held here, but would read as BetweenSteps afterwards and be ended by mistake.
  const bool between_steps = phase() == RunPhase::BetweenSteps;
  messages_.RequestStop();
  if (st_.PendingAction == pending_action::HeldAtBreakpoint)
    st_.setPendingAction(pending_action::Normal);
  if (between_steps) {
    // The engine waits for the next step and will report nothing: the
    // sequence ends here.
    messages_.WriteCompletionLine();
    st_.setRunMode(run_mode::None);
  }
}

void RunController::endTalkMode() {
  st_.setEngineState(engine_state::Idle);
  st_.setRunMode(run_mode::None);
  st_.setPendingAction(pending_action::Normal);
  st_.StoppedByUser = false;
}

}  // namespace vk::fe
