// Run control without widgets: the named phases and the commands they allow,
// the reading of variable answers, and the line reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "frontend/base/line_reader.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/watch_values.hpp"
#include "frontend/editor/autocomplete.hpp"
#include "frontend/editor/command_text.hpp"

using namespace vk::fe;

namespace {

// Drives run control, variable answers, line reading, command text and autocomplete data without
// opening a window. The run tests put a message channel over a run state and a recording sink, and
// a controller over the same state and channel. They then set state fields by hand or call the
// controller, and read the outcome from the state or from the sink's rows. The other tests call
// functions directly or pass files through a temporary directory. Within a test the steps often
// build on each other, so their order matters.
class NullSink : public HostSink {
 public:
  std::vector<std::string> rows;
  // Output text is dropped and reported as handled, so only message rows can be compared.
  bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
    return true;
  }
  void addMessageRow(int, const std::string& n, const std::string& m) override {
    rows.push_back(n + "|" + m);
  }
  bool messagesContain(const std::string&) const override { return false; }
  void restartEngine() override {}
};

}  // namespace

TEST(RunController, PhasesAndTheCommandsTheyAllow) {
  struct Case {
    const char* name;
    EngineState engine;
    RunMode run_mode;
    PendingAction pending;
    RunPhase phase;
    // The expected answers of canRun, canStop, canStep and canToggleTalkMode, in that order.
    bool run, stop, step, talk;
  };
  using E = EngineState;
  using M = RunMode;
  using P = PendingAction;
  // No single field decides the phase. Busy with Run is Running, but Held once the pending action
  // is HeldAtBreakpoint. Stepping mode is Stepping while the engine is busy and BetweenSteps while
  // it is idle, which is why a stop is still allowed there although the engine does nothing. A
  // busy wizard script falls under the general Busy phase, which allows none of the four commands.
  const Case cases[] = {
      {"not ready", E::NotReady, M::EngineRestart, P::Normal, RunPhase::NotReady, false, false,
       false, false},
      {"idle", E::Idle, M::None, P::Normal, RunPhase::Idle, true, false, true, true},
      {"running", E::Busy, M::Run, P::Normal, RunPhase::Running, false, true, false, false},
      {"stepping", E::Busy, M::Stepping, P::Normal, RunPhase::Stepping, false, true, true, false},
      {"between steps", E::Idle, M::Stepping, P::Normal, RunPhase::BetweenSteps, true, true, true,
       true},
      {"held", E::Busy, M::Run, P::HeldAtBreakpoint, RunPhase::Held, true, true, true, false},
      {"talk mode", E::Busy, M::TalkMode, P::Normal, RunPhase::TalkMode, false, false, false, true},
      {"console", E::Idle, M::ConsoleSession, P::ConsoleOpen, RunPhase::ConsoleSession, true, false,
       true, false},
      {"wizard", E::Busy, M::WizardScript, P::Wizard, RunPhase::Busy, false, false, false, false},
      {"shutting down", E::ShuttingDown, M::None, P::Normal, RunPhase::ShuttingDown, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own state and controller, so no phase leaks into the next row.
    RunState st;
    NullSink sink;
    CVOSKMessages ch(st, sink);
    RunController run(st, ch);
    // The fields change after the controller was built, so phase() has to work from the current
    // state and not from a copy taken at construction.
    st.EngineState = c.engine;
    st.RunMode = c.run_mode;
    st.PendingAction = c.pending;
    EXPECT_EQ(run.phase(), c.phase) << c.name << ": " << run_phase_name(run.phase());
    EXPECT_EQ(run.canRun(), c.run) << c.name;
    EXPECT_EQ(run.canStop(), c.stop) << c.name;
    EXPECT_EQ(run.canStep(), c.step) << c.name;
    EXPECT_EQ(run.canToggleTalkMode(), c.talk) << c.name;
  }
}

// One state runs through the whole test: begin, hold, resume, stop, then a stop between steps and
// a stop when idle. Each part relies on the phase the previous one left, so moving a block changes
// what is tested.
TEST(RunController, TransitionsKeepThePreviousValuesAndWakeTheEngine) {
  RunState st;
  NullSink sink;
  CVOSKMessages ch(st, sink);
  RunController run(st, ch);
  int wakes = 0;
  std::string status;
  st.on_input = [&] { ++wakes; };
  run.on_status = [&](const std::string& s) { status = s; };
  st.EngineState = EngineState::Idle;
  run.begin(RunMode::Run);
  EXPECT_EQ(run.phase(), RunPhase::Running);
  EXPECT_EQ(status, "Running...");
  // begin() has to save the old mode before it writes Run; in the other order this would read Run.
  EXPECT_EQ(st.PreviousRunMode, RunMode::None);
  run.sendLine("=?file input /tmp/x/vkcmd.tmp   ");
  // The trailing blanks must survive, since the line is handed over exactly as given.
  EXPECT_EQ(st.LineBuffer, "=?file input /tmp/x/vkcmd.tmp   ");
  // A lower bound, because the counter has been running since before begin() and the exact number
  // of wake-ups is not part of the contract.
  EXPECT_GE(wakes, 1);
  // Held at a breakpoint: Run only continues.
  run.holdAtBreakpoint();
  EXPECT_EQ(run.phase(), RunPhase::Held);
  EXPECT_TRUE(run.editingGuarded());
  // Taken after the hold, so the later comparison counts just the wake-ups caused by resuming.
  const int before = wakes;
  EXPECT_TRUE(run.resumeIfHeld());
  EXPECT_GT(wakes, before);
  // The first call released the hold, so a second one finds nothing to continue and says so.
  EXPECT_FALSE(run.resumeIfHeld());
  EXPECT_EQ(run.phase(), RunPhase::Running);
  // Stop: the queue goes, the engine's next stop poll gets the stop text.
  st.PendingInput = "OLS Y X\r\n";
  run.stop(12);
  EXPECT_TRUE(st.PendingInput.empty());
  EXPECT_EQ(st.StopBuffer, "STOP RESET");
  ch.WriteCompletionLine();
  // The first row is counted but its text is not compared; the stop message has to come before the
  // completion line.
  ASSERT_EQ(sink.rows.size(), 3u);
  EXPECT_EQ(sink.rows[1], "12| Stopped by the user at line 12");
  EXPECT_EQ(sink.rows[2], "| Completed - (0) error(s), (0) warning(s)");
  // A stop between steps ends the sequence at once.
  sink.rows.clear();
  // Sets up the BetweenSteps phase by hand: idle engine, stepping mode. No engine is working that
  // could react to a stop text, so stop() must finish the sequence itself.
  st.EngineState = EngineState::Idle;
  st.RunMode = RunMode::Stepping;
  run.stop(3);
  EXPECT_EQ(run.phase(), RunPhase::Idle);
  // Three rows without a call to WriteCompletionLine here, so stop() has brought out the
  // completion on its own.
  ASSERT_EQ(sink.rows.size(), 3u);
  EXPECT_EQ(sink.rows[1], "3| Stopped by the user at line 3");
  // Stopping an idle engine reports nothing.
  sink.rows.clear();
  run.stop(0);
  ch.WriteCompletionLine();
  // Two rows are what a completion writes by itself; a recorded stop would make it three, as
  // above.
  EXPECT_EQ(sink.rows.size(), 2u);
}

TEST(WatchValues, RequestsAndAnswers) {
  RunState st;
  QueueVariableRequests(st, {"X", "  ", "vec "});
  EXPECT_EQ(st.WatchRequests, "<$TEMVAR><X><vec>");
  // The blank name is left out of the request but keeps its place among the replies, so a reply's
  // index matches the row of the name: "vec" is third in both. Names are trimmed in the request
  // and the reply.
  ASSERT_EQ(st.WatchReplies.size(), 3u);
  EXPECT_EQ(st.WatchReplies[2], "<NAME>vec</NAME>");

  struct Case {
    const char* request;
    bool answered, found;
    const char* length;
    std::vector<std::string> values;
  };
  // A reply counts as answered once it has a LENGTH, and as found when that length is not
  // "missing". The length stays text and is not a count of the values: the V row reports 3 but
  // yields two values, because the blank and the "missing" entry are skipped.
  const Case cases[] = {
      {"<NAME>X</NAME>", false, false, "", {}},
      {"<NAME>X</NAME><LENGTH>missing</LENGTH>", true, false, "", {}},
      {"<NAME>X</NAME><LENGTH>1</LENGTH><D>5.0</D>", true, true, "1", {"5.0"}},
      {"<NAME>V</NAME><LENGTH>3</LENGTH><D>1</D><D> </D><D>missing</D><D>3</D>",
       true,
       true,
       "3",
       {"1", "3"}},
      // An unclosed value ends the scan.
      {"<NAME>V</NAME><LENGTH>2</LENGTH><D>1</D><D>2", true, true, "2", {"1"}},
  };
  for (const Case& c : cases) {
    const VariableAnswer a = ReadVariableAnswer(c.request);
    EXPECT_EQ(a.answered, c.answered) << c.request;
    EXPECT_EQ(a.found, c.found) << c.request;
    EXPECT_EQ(a.length, c.length) << c.request;
    EXPECT_EQ(a.values, c.values) << c.request;
  }
  // Blanks are trimmed before the comparison, so the padded missing-value number still becomes
  // NULL.
  EXPECT_EQ(TempValueText(" -99999.0 "), "NULL");
  EXPECT_EQ(TempValueText(" 2.5 "), "2.5");
}

TEST(LineReader, LinesEndsAndOverflow) {
  QTemporaryDir dir;
  // Binary mode keeps the line ends as written on every platform. The temporary stream closes at
  // the end of its statement, so the file is complete before the path is returned.
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, int>> lines;
  };
  // Each pair is a line and the number ReadString returns for it. Empty lines are skipped but
  // still counted, so B after a blank line is number 3.
  const Case cases[] = {
      {"blank line between", "A\r\n\r\nB\r\n", {{"A", 1}, {"B", 3}}},
      {"no final line end", "ONE", {{"ONE", 1}}},
      {"empty file", "", {}},
      {"lone carriage returns", "A\rB\r", {{"A", 1}, {"B", 2}}},
      {"line feeds", "A\nB\n", {{"A", 1}, {"B", 2}}},
      {"line across blocks",
       std::string(10, 'x') + "\r\n" + std::string(10, 'y') + "\r\n",
       {{std::string(10, 'x'), 1}, {std::string(10, 'y'), 2}}},
  };
  for (const Case& c : cases) {
    // With a size of 16, the second ten-letter line of the last case, bytes 12 to 21, runs past
    // that mark and must still come back in one piece.
    CSAStringFile f(16);
    ASSERT_TRUE(f.Open(write(c.name, c.bytes))) << c.name;
    std::string text;
    for (const auto& [line, count] : c.lines) {
      EXPECT_EQ(f.ReadString(text), count) << c.name;
      EXPECT_EQ(text, line) << c.name;
    }
    // Zero means the end of the file, which is why numbering starts at 1. An empty file gives it
    // on the first call.
    EXPECT_EQ(f.ReadString(text), 0) << c.name;
  }
  // With the maximum 2048: 2046 characters come whole; 2047 warn and the
  // empty remainder is skipped.
  for (int n : {2046, 2047}) {
    CSAStringFile f(2048);
    std::vector<std::string> warnings;
    f.on_overflow = [&](const std::string& m) { warnings.push_back(m); };
    ASSERT_TRUE(f.Open(write("long" + std::to_string(n), std::string(n, 'z') + "\r\nEND\r\n")));
    std::string text;
    EXPECT_EQ(f.ReadString(text), 1);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(f.ReadString(text), 2);
    EXPECT_EQ(text, "END");
    EXPECT_EQ(f.ReadString(text), 0);
    if (n == 2046) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], "m_pBuffer overflow in line 1 (line length over 2048 chars)");
    }
  }
  CSAStringFile missing;
  EXPECT_FALSE(missing.Open(dir.filePath("none").toStdString()));
}

