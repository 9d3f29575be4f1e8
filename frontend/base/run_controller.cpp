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

void RunController::holdAtBreakpoint() { st_.setPendingAction(PendingAction::HeldAtBreakpoint); }

void RunController::startUp(OutputMode kind) {
  st_.setEngineState(EngineState::NotReady);
  st_.setRunMode(RunMode::None);
  st_.setPendingAction(PendingAction::Normal);
  st_.setOutputMode(kind);
  st_.Target = {};
}

void RunController::engineRestarting() {
  // A stop asked of the engine being replaced is not for the fresh one: left
  // waiting, it would end the fresh engine's first run before it began.
  st_.StopBuffer.clear();
  st_.Target = {};
  st_.setRunMode(RunMode::EngineRestart);
  st_.setEngineState(EngineState::NotReady);
}

void RunController::shutDown() {
  if (st_.EngineState != EngineState::ShuttingDown) st_.setEngineState(EngineState::ShuttingDown);
}

void RunController::showOutputAs(OutputMode kind) { st_.setOutputMode(kind); }

void RunController::clearPendingAction() { st_.setPendingAction(PendingAction::Normal); }

bool RunController::beginImmediate(const std::string& line,
                                   std::function<void(const std::string&)> answer) {
  // The engine answers a blank line with nothing at all, not even its
  // prompt: sent, it would leave the work begun for good.
  if (line.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  begin(RunMode::Immediate);
  st_.setPendingAction(PendingAction::Immediate);
  st_.Target.answer = std::move(answer);
  sendLine(line);
  return true;
}

bool RunController::beginGridLoad(const std::string& lines) {
  const bool was_idle = st_.EngineState != EngineState::Busy;
  st_.setRunMode(RunMode::GridLoad);
  if (was_idle) st_.setEngineState(EngineState::Busy);
  st_.setPendingAction(PendingAction::Grid);
  st_.StopBuffer.clear();
  replaceInput(lines);  // whatever was queued before is dropped
  return was_idle;
}

void RunController::beginGeneration(const std::string& line, const std::string& script_path,
                                    std::function<void(bool)> ended) {
  st_.StopBuffer.clear();  // withdraws a stop request still pending
  st_.GenerateOutput.clear();
  st_.GenerateSyntaxError = 0;
  st_.GenerateScriptPath = script_path;
  st_.Target.ended = std::move(ended);
  if (st_.EngineState != EngineState::Busy) {
    st_.setEngineState(EngineState::Busy);
    if (on_status) on_status(kRunningText);
  }
  st_.setRunMode(RunMode::GenerateVariable);
  st_.setPendingAction(PendingAction::Grid);
  sendLine(line);
}

void RunController::endGeneration() {
  if (st_.RunMode != RunMode::GenerateVariable) return;
  st_.Target = {};
  st_.setRunMode(RunMode::None);
  st_.setEngineState(EngineState::Idle);
}

void RunController::beginVariableQuery(PendingAction purpose, const std::string& lines) {
  st_.setOutputMode(OutputMode::Hidden);
  st_.setPendingAction(purpose);
  st_.setRunMode(RunMode::AnalyticsQuery);
  replaceInput(lines);
}

void RunController::beginWizardScript(const std::string& input, bool wizard_edit) {
  st_.setRunMode(RunMode::WizardScript);
  if (st_.EngineState != EngineState::Busy) {
    st_.setEngineState(EngineState::Busy);
    if (on_status) on_status(kRunningText);
  }
  if (wizard_edit && st_.PendingAction != PendingAction::ConsoleOpen)
    st_.setPendingAction(PendingAction::Wizard);
  // A saved analysis run from the workspace comes with no launch before it:
  // its output goes to the analysis window as a launched one's does.
  if (st_.PendingAction == PendingAction::Normal)
    st_.setPendingAction(PendingAction::AnalyticsQuery);
  st_.setOutputMode(OutputMode::Text);
  st_.StopBuffer.clear();
  st_.StoppedByUser = false;
  resetCounts();
  replaceInput(input);
}

void RunController::endWizard(bool restore) {
  if (restore) {
    // The run mode and output kind of before the analysis come back.
    st_.setRunMode(st_.PreviousRunMode);
    st_.setOutputMode(st_.PreviousOutputMode);
  }
  st_.setOutputMode(OutputMode::Text);
  // An open console session stays open (its window ends it); otherwise
  // nothing is pending any more, and the commands that wait for no pending
  // action (Console Session) are available again.
  const bool console = st_.PendingAction == PendingAction::ConsoleOpen;
  st_.setRunMode(console ? RunMode::ConsoleSession : RunMode::None);
  if (!console) st_.setPendingAction(PendingAction::Normal);
  st_.setEngineState(EngineState::Idle);
}

void RunController::beginConsoleSession() {
  st_.setPendingAction(PendingAction::ConsoleOpen);
  st_.setRunMode(RunMode::ConsoleSession);
  sendLine("=?RESET ");
}

void RunController::endConsoleSession() {
  if (st_.PendingAction != PendingAction::Normal) st_.setPendingAction(PendingAction::Normal);
  st_.setRunMode(RunMode::None);
}

}  // namespace vk::fe
