// The callback channel: input lines, stops, output routing and counts, named
// messages, and the bridge that carries requests from an engine thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/engine_host.hpp"
#include "platform/voskextern/voskextern.h"

using namespace vk::fe;

namespace {

struct Row {
  int cls;
  std::string number, message;
};

// Records what the handlers show; stands for the windows.
class RecordingSink : public HostSink {
 public:
  std::string output;
  std::vector<Row> rows;
  int restarts = 0;
  std::string status;
  std::string written_path, written_title;
  bool appendOutput(PendingAction, OutputMode, const std::string& text, int, bool) override {
    output += text;
    return true;
  }
  void addMessageRow(int cls, const std::string& n, const std::string& m) override {
    rows.push_back({cls, n, m});
  }
  bool messagesContain(const std::string& t) const override {
    for (const auto& r : rows)
      if (r.message.find(t) != std::string::npos) return true;
    return false;
  }
  void restartEngine() override { ++restarts; }
  void setEngineStatus(const std::string& s) override { status = s; }
  void fileWritten(const std::string& p, const std::string& t) override {
    written_path = p;
    written_title = t;
  }
};

struct Channel {
  RunState st;
  RecordingSink sink;
  CVOSKMessages ch{st, sink};
  // One 0x496 request as the engine makes it: a blank buffer.
  std::string getline() {
    std::string buf(130, ' ');
    ch.GetLine(buf);
    if (buf == std::string(130, ' ')) return "<nothing>";
    return buf.substr(0, buf.find('\0'));
  }
  void start_run(OutputMode output_mode) {
    st.setEngineState(EngineState::Busy);
    st.setRunMode(RunMode::Run);
    st.setPendingAction(PendingAction::Normal);
    st.setOutputMode(output_mode);
  }
};

TEST(GetLine, QueuedLinesReachTheEngineOneAtATime) {
  struct Case {
    const char* name;
    std::string queued;
    std::vector<std::string> replies;
  };
  const std::string a125(125, 'A'), a126(126, 'A'), a300(300, 'B');
  const Case cases[] = {
      {"two lines", "OLS Y X\r\nSTAT Y\r\n", {"OLS Y X\r\n  ", "STAT Y\r\n  ", "<nothing>"}},
      {"exactly 125", a125 + "\r\n", {a125 + "\r\n  ", "<nothing>"}},
      {"126 without blanks", a126 + "\r\n", {a125 + "&\r\n  ", "A\r\n  ", "<nothing>"}},
      {"300 without blanks",
       a300 + "\r\n",
       {std::string(125, 'B') + "&\r\n  ", std::string(125, 'B') + "&\r\n  ",
        std::string(50, 'B') + "\r\n  "}},
      {"cut at the last blank",
       std::string(120, 'C') + " DD EE\r\n",
       {std::string(120, 'C') + " DD &\r\n  ", "EE\r\n  "}},
      {"no cut inside quotes",
       "PRINT \"" + std::string(118, 'q') + " x\" Z\r\n",
       {"PRINT &\r\n  ", "\"" + std::string(118, 'q') + " x\" Z\r\n  "}},
      {"missing final line end", "STAT Y", {"STAT Y\r\n  ", "<nothing>"}},
  };
  for (const auto& c : cases) {
    Channel t;
    t.st.PendingInput = c.queued;
    for (const auto& expected : c.replies) EXPECT_EQ(t.getline(), expected) << c.name;
  }
}

TEST(GetLine, LineBufferIsHandedOverOnceAndNothingLeavesTheBufferUntouched) {
  Channel t;
  EXPECT_EQ(t.getline(), "<nothing>");
  t.st.LineBuffer = "$END    ";
  EXPECT_EQ(t.getline(), "$END    ");
  EXPECT_EQ(t.getline(), "<nothing>");
}

TEST(StopPoll, AStopRequestedTwiceIsHandedOverOnce) {
  Channel t;
  t.ch.RequestStop();
  t.ch.RequestStop();
  std::string buf(10, ' ');
  EXPECT_EQ(t.ch.GetStopRequest(buf), 1);
  EXPECT_EQ(buf, "STOP RESET");
  std::string again(10, ' ');
  EXPECT_EQ(t.ch.GetStopRequest(again), 0);
  EXPECT_EQ(again, std::string(10, ' '));
}

TEST(Output, EveryLineCountsForTheCompletionLine) {
  for (OutputMode mode : {OutputMode::Formatted, OutputMode::Text}) {
    Channel t;
    t.start_run(mode);
    for (const char* l : {" ...ERROR..FIRST", " plain", " ...ERROR..SECOND",
                          " ...WARNING..W ...ERROR..BOTH", " ...NOTE..N", " last"})
      t.ch.PutLine(l);
    std::string buf(130, ' ');
    t.ch.GetLine(buf);  // the engine asks for input after the command
    t.ch.PutLine(" ...COMPLETED");
    ASSERT_FALSE(t.sink.rows.empty());
    EXPECT_EQ(t.sink.rows.back().message, " Completed - (2) error(s), (1) warning(s)")
        << "mode " << static_cast<int>(mode);
    EXPECT_EQ(t.st.EngineState, EngineState::Idle);
    EXPECT_EQ(t.st.RunMode, RunMode::None);
    int listed = 0;
    for (const auto& r : t.sink.rows) listed += r.cls > 0;
    EXPECT_EQ(listed, 4) << "mode " << static_cast<int>(mode);  // two errors, a warning, a note
    EXPECT_NE(t.sink.output.find(" last"), std::string::npos);
  }
}

TEST(Output, PlainOutputArrivesInPairsAndThePromptIsNeverShown) {
  Channel t;
  t.start_run(OutputMode::Text);
  t.ch.PutLine(" one");
  EXPECT_EQ(t.sink.output, "");
  t.ch.PutLine(" two");
  EXPECT_EQ(t.sink.output, " one\r\n two\r\n");
  t.ch.PutLine(" three");
  std::string buf(130, ' ');
  t.ch.GetLine(buf);
  EXPECT_EQ(t.sink.output, " one\r\n two\r\n three\r\n");
  t.ch.PutLine("TYPE COMMAND");
  EXPECT_EQ(t.sink.output.find("TYPE COMMAND"), std::string::npos);
}

TEST(Output, LineNumberComesFromTheLastTag) {
  Channel t;
  t.start_run(OutputMode::Text);
  t.ch.PutLine(" ...WARNING..NO TAG");
  t.st.CurrentLineTag = "<00012>";
  t.ch.PutLine(" ...WARNING..TAGGED");
  ASSERT_EQ(t.sink.rows.size(), 2u);
  EXPECT_EQ(t.sink.rows[0].number, " ");
  EXPECT_EQ(t.sink.rows[1].number, "12");
}

TEST(Output, ThreeHundredErrorsAbortTheRun) {
  Channel t;
  t.start_run(OutputMode::Text);
  t.st.PendingInput = "OLS Y X\r\n";
  for (int i = 0; i < 305; ++i) t.ch.PutLine(" ...ERROR..E");
  EXPECT_EQ(t.sink.rows.size(), 300u);
  EXPECT_EQ(t.sink.rows.back().message, "...Maximum Error Count Exceeded - Aborting ");
  EXPECT_TRUE(t.st.PendingInput.empty());
  EXPECT_EQ(t.st.StopBuffer, "STOP RESET");
  EXPECT_EQ(t.sink.restarts, 0);
  for (int i = 0; i < 200; ++i) t.ch.PutLine(" ...ERROR..E");
  EXPECT_EQ(t.sink.restarts, 1);  // the 501st error resets the front end
}

TEST(Output, WelcomeLineAfterARestartMakesTheEngineIdle) {
  Channel t;
  t.st.setEngineState(EngineState::NotReady);
  t.st.setRunMode(RunMode::EngineRestart);
  t.ch.PutLine(" banner");
  t.ch.PutLine(" Welcome to VOSKET (Double Precision) 11.5");
  EXPECT_EQ(t.st.EngineState, EngineState::Idle);
  EXPECT_EQ(t.st.RunMode, RunMode::None);
  EXPECT_TRUE(t.sink.messagesContain("Completed"));
  const auto rows = t.sink.rows.size();
  t.st.setRunMode(RunMode::EngineRestart);
  t.ch.PutLine(" Welcome to VOSKET (Double Precision) 11.5");
  EXPECT_EQ(t.sink.rows.size(), rows);  // the completion row is not repeated
  EXPECT_EQ(t.sink.output, "");         // the banner is never shown as output
}

TEST(Output, StartBannerGoesToTheMessagesListAndEndsAtTheWelcomeLine) {
  Channel t;
  t.st.StartupMode = 1;
  for (const char* l : {" ****", "   VOSKETQ - FOR WINDOWS", " Hello/Bonjour/Aloha", " other line"})
    t.ch.PutLine(l);
  EXPECT_EQ(t.st.EngineState, EngineState::NotReady);
  t.ch.PutLine(" Welcome to VOSKET (Quadruple Precision) 11.5");
  EXPECT_EQ(t.st.EngineState, EngineState::Idle);
  EXPECT_EQ(t.st.StartupMode, 0);
  ASSERT_EQ(t.sink.rows.size(), 3u);
  EXPECT_EQ(t.sink.rows[0].message, "   VOSKETQ - FOR WINDOWS");
  EXPECT_EQ(t.sink.output, "");
}

TEST(Output, StatusTextLosesItsTerminator) {
  Channel t;
  std::string buf = "READING DATA.";
  buf.resize(130, ' ');
  t.ch.PutStatus(buf);
  EXPECT_EQ(t.sink.status, "READING DATA");
}

TEST(NamedMessages, ResetRestartsAndFileWriteAddsATitle) {
  Channel t;
  std::string reset = "RESET";
  reset.resize(130, ' ');
  t.ch.PutMsg(reset);
  EXPECT_EQ(t.sink.restarts, 1);
  t.ch.PutMsg("FILE_WRITE=FILEWRITE: C:\\DATA\\MY RESULTS.TXT");
  EXPECT_EQ(t.sink.written_path, "C:\\DATA\\MY RESULTS.TXT");
  EXPECT_EQ(t.sink.written_title, "My Results.txt");
  t.st.setEngineState(EngineState::ShuttingDown);
  t.ch.PutMsg(reset);
  EXPECT_EQ(t.sink.restarts, 1);  // ignored while shutting down
}

TEST(NamedMessages, ActiveVariablesAreListedOnce) {
  Channel t;
  t.ch.DispatchMsg("SM_PUTACTIVE", "...CLEAR");
  t.ch.DispatchMsg("SM_PUTACTIVE", "GDP");
  t.ch.DispatchMsg("SM_PUTACTIVE", "GDP");
  t.ch.DispatchMsg("SM_PUTACTIVE", "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(t.st.ActiveVariables, "|GDP|ABCDEFGHIJKLMNO|");
  t.ch.DispatchMsg("SM_PUTACTIVE", "...END");
  EXPECT_EQ(t.st.RunMode, RunMode::AnalyticsAnswered);
}

TEST(Queries, WindowStateAnswer) {
  Channel t;
  std::string q = "GET_WINSTATE=";
  q.resize(130, ' ');
  t.ch.GetMsg(q);
  EXPECT_EQ(q.substr(0, 9), "Multiple ");
  EXPECT_EQ(q.size(), 130u);
  t.st.setPendingAction(PendingAction::ConsoleOpen);
  q = "GET_WINSTATE=";
  q.resize(130, ' ');
  t.ch.GetMsg(q);
  EXPECT_EQ(q.substr(0, 7), "Single ");
}

// The bridge: an engine thread's request waits for the UI thread's answer.
TEST(Bridge, EngineThreadGetsItsLineFromTheUiThreadAndRetiringEndsIt) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0};
  QCoreApplication app(argc, argv);
  Channel t;
  EngineBridge bridge(t.ch);
  const std::int32_t handle = bridge.openSession();
  t.st.PendingInput = "OLS Y X\r\n";
  std::atomic<bool> done{false};
  std::string first, after_retire;
  std::thread engine([&] {
    char buf[130];
    std::int32_t a = 0, b = 0;
    // Poll until a line arrives, as the engine does.
    for (;;) {
      std::memset(buf, ' ', sizeof buf);
      SendMsg(handle, WM_ENGINE_GETLINE, &a, &b, buf);
      if (buf[0] != ' ') break;
    }
    first.assign(buf, strnlen(buf, 130));
    char line[130] = " output line";
    a = 13;
    SendMsg(handle, WM_ENGINE_PUTLINE, &a, &b, line);
    // Wait until the host retires this engine; then input ends the run.
    for (;;) {
      std::memset(buf, ' ', sizeof buf);
      SendMsg(handle, WM_ENGINE_GETLINE, &a, &b, buf);
      if (buf[0] != ' ') break;
    }
    after_retire.assign(buf, strnlen(buf, 130));
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  bool retired = false;
  while (!done && timer.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!retired && !first.empty() && bridge.requestCount(handle) >= 2) {
      bridge.retire(handle);
      retired = true;
    }
  }
  engine.join();
  bridge.closeSession(handle);
  EXPECT_EQ(first, "OLS Y X\r\n  ");
  EXPECT_EQ(after_retire, "STOP STOP\r\n");
  EXPECT_GE(bridge.requestCount(handle), 0);
}

// A flush's line request (A = -1) only shows output: the queued line stays
// queued and reaches the engine's next real request.
TEST(Bridge, ShowOnlyRequestLeavesQueuedLineForTheNextRequest) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0};
  QCoreApplication app(argc, argv);
  Channel t;
  EngineBridge bridge(t.ch);
  const std::int32_t handle = bridge.openSession();
  t.st.PendingInput = "PRINT X\r\n";
  std::atomic<bool> done{false};
  std::string flushed, next;
  std::thread engine([&] {
    char buf[130];
    std::int32_t a = -1, b = 0;
    std::memset(buf, ' ', sizeof buf);
    SendMsg(handle, WM_ENGINE_GETLINE, &a, &b, buf);
    flushed.assign(buf, 130);
    a = 0;
    for (;;) {
      std::memset(buf, ' ', sizeof buf);
      SendMsg(handle, WM_ENGINE_GETLINE, &a, &b, buf);
      if (buf[0] != ' ') break;
    }
    next.assign(buf, strnlen(buf, 130));
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  engine.join();
  bridge.closeSession(handle);
  EXPECT_EQ(flushed, std::string(130, ' '));
  EXPECT_EQ(next, "PRINT X\r\n  ");
}

}  // namespace