TEST(CommandText, CommandAtALineAndEditCommand) {
  const std::vector<std::string> lines = {"OLS Y X &",   "/ &",       "RESTRICT", "SYSTEM 2 / OLS",
                                          "  ols y1 x1", "OLS Y2 X2", "STAT Y",   "?=ols y x/list"};
  struct Case {
    int line, first, last;
  };
  for (const Case& c :
       {Case{0, 0, 2}, Case{1, 0, 2}, Case{2, 0, 2}, Case{3, 3, 5}, Case{6, 6, 6}}) {
    const CommandRange r = CommandAt(lines, c.line);
    EXPECT_EQ(r.first_line, c.first) << c.line;
    EXPECT_EQ(r.last_line, c.last) << c.line;
  }
  const std::string text = CommandText(lines, CommandAt(lines, 1));
  // Each word is followed by a bar, and the continuation ampersands are gone.
  EXPECT_EQ(EditCommandTemplate(text), "OLS|Y|X|/|RESTRICT|");
  EXPECT_EQ(FirstWord(text), "OLS");
  // The leading "?=" is skipped and the letter case is kept.
  EXPECT_EQ(FirstWord("?=ols y x/list"), "ols");
  EXPECT_EQ(FirstWord("STAT"), "");
  EXPECT_EQ(EditCommandTitle("ols"), "Ordinary Least Squares");
  EXPECT_EQ(EditCommandTitle("2sls"), "Two Stage Least Squares");
  EXPECT_EQ(EditCommandTitle("genr"), "");
  EXPECT_TRUE(EditCommandEnabled("  ols y x"));
  EXPECT_FALSE(EditCommandEnabled("?ols y x"));  // the menu's test keeps '?' and '='
  EXPECT_FALSE(EditCommandEnabled("OLS"));       // no blank, '/' or line end: no word
  // Call tips break at the first blank at index 60 or later; the new line starts with it.
  const std::string d(58, 'a');
  // The blanks stand at 58 and 61, so the first is passed over and the break comes at 61. The next
  // blank follows 66 characters later and breaks again.
  EXPECT_EQ(WrapCallTip(d + " bb ccccc" + std::string(60, 'e') + " z"),
            d + " bb\n ccccc" + std::string(60, 'e') + "\n z");
  EXPECT_EQ(WrapCallTip("short text"), "short text");
}

