// A dataset handed to the engine: the load's lines, the generation's script,
// their refusals, and both run on the real engines.
#include "frontend/data/dataset_engine.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "frontend/base/engine_host.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/options/options_pages.hpp"

namespace vk::fe {
namespace {

// Stands for the windows: records what the handlers show.
class Sink : public HostSink {
 public:
  std::string output;
  int resets = 0, cleared = 0;
  bool appendOutput(PendingAction, OutputMode, const std::string& text, int, bool) override {
    output += text;
    return true;
  }
  void addMessageRow(int, const std::string&, const std::string& m) override { output += m + "\n"; }
  bool messagesContain(const std::string&) const override { return false; }
  void clearMessages() override { ++cleared; }
  void restartEngine() override { ++resets; }
  std::vector<std::string> boxes;
  std::vector<bool> ended;  // one entry per generation end: its syntax-error flag
  void messageBox(int, const std::string& text) override { boxes.push_back(text); }
  // What a data window is given to hear of its generation's end.
  std::function<void(bool)> generationEnded() {
    return [this](bool syntax_error) { ended.push_back(syntax_error); };
  }
};

// A run controller over its own run state.
struct Controlled {
  RunState st;
  Sink sink;
  CVOSKMessages messages{st, sink};
  RunController run{st, messages};
};

Dataset two_columns(std::size_t rows) {
  Dataset d(rows, 2);
  d.setName(0, "A");
  d.setName(1, "B");
  for (std::size_t r = 0; r < rows; ++r) {
    d.setValue(r, 0, double(r + 1));
    d.setValue(r, 1, 0.5 * double(r + 1));
  }
  return d;
}

TEST(DatasetEngine, LoadReplacesTheQueueByFiveLines) {
  const Dataset d = two_columns(10);
  std::string lines;
  ASSERT_TRUE(DatasetLoadLines(d, "/d/x.vkd", lines).ok());
  EXPECT_EQ(lines,
            "=?DELETE A B\r\n=SAMPLE 1 10\r\n=READ(/d/x.vkd) / NAMES EOF CLOSE\r\nSET "
            "ECHO\r\n'****EVENT_COMMAND_INPUT_LOAD_DATA****\r\n");

  QTemporaryDir tmp;
  const QString folder = tmp.path() + '/';
  Controlled c;
  RunState& st = c.st;
  Sink& sink = c.sink;
  st.EngineState = EngineState::Idle;
  st.PendingInput = "PRINT X\r\n";
  Dataset data = two_columns(10);
  const DatasetCommand cmd = LoadIntoEngine(data, folder, c.run, sink);
  ASSERT_TRUE(cmd.ok()) << cmd.message.toStdString();
  EXPECT_TRUE(cmd.show_running);
  EXPECT_EQ(st.RunMode, RunMode::GridLoad);
  EXPECT_EQ(st.PendingAction, PendingAction::Grid);
  EXPECT_EQ(st.EngineState, EngineState::Busy);
  EXPECT_EQ(sink.cleared, 1);
  // The engine reads a copy in the temporary folder; the queue held before is gone.
  std::string want;
  DatasetLoadLines(data, folder + "vkloaddat.tmp", want);
  EXPECT_EQ(st.PendingInput, want);
  EXPECT_TRUE(QFile::exists(folder + "vkloaddat.tmp"));
}

TEST(DatasetEngine, RefusalsWriteAndQueueNothing) {
  QTemporaryDir tmp;
  const QString folder = tmp.path() + '/';
  Controlled controlled;
  RunState& st = controlled.st;
  Sink& sink = controlled.sink;
  struct Case {
    QString heading, load_message, generate_message;
  } cases[] = {
      {"",
       "All variables must contain relevant names before the dataset can loaded.  This is so "
       "VOSKET can identify variables for subsequent analysis.",
       "All variables must contain relevant names before new variables can be generated."},
      {"a", "", "All variables must contain unique names before new variables can be generated."},
      // A heading is never put into an engine line unchecked.
      {"C\r\nDELETE", "Column labels may not contain spaces.",
       "Column labels may not contain spaces."},
  };
  for (const auto& c : cases) {
    Dataset d = two_columns(3);
    d.setName(1, c.heading);
    const DatasetCommand cmd = LoadIntoEngine(d, folder, controlled.run, sink);
    EXPECT_EQ(cmd.message, c.load_message) << c.heading.toStdString();
    EXPECT_EQ(CheckGenerateColumns(d), c.generate_message) << c.heading.toStdString();
    if (!c.load_message.isEmpty()) {
      EXPECT_EQ(st.PendingInput, "");
      EXPECT_EQ(st.RunMode, RunMode::None);
      EXPECT_TRUE(QDir(tmp.path()).isEmpty());
    }
    st.PendingInput.clear();
    st.RunMode = RunMode::None;
    for (const QString& f : QDir(tmp.path()).entryList(QDir::Files)) QDir(tmp.path()).remove(f);
  }
  std::string lines;
  EXPECT_FALSE(DatasetLoadLines(two_columns(2), "/d/x\n=STOP.vkd", lines).ok());
  // A text column (the row names R writes into a .csv) is named before any
  // run, not reported afterwards as an error in the equation.
  Dataset cars = two_columns(3);
  cars.setText(1, 1, "Mazda RX4");
  EXPECT_EQ(CheckGenerateColumns(cars),
            "The column \"B\" holds text (row 2: \"Mazda RX4\"), which the engine cannot read "
            "as numbers, so new variables cannot be generated this way. Delete or convert that "
            "column, or generate the variable in the Script Editor instead.");
  cars.setText(1, 1, "");  // a missing value is no text
  EXPECT_EQ(CheckGenerateColumns(cars), "");
}

TEST(DatasetEngine, GenerateDialogChecksNameAndEquation) {
  const Dataset d = two_columns(10);
  GenerateState gen;
  struct Case {
    QString name, equation, message;
  } cases[] = {
      {"", "A+B", "Please enter a valid name for the new variable."},
      {"Z", "  ", "Please enter an equation."},
      {"1Z", "A+B",
       "The first character of a column heading may not contain any of the characters: "
       "0123456789-=+{}[]~#!\"\u00A3$%^&*();:'@<,>.?/\\|`\u00AC\u00A6"},
      {"Z", "A+B\r\nDELETE A", "The equation must be one line: it may not hold a line break."},
      {" Z ", " A + B ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AcceptGenerateDialog(d, gen, c.name, c.equation, 2, 4).message, c.message)
        << c.name.toStdString();
    // Remembered, trimmed, whatever the checks said.
    EXPECT_EQ(gen.name, c.name.trimmed());
    EXPECT_EQ(gen.equation, c.equation.trimmed());
    EXPECT_EQ(gen.first_row, 2);
    EXPECT_EQ(gen.last_row, 4);
  }
  EXPECT_EQ(GenerateScript(d, 2, 4, "/t/vkcaldat.tmp", "/t/vkcalout.tmp", "Z", "A + B"),
            "SET NOSCAN\r\n=?DELETE A B\r\nSAMPLE 1 10\r\nREAD(/t/vkcaldat.tmp) / NAMES "
            "CLOSE\r\nSAMPLE 2 4\r\nSET SKIPMISS\r\nGENR Z=A + B\r\nWRITE(/t/vkcalout.tmp) Z / "
            "NAMES FORMAT=FREE CLOSE\r\n=STOP RESET\r\n");
}

TEST(DatasetEngine, ThePromptOfEarlierWorkDoesNotEndAGeneration) {
  RunState st;
  Sink sink;
  CVOSKMessages messages(st, sink);
  st.setRunMode(RunMode::GenerateVariable);
  st.Target.ended = sink.generationEnded();
  auto line = [&](std::string text) { messages.handle(WM_ENGINE_PUTLINE, text); };
  // The load before ended at its marker; its prompt comes after the
  // generation started.
  line(" TYPE COMMAND");
  EXPECT_EQ(st.RunMode, RunMode::GenerateVariable);
  EXPECT_TRUE(sink.ended.empty());
  line(" ...NOTE..    2 VARIABLES AND       10 OBSERVATIONS STARTING AT OBS       1");
  line(" TYPE COMMAND");
  EXPECT_EQ(st.RunMode, RunMode::None);
  EXPECT_EQ(sink.ended, std::vector<bool>{false});
  // After a syntax error the collected lines are gone, and the prompt still ends it.
  st.setRunMode(RunMode::GenerateVariable);
  st.Target.ended = sink.generationEnded();
  line(" ...ERROR..UNBALANCED PARENTHESES");
  line(" TYPE COMMAND");
  EXPECT_EQ(st.RunMode, RunMode::None);
  EXPECT_EQ(sink.ended, (std::vector<bool>{false, true}));
}

TEST(DatasetEngine, ALoadTheEngineRefusedIsToldWithTheWayToRaisePar) {
  RunState st;
  Sink sink;
  CVOSKMessages messages(st, sink);
  auto line = [&](std::string text) { messages.handle(WM_ENGINE_PUTLINE, text); };
  std::string par = "SET_PAR=   20480";
  messages.handle(WM_ENGINE_PUTMSG, par);
  for (int k = 0; k < 2; ++k) {
    st.setRunMode(RunMode::GridLoad);
    st.setEngineState(EngineState::Busy);
    line(" A B C");
    if (k == 0) line(" ...ERROR..INSUFFICIENT MEMORY TO PROCEED AFTER   436902 OBS");
    line(" |_'****EVENT_COMMAND_INPUT_LOAD_DATA****");
    EXPECT_EQ(st.RunMode, RunMode::None);
    EXPECT_EQ(st.EngineState, EngineState::Idle);
  }
  // Only the failed load says so; the good one after it says nothing.
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0],
            "The data were not loaded into the engine:\r\n\r\n...ERROR..INSUFFICIENT MEMORY TO "
            "PROCEED AFTER   436902 OBS\r\n\r\nThe engine's operating memory is too small for "
            "this data set. Raise \"Maximum operating memory (PAR)\" under View > Options... > "
            "Performance (the engine now has PAR 20480), press Set, and load the data again.");
}

TEST(DatasetEngine, ReadBackFillsANewColumnFromTheFirstRow) {
  QTemporaryDir tmp;
  const QString out = tmp.filePath("vkcalout.tmp");
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(" Z\n 3.5\n -99999\n -999991\n 7\n 8\n");  // one value more than rows are left
  f.close();
  Dataset d = two_columns(4);
  RunState st;
  // Work begun after the generation's end keeps its state: reading back
  // changes no run state.
  st.setRunMode(RunMode::Immediate);
  st.setEngineState(EngineState::Busy);
  GenerateState gen{"Z", "A+B", 2, 4, "old output"};
  const ReadBack back = ReadGeneratedVariable(d, gen, st, 0, out);
  EXPECT_EQ(back.message, "");
  EXPECT_EQ(back.column, 1u);  // right of the focus column
  EXPECT_EQ(d.names(), QStringList({"A", "Z", "B"}));
  EXPECT_TRUE(d.isMissing(0, 1));
  EXPECT_EQ(d.text(1, 1), "3.5");
  EXPECT_TRUE(d.isMissing(2, 1));
  EXPECT_EQ(d.text(3, 1), "-999991");  // begins like the missing code, but is a number
  EXPECT_EQ(st.RunMode, RunMode::Immediate);
  EXPECT_EQ(st.EngineState, EngineState::Busy);
  EXPECT_EQ(gen.name, "");
  EXPECT_EQ(gen.output, "");
  EXPECT_EQ(gen.first_row, 1);
  // No output file: an empty column headed by the name, and the message.
  gen = GenerateState{"W", "A", 1, 4, {}};
  const ReadBack none = ReadGeneratedVariable(d, gen, st, std::nullopt, tmp.filePath("none"));
  EXPECT_EQ(none.column, 3u);  // after the last column
  EXPECT_EQ(d.name(3), "W");
  EXPECT_TRUE(none.message.endsWith(
      "Unable to calculate new variable - A serious error has occurred.  Please contact VOSKET."));
}

// One engine library run through the engine host, as the windowed program
// runs it.
class RealEngine {
 public:
  RealEngine(bool quad) : bridge_(handlers_) {
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
    st.on_input = [this] { bridge_.wake(); };
    st.StartupMode = 0;
    st.setRunMode(RunMode::EngineRestart);
    const std::int32_t handle = bridge_.openSession();
    handle_ = handle;
    auto notify = [this](int code) {
      if (code >= 3) returned_ = true;
    };
    if (quad)
      loader_ = std::make_unique<IntelQuad>(notify, handle);
    else
      loader_ = std::make_unique<IntelDouble>(notify, handle);
  }
  ~RealEngine() {
    if (loader_->running()) {
      bridge_.retire(handle_);
      wait([&] { return bool(returned_); });
    }
    loader_->Stop();
    bridge_.closeSession(handle_);
  }
  bool start() { return loader_->hasEntry() && loader_->Start() == 0; }
  // Runs the event loop until `done` holds (false after a generous time).
  bool wait(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > 240000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      bridge_.flushLines();
    }
    return true;
  }
  bool returned() const { return returned_; }