namespace {

// A sink whose output costs some work per batch, as a text window's does.
class SlowSink : public RecordingSink {
 public:
  long lines = 0;
  bool appendOutput(PendingAction a, OutputMode m, const std::string& text, int c,
                    bool f) override {
    volatile unsigned spin = 0;
    for (int i = 0; i < 20000; ++i) spin = spin + 1;
    for (char ch : text) lines += ch == '\n';
    return RecordingSink::appendOutput(a, m, text, c, f);
  }
};

}  // namespace

// A chatty engine does not hold up the UI thread: an event posted while
// thousands of output lines are queued runs after a slice of them, not after
// all, and every line still arrives, in order.
TEST(Bridge, ChattyEngineLeavesTheUiThreadTimeForItsEvents) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0};
  QCoreApplication app(argc, argv);
  RunState st;
  SlowSink sink;
  CVOSKMessages ch{st, sink};
  st.setEngineState(EngineState::Busy);
  st.setRunMode(RunMode::Run);
  st.setPendingAction(PendingAction::Normal);
  st.setOutputMode(OutputMode::Text);
  EngineBridge bridge(ch);
  const std::int32_t handle = bridge.openSession();
  constexpr int kLines = 30000;
  std::atomic<bool> done{false};
  std::thread engine([&] {
    for (int i = 1; i <= kLines; ++i) {
      char line[130] = {};
      std::snprintf(line, sizeof line, " line %d", i);
      std::int32_t a = static_cast<std::int32_t>(std::strlen(line)), b = 0;
      SendMsg(handle, WM_ENGINE_PUTLINE, &a, &b, line);
    }
    done = true;
  });
  // The engine queues lines until the host's limit holds it (the UI thread
  // has not run yet).
  QElapsedTimer timer;
  timer.start();
  while (bridge.requestCount(handle) < 20000 && timer.elapsed() < 120000) std::this_thread::yield();
  ASSERT_GE(bridge.requestCount(handle), 20000);
  long lines_when_answered = -1;
  QMetaObject::invokeMethod(
      &bridge, [&] { lines_when_answered = sink.lines; }, Qt::QueuedConnection);
  while ((!done || sink.lines < kLines) && timer.elapsed() < 240000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done) bridge.flushLines();
  }
  engine.join();
  ch.FlushCompleteLines(true);
  bridge.closeSession(handle);
  EXPECT_GE(lines_when_answered, 0);
  EXPECT_LT(lines_when_answered, 5000);
  EXPECT_EQ(sink.lines, kLines);
  EXPECT_GT(EngineBridge::drainPauses(), 0);
  // In order: the last line is the last one sent.
  EXPECT_TRUE(sink.output.ends_with("\r\n line 29999\r\n line 30000\r\n"));
}

