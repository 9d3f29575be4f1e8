#include "frontend/base/run_controller.hpp"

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
  return "";
}

RunPhase RunController::phase() const {
  if (st_.EngineState == EngineState::ShuttingDown) return RunPhase::ShuttingDown;
  if (st_.EngineState == EngineState::NotReady) return RunPhase::NotReady;
  if (st_.PendingAction == PendingAction::ConsoleOpen) return RunPhase::ConsoleSession;
  if (st_.PendingAction == PendingAction::HeldAtBreakpoint) return RunPhase::Held;
  switch (st_.RunMode) {
    case RunMode::TalkMode:
      return RunPhase::TalkMode;
    case RunMode::Stepping:
      return st_.EngineState == EngineState::Busy ? RunPhase::Stepping : RunPhase::BetweenSteps;
    case RunMode::Run:
      return st_.EngineState == EngineState::Busy ? RunPhase::Running : RunPhase::Idle;
    default:
      return st_.EngineState == EngineState::Busy ? RunPhase::Busy : RunPhase::Idle;
  }
}

bool RunController::canRun() const {
  return st_.EngineState == EngineState::Idle ||
         st_.PendingAction == PendingAction::HeldAtBreakpoint;
}

bool RunController::canStop() const {
  if (st_.RunMode == RunMode::Stepping) return true;
  if (st_.PendingAction == PendingAction::Normal)
    return st_.EngineState == EngineState::Busy && st_.RunMode != RunMode::TalkMode;
  return st_.PendingAction == PendingAction::HeldAtBreakpoint && st_.RunMode != RunMode::TalkMode;
}

bool RunController::canStep() const {
  return st_.EngineState == EngineState::Idle || st_.RunMode == RunMode::Stepping ||
         st_.PendingAction == PendingAction::HeldAtBreakpoint;
}

bool RunController::canToggleTalkMode() const {
  return st_.RunMode == RunMode::TalkMode ||
         (st_.PendingAction != PendingAction::ConsoleOpen && st_.EngineState == EngineState::Idle);
}

bool RunController::editingGuarded() const {
  return st_.RunMode == RunMode::Stepping || st_.PendingAction == PendingAction::HeldAtBreakpoint;
}

bool RunController::resumeIfHeld() {
  if (st_.PendingAction != PendingAction::HeldAtBreakpoint) return false;
  st_.setPendingAction(PendingAction::Normal);
  st_.setRunMode(RunMode::Run);
  return true;
}

void RunController::begin(RunMode mode) {
  if (st_.EngineState != EngineState::Busy) {
    st_.setEngineState(EngineState::Busy);
    if (on_status) on_status(kRunningText);
  }
  st_.setPendingAction(PendingAction::Normal);
  st_.setRunMode(mode);
  st_.StopBuffer.clear();
  st_.StoppedByUser = false;
  st_.CurrentLineTag.clear();  // line tags of an earlier run name no line of this one
}

void RunController::sendLine(const std::string& line) {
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
  if (st_.EngineState == EngineState::Busy || st_.RunMode == RunMode::Stepping) {
    st_.StoppedByUser = true;
    st_.StoppedAtLine = line;
  }
  const bool between_steps = phase() == RunPhase::BetweenSteps;
  messages_.RequestStop();
  if (st_.PendingAction == PendingAction::HeldAtBreakpoint)
    st_.setPendingAction(PendingAction::Normal);
  if (between_steps) {
    // The engine waits for the next step and will report nothing: the
    // sequence ends here.
    messages_.WriteCompletionLine();
    st_.setRunMode(RunMode::None);
  }
}

void RunController::endTalkMode() {
  st_.setEngineState(EngineState::Idle);
  st_.setRunMode(RunMode::None);
  st_.setPendingAction(PendingAction::Normal);
  st_.StoppedByUser = false;
}

}  // namespace vk::fe