  RunState st;
  Sink sink;

 private:
  CVOSKMessages handlers_{st, sink};

 public:
  RunController run{st, handlers_};

 private:
  EngineBridge bridge_;
  std::int32_t handle_ = 0;
  std::unique_ptr<VOSKBase> loader_;
  std::atomic<bool> returned_{false};
};

TEST(DatasetEngine, LoadAndGenerateOnTheRealEngines) {
  int argc = 1;
  char arg0[] = "dataset_tests";
  char* argv[] = {arg0};
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  for (const bool quad : {false, true}) {
    SCOPED_TRACE(quad ? "binary128" : "binary64");
    QTemporaryDir tmp;
    const QString folder = tmp.path() + '/';
    RealEngine e(quad);
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(e.wait([&] { return e.st.EngineState == EngineState::Idle; })) << e.sink.output;
    // A fresh profile: the engine has the PAR the Performance page calls its default.
    EXPECT_EQ(e.st.EnginePar, kEngineDefaultPar);

    // Two named columns, one value missing, and enough more columns that the
    // lines naming them all are longer than an engine line.
    Dataset d = two_columns(10);
    d.setText(2, 1, "");
    d.setValue(4, 1, 1e-7);
    for (int c = 3; c <= 40; ++c) {
      d.insertColumn(d.columnCount(), QString("LONGNM%1").arg(c, 2, 10, QChar('0')));
      for (std::size_t r = 0; r < 10; ++r) d.setValue(r, d.columnCount() - 1, c * 100.0 + r);
    }
    ASSERT_TRUE(LoadIntoEngine(d, folder, e.run, e.sink).ok());
    ASSERT_TRUE(e.wait([&] {
      return e.st.RunMode == RunMode::None && e.st.EngineState == EngineState::Idle;
    })) << e.sink.output;
    // The engine holds the data: it writes them back out.
    const QString check = folder + "check.vkd";
    e.st.setRunMode(RunMode::GridLoad);
    e.st.setEngineState(EngineState::Busy);
    e.st.PendingInput = "WRITE(" + check.toStdString() +
                        ") A B LONGNM40 / NAMES CLOSE\r\nSET ECHO\r\n" + kLoadDataMarker + "\r\n";
    e.st.inputChanged();
    ASSERT_TRUE(e.wait([&] {
      return e.st.RunMode == RunMode::None && e.st.EngineState == EngineState::Idle;
    })) << e.sink.output;
    const DatasetLoad held = LoadDataset(check);
    ASSERT_TRUE(held.error.isEmpty()) << held.error.toStdString();
    ASSERT_EQ(held.data.names(), QStringList({"A", "B", "LONGNM40"}));
    ASSERT_EQ(held.data.rowCount(), 10u);
    for (std::size_t r = 0; r < 10; ++r) {
      EXPECT_EQ(held.data.value(r, 0), double(r + 1)) << r;
      EXPECT_EQ(held.data.isMissing(r, 1), r == 2) << r;
      if (r != 2 && r != 4) {
        EXPECT_EQ(held.data.value(r, 1), 0.5 * double(r + 1)) << r;
      }
    }
    EXPECT_NEAR(held.data.value(4, 1), 1e-7, 1e-13);
    EXPECT_EQ(held.data.value(9, 2), 4009);

    // Generate Z = A + B over observations 2 to 4: the engine writes the
    // result, the new column comes back right of the focus column.
    GenerateState gen;
    e.st.OutputBuffer.clear();
    ASSERT_EQ(CheckGenerateColumns(d), "");
    ASSERT_TRUE(AcceptGenerateDialog(d, gen, "Z", "A + 10*B + LONGNM40", 2, 4).ok());
    ASSERT_TRUE(WriteGenerateScript(d, gen, e.run, e.sink, folder, e.sink.generationEnded()).ok());
    EXPECT_EQ(e.st.RunMode, RunMode::GenerateVariable);
    EXPECT_EQ(e.st.LineBuffer, "=?file input " + folder.toStdString() + "vkcalc.tmp   ");
    // The engine's end of the run ends the generation: the host closes the
    // script file and tells the windows, without a syntax error.
    ASSERT_TRUE(e.wait([&] { return !e.sink.ended.empty(); })) << e.st.GenerateOutput;
    EXPECT_EQ(e.sink.ended, std::vector<bool>{false});
    EXPECT_EQ(e.st.RunMode, RunMode::None);
    EXPECT_TRUE(e.sink.boxes.empty());
    EXPECT_NE(e.st.GenerateOutput.find("GENR Z=A + 10*B + LONGNM40"), std::string::npos)
        << e.st.GenerateOutput;
    ASSERT_TRUE(e.wait([&] { return e.st.LineBuffer.empty(); }));
    const ReadBack back = ReadGeneratedVariable(d, gen, e.st, 0, folder + "vkcalout.tmp");
    ASSERT_EQ(back.message, "") << e.st.OutputBuffer;
    EXPECT_EQ(d.names().mid(0, 3), QStringList({"A", "Z", "B"}));
    EXPECT_TRUE(d.isMissing(0, 1));
    EXPECT_EQ(d.value(1, 1), 2 + 10 * 1.0 + 4001);
    EXPECT_TRUE(d.isMissing(2, 1));  // B is missing in row 3
    EXPECT_EQ(d.value(3, 1), 4 + 10 * 2.0 + 4003);
    for (std::size_t r = 4; r < 10; ++r) EXPECT_TRUE(d.isMissing(r, 1)) << r;

    // Work after a generation ends as any other: an immediate command's
    // answer comes back to the pane that sent it, and the engine is idle
    // again; a blank line starts nothing.
    std::string answer;
    const auto pane = [&answer](const std::string& l) { answer += l; };
    EXPECT_FALSE(e.run.beginImmediate("  ", pane));
    EXPECT_EQ(e.st.EngineState, EngineState::Idle);
    ASSERT_TRUE(e.run.beginImmediate("PRINT LONGNM40  ", pane));
    EXPECT_EQ(e.st.EngineState, EngineState::Busy);
    ASSERT_TRUE(e.wait([&] { return e.st.EngineState == EngineState::Idle; })) << answer;
    // The generation's script left the sample at its rows 2 to 4.
    EXPECT_NE(answer.find("4001.000       4002.000       4003.000"), std::string::npos) << answer;
    EXPECT_EQ(e.st.RunMode, RunMode::None);

    // The values come back with every digit of a binary64 (not the seven of
    // the engine's listing).
    e.sink.ended.clear();
    ASSERT_TRUE(AcceptGenerateDialog(d, gen, "THIRD", "A/3", 1, 10).ok());
    ASSERT_TRUE(WriteGenerateScript(d, gen, e.run, e.sink, folder, e.sink.generationEnded()).ok());
    ASSERT_TRUE(e.wait([&] { return !e.sink.ended.empty(); })) << e.st.GenerateOutput;
    ASSERT_EQ(e.sink.ended, std::vector<bool>{false});
    ASSERT_TRUE(e.wait([&] { return e.st.LineBuffer.empty(); }));
    const ReadBack third = ReadGeneratedVariable(d, gen, e.st, 0, folder + "vkcalout.tmp");
    ASSERT_EQ(third.message, "");
    for (std::size_t r = 0; r < 10; ++r)
      EXPECT_DOUBLE_EQ(d.value(r, third.column), double(r + 1) / 3) << r;
    d.deleteColumn(third.column);

    // An equation the engine cannot take: its syntax error is shown once, and
    // the end asks for the dialog again with the same name and equation.
    e.sink.ended.clear();
    ASSERT_TRUE(AcceptGenerateDialog(d, gen, "Y", "A + (B", 1, 10).ok());
    ASSERT_TRUE(WriteGenerateScript(d, gen, e.run, e.sink, folder, e.sink.generationEnded()).ok());
    ASSERT_TRUE(e.wait([&] { return !e.sink.ended.empty(); })) << e.st.GenerateOutput;
    EXPECT_EQ(e.sink.ended, std::vector<bool>{true});
    ASSERT_EQ(e.sink.boxes.size(), 1u);
    EXPECT_EQ(e.sink.boxes[0],
              "Syntax Error in equation.\r\n\r\nPlease check the new variable does not already "
              "exist, all variables have unique names and that no invalid data exists. Please "
              "note that new variables cannot be generated this way if the dataset contains "
              "variables containing character data (use the Script Editor instead).");
    EXPECT_EQ(e.st.GenerateSyntaxError, 0);
    EXPECT_EQ(gen.name, "Y");
    EXPECT_EQ(gen.equation, "A + (B");
    ASSERT_TRUE(e.wait([&] { return e.st.LineBuffer.empty(); }));
  }
}

}  // namespace
}  // namespace vk::fe