// A wizard's commands run to their end marker, whichever window they came
// from (the analytics sheet, a step wizard's edit): the marker's echo is never
// shown, the last command's output and warnings are, and the run ends once.
TEST(WizardRun, TheEndMarkerEndsTheRunOnceAndIsNeverShown) {
  const std::string marker = "****EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE****";
  for (const PendingAction pending : {PendingAction::AnalyticsQuery, PendingAction::Wizard}) {
    SCOPED_TRACE(static_cast<int>(pending));
    Channel t;
    t.st.setEngineState(EngineState::Busy);
    t.st.setRunMode(RunMode::WizardScript);
    t.st.setPendingAction(pending);
    t.st.setOutputMode(OutputMode::Text);
    t.st.PendingInput = "GENR X=LOG(0)\r\n" + marker + "\r\n";
    EXPECT_EQ(t.getline(), "GENR X=LOG(0)\r\n  ");
    t.ch.PutLine(" |_GENR X=LOG(0)");
    EXPECT_EQ(t.getline(), marker + "\r\n  ");
    // The engine has the marker but has not run it yet: still busy.
    EXPECT_EQ(t.st.EngineState, EngineState::Busy);
    t.ch.PutLine(" ...WARNING..ILLEGAL LOG FOR OBS 1");
    t.ch.PutLine(" |_" + marker);
    EXPECT_EQ(t.st.EngineState, EngineState::Idle);
    EXPECT_EQ(t.st.RunMode, RunMode::None);
    t.ch.PutLine(" ");
    t.ch.PutLine(" ...COMPLETED");
    EXPECT_EQ(t.getline(), "<nothing>");
    EXPECT_EQ(t.sink.output.find("EVENT_COMMAND"), std::string::npos) << t.sink.output;
    EXPECT_NE(t.sink.output.find("ILLEGAL LOG FOR OBS 1"), std::string::npos) << t.sink.output;
    int completions = 0;
    for (const Row& r : t.sink.rows)
      if (r.message.find("Completed") != std::string::npos) {
        ++completions;
        EXPECT_EQ(r.message, " Completed - (0) error(s), (1) warning(s)");
      }
    EXPECT_EQ(completions, 1);
  }
}