TEST(AutoComplete, WrittenFromTheTablesAndReadBack) {
  const AutoCompleteDocument doc = AutoCompleteDocument::FromWordTables();
  // The padding lets a search for " OLS " match whole words, also at either end of the list.
  const std::string names = " " + doc.GetCommandNames() + " ";
  for (const char* c : {" OLS ", " GENR ", " READ ", " ARIMA "})
    EXPECT_NE(names.find(c), std::string::npos) << c;
  const std::string ols = " " + doc.GetCommandOptions("ols") + " ";
  EXPECT_NE(ols.find(" RESTRICT "), std::string::npos) << ols;
  EXPECT_EQ(doc.GetCommandOptions("nosuch"), "");
  QTemporaryDir dir;
  const QString path = dir.filePath("AutoComplete.xml");
  // Edits go to a copy, so doc remains the reference for the names read back.
  AutoCompleteDocument edited = doc;
  // The ampersand and angle brackets must be escaped on saving, or the file would not load again.
  edited.commands.front().description = "First command & its <text>";
  edited.commands.front().options.push_back({"WEIGHT=", "Weights"});
  ASSERT_TRUE(edited.Save(path));
  AutoCompleteDocument back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.GetCommandNames(), doc.GetCommandNames());
  const std::string first = back.commands.front().name;
  EXPECT_EQ(back.GetCommandDescription(first), "First command & its <text>");
  EXPECT_EQ(back.GetOptionDescription(first, "weight"), "Weights");  // compared without "="
  EXPECT_EQ(back.GetOptionDescription(first, "nosuch"), "");
  EXPECT_FALSE(back.Load(dir.filePath("missing.xml")));
}