// A step wizard's run whose engine never echoes the marker still ends: the
// engine's next request for a line after the whole queue was handed over.
TEST(WizardRun, AnEditWithoutTheMarkersEchoEndsAtTheNextRequest) {
  Channel t;
  t.st.setEngineState(EngineState::Busy);
  t.st.setRunMode(RunMode::WizardScript);
  t.st.setPendingAction(PendingAction::Wizard);
  t.st.PendingInput = "SET NOECHO\r\n";
  EXPECT_EQ(t.getline(), "SET NOECHO\r\n  ");
  EXPECT_EQ(t.st.EngineState, EngineState::Busy);
  EXPECT_EQ(t.getline(), "<nothing>");
  EXPECT_EQ(t.st.EngineState, EngineState::Idle);
  EXPECT_EQ(t.st.RunMode, RunMode::None);
}

// An immediate command ends at the engine's prompt, or, where the engine does
// not prompt, at its next request for a line; its answer reaches the pane that
// sent it either way.
TEST(ImmediateRun, EndsAtThePromptOrTheNextRequest) {
  for (const bool prompt : {true, false}) {
    SCOPED_TRACE(prompt ? "prompt" : "no prompt");
    Channel t;
    std::string answer;
    t.st.setEngineState(EngineState::Busy);
    t.st.setRunMode(RunMode::Immediate);
    t.st.setPendingAction(PendingAction::Immediate);
    t.st.Target.answer = [&answer](const std::string& l) { answer += l; };
    t.st.LineBuffer = "PRINT X  ";
    EXPECT_EQ(t.getline(), "PRINT X  ");
    EXPECT_EQ(t.st.EngineState, EngineState::Busy);
    t.ch.PutLine("   4.0");
    if (prompt) t.ch.PutLine(" TYPE COMMAND");
    EXPECT_EQ(t.getline(), "<nothing>");
    EXPECT_EQ(t.st.EngineState, EngineState::Idle);
    EXPECT_EQ(t.st.RunMode, RunMode::None);
    EXPECT_EQ(answer, "   4.0\r\n");
    EXPECT_FALSE(t.st.Target.answer);
  }
}