TEST(AutoComplete, TheShippedFileDescribesEveryCommandOfTheTables) {
  AutoCompleteDocument shipped;
  ASSERT_TRUE(shipped.Load(VK_SOURCE_DIR "/frontend/resources/AutoComplete.xml"));
  const AutoCompleteDocument tables = AutoCompleteDocument::FromWordTables();
  // Comparing the joined strings checks the order of the names as well as the set.
  EXPECT_EQ(shipped.GetCommandNames(), tables.GetCommandNames());
  for (const auto& c : tables.commands) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shipped.GetCommandOptions(c.name), tables.GetCommandOptions(c.name));
    EXPECT_FALSE(shipped.GetCommandDescription(c.name).empty());
  }
  // Words of one command share its text; an option's description names it.
  EXPECT_EQ(shipped.GetCommandDescription("olsq"), shipped.GetCommandDescription("OLS"));
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(shipped.GetCommandDescription("ols").rfind("OLS depvar indepvars / options", 0), 0u);
  EXPECT_EQ(shipped.GetOptionDescription("ols", "predict="),
            "PREDICT= variable for the predicted values");
  EXPECT_EQ(shipped.GetOptionDescription("ols", "nosuch"), "");
}

TEST(AutoComplete, ReadFromTheFirstCommandsElementWhateverItsChildrenAreCalled) {
  QTemporaryDir dir;
  // Opening for writing truncates the file, so each text replaces the last. It is closed before
  // loading so that the buffered bytes are on disk.
  auto load = [&dir](const QByteArray& text, AutoCompleteDocument& doc) {
    QFile f(dir.filePath("a.xml"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text);
    f.close();
    return doc.Load(dir.filePath("a.xml"));
  };
  AutoCompleteDocument doc;
  // The children are called c, o and x; just their position and attributes matter. Names come back
  // in upper case, and lookups ignore case.
  ASSERT_TRUE(
      load("<?xml version=\"1.0\"?><commands><c name=\"stat\" description=\"STAT "
           "vars\"><o name=\"beg=\" description=\"first\"/></c><x name=\"read\"/>"
           "</commands>",
           doc));
  EXPECT_EQ(doc.GetCommandNames(), "STAT READ");
  EXPECT_EQ(doc.GetCommandDescription("Stat"), "STAT vars");
  EXPECT_EQ(doc.GetOptionDescription("stat", "BEG"), "first");
  EXPECT_EQ(doc.GetCommandDescription("read"), "");
  // Without a commands element, or malformed, the document stays as it was.
  EXPECT_FALSE(load("<AutoComplete><Command name=\"OLS\"/></AutoComplete>", doc));
  EXPECT_FALSE(load("<commands><c name=\"x\">", doc));
  EXPECT_EQ(doc.GetCommandNames(), "STAT READ");
}
