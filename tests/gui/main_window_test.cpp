// The windowed program offscreen, with the real engine libraries: start-up,
// a script run with its output and completion counts, Stop, a hard stop
// followed by a fresh engine, and a missing engine library.
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/editor_print.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/workspace/messages_model.hpp"

using namespace vk::fe;

namespace {

// Drives the real windowed program in-process: most tests build a CVOSKETWApp, wait for its
// engine, open a script from a temporary folder, run, step or stop it, and read the result from
// the Messages list and the output window. Engine and windows report through the Qt event loop, so
// nearly every check waits with qWaitFor or qWait instead of reading the state at once. Tests that
// need the engine skip with this text when it has no windowed mode. The last few check the
// quad-precision setting, the save prompt, style texts and printing.
const char* const kNoWindowedMode =
    "the engine reports that its windowed mode is unavailable: its entry returned without one "
    "request to the front end";

// Gives an empty string for an empty list, so it can serve in a failure message before the first
// row has arrived.
QString last_row(MessagesModel* list) {
  const int n = list->rows();
  return n ? list->text(n - 1, MessagesModel::MessageColumn) : QString();
}

QString all_rows(MessagesModel* list) {
  QString out;
  for (int i = 0; i < list->rows(); ++i) out += list->text(i, MessagesModel::MessageColumn) + '\n';
  return out;
}

}  // namespace

// QtTest calls initTestCase once and init before each test slot. Each test that needs the program
// builds its own app, so engine and windows don't carry over, but the temporary home, with its
// scripts and profile, is shared by all of them.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  // Texts of the message boxes in the order they appeared, emptied before each test.
  QStringList messages_;
  // The button reported for every message box; a test changes it to steer the next prompt.
  QMessageBox::StandardButton answer_ = QMessageBox::No;

  // Opening for write only empties an existing file, so tests can use the same name, as next.vka
  // and flood.vka are.
  QString writeScript(const QString& name, const QString& text) {
    const QString path = QDir(home_.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
  }

  // Starts the program; false (after QSKIP) when the engine has no windowed mode.
  bool startProgram(CVOSKETWApp& app) {
    if (!app.InitInstance({"vosketw"})) return false;
    // Ends early on either outcome, ready or unavailable. The wait's own result is dropped because
    // the state is read again below, and after a false return the caller asks engineUnavailable()
    // to choose between skip and failure.
    QTest::qWaitFor(
        [&] { return app.state().EngineState == EngineState::Idle || app.engineUnavailable(); },
        20000);
    return app.state().EngineState == EngineState::Idle;
  }

  // Looks through the whole Messages list, so a completion row left by an earlier run counts too.
  static bool completed(CVOSKETWApp& app) {
    return app.mainFrame()->messagesContain("Completed - (");
  }

  // Steps through the script line by line until the run completes.
  bool stepThrough(CVOSKETWApp& app, CChildFrame* frame, int max_steps) {
    // Without this the completion row of an earlier run would end the loop before the first step.
    app.mainFrame()->clearMessages();
    for (int i = 0; i < max_steps && !completed(app); ++i) {
      frame->OnStepInto();
      // The step has been taken once the engine has fetched the pending input; the short wait
      // after it lets output and a possible completion row arrive before the loop looks again.
      QTest::qWaitFor([&] { return app.state().PendingInput.empty(); }, 120000);
      QTest::qWait(100);
    }
    // The last step may still be running when the loop ends, so completion gets a wait of its own.
    return QTest::qWaitFor([&] { return completed(app); }, 120000);
  }

  // The completion row's counts agree with the listed warning and error rows.
  static void checkCounts(MessagesModel* list, int min_errors) {
    int errors = 0, warnings = 0;
    for (int i = 0; i < list->rows(); ++i) {
      // A row counts once, as a warning first and otherwise as an error, and the completion row is
      // then expected to show the same two totals.
      const QString t = list->text(i, MessagesModel::MessageColumn);
      if (t.contains(".WARNING."))
        ++warnings;
      else if (t.contains(".ERROR."))
        ++errors;
    }
    // Guards against an empty agreement: with no rows listed, a row saying 0 and 0 would match. On
    // failure the macro leaves only this helper, not the calling test.
    QVERIFY2(errors >= min_errors, qPrintable(all_rows(list)));
    QCOMPARE(last_row(list),
             QString(" Completed - (%1) error(s), (%2) warning(s)").arg(errors).arg(warnings));
  }

  bool runScript(CVOSKETWApp& app, CChildFrame* frame, int timeout_ms) {
    frame->OnRun();
    // OnRun must turn the engine Busy before it returns. Without this check an engine that never
    // started would still be Idle and could pass the wait below.
    if (app.state().EngineState != EngineState::Busy) return false;
    return QTest::qWaitFor(
        [&] {
          // Both are needed: Idle alone doesn't show that the script was completed, and the
          // completion row alone doesn't show that the engine can take another run.
          return app.state().EngineState == EngineState::Idle &&
                 app.mainFrame()->messagesContain("Completed - (");
        },
        timeout_ms);
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // Set before the first app or Profile exists, so settings are read and written under the
    // temporary home and not in the user's own.
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config").toUtf8());
    // Answers the message boxes in place of a user and keeps their texts for the tests to compare.
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return answer_;
        });
  }

  void init() {
    messages_.clear();
    answer_ = QMessageBox::No;
    // Some tests point the search at an empty folder; this puts the real engine folder back before
    // the next one.
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
  }

  // Every hook the program's wiring owes is set once it has started; an
  // unset one would fail only when a user reaches it.
  void startUpInstallsEveryHook() {
    CVOSKETWApp app;
    // The hooks are checked as soon as InitInstance returns, with no wait for the engine, so this
    // test also works where there is no windowed mode.
    QVERIFY(app.InitInstance({"vosketw"}));
    const RunState& st = app.state();
    // A std::function converts to false while it is empty, so each pair holds the hook's
    // description and whether it is set. The description becomes the failure text.
    const std::pair<const char*, bool> hooks[] = {
        {"the run state's change hook", bool(st.on_change)},
        {"the run state's input hook (wakes the engine)", bool(st.on_input)},
        {"the run state's engine-state hook (status pane)", bool(st.on_engine_state)},
        {"the run controller's status hook", bool(app.run().on_status)},
        {"the run controller's auto-read lines (workspace)", bool(app.run().auto_read)},
        {"the frame's wizard launcher", app.mainFrame()->hasWizardLauncher()},
        {"the opener of plain output windows", app.documents().hasOpener(DocumentKind::TextOutput)},
        {"the opener of formatted output windows",
         app.documents().hasOpener(DocumentKind::FormattedOutput)},
    };
    for (const auto& [name, set] : hooks) QVERIFY2(set, name);
#ifdef VK_HAVE_SQL_WINDOWS
    // A Connection item fetches its rows anew before AutoREAD reads them.
    QVERIFY2(app.workspaceWindows() && app.workspaceWindows()->workspace().hasConnectionReader(),
             "the workspace's connection reader");
#endif
  }

  void missingLibraryGivesTheMessage() {
    QTemporaryDir empty;
    // An empty folder makes the library impossible to find there, whatever engine is built.
    set_engine_search_folders({empty.path()});
    CVOSKETWApp app;
    QVERIFY(app.InitInstance({"vosketw"}));
    QVERIFY(QTest::qWaitFor([&] { return !messages_.isEmpty(); }, 120000));
    QCOMPARE(
        messages_.front(),
        QString(
            "Unable to load dynamic library.  Please reinstall VOSKET to correct this problem."));
    // One failure gives one box, and the state stays NotReady instead of passing for Idle.
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(app.state().EngineState, EngineState::NotReady);
  }

  void stepShowsOutputAndCounts() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL(qPrintable("engine not ready; rows:\n" + all_rows(app.mainFrame()->messagesModel())));
    }
    // The unknown command gives at least one error row, which the minimum of 1 passed to
    // checkCounts relies on.
    const QString path = writeScript("steps.vka",
                                     "* Checking the engine\n"
                                     "SET ECHO\n"
                                     "NOSUCHCOMMAND\n"
                                     "DISPLAY ECHO\n");
    auto* frame = app.mainFrame()->OpenScript(path);
    QVERIFY(frame);
    // Ten steps leave room to spare for four lines; the loop stops as soon as the run completes.
    QVERIFY2(stepThrough(app, frame, 10), qPrintable(all_rows(app.mainFrame()->messagesModel())));
    auto* out = frame->view()->TextOutputView.data();
    QVERIFY(out);
    const QString text = out->toPlainText();
    QVERIFY2(text.contains("NOSUCHCOMMAND"), qPrintable(text));
    QVERIFY2(!text.contains("TYPE COMMAND"), qPrintable(text));
    checkCounts(app.mainFrame()->messagesModel(), 1);
    QVERIFY(QTest::qWaitFor([&] { return app.state().EngineState == EngineState::Idle; }, 120000));

    // A picture of the main window with the script and its output.
    auto* mdi = app.mainFrame()->documentArea();
    // subWindowList returns a copy, so closing windows inside the loop doesn't disturb it. Only
    // the script and its output stay in the picture.
    for (auto* sub : mdi->subWindowList())
      if (sub->widget() != frame && sub->widget() != out)
        sub->close();  // the empty start-up script
    mdi->setViewMode(QMdiArea::SubWindowView);
    app.mainFrame()->resize(1100, 720);
    // The resize takes effect through events, so they are handled before the windows are tiled to
    // the new area, and again before the grab.
    QTest::qWait(100);
    mdi->tileSubWindows();
    QTest::qWait(200);
    const QString png = QDir(VK_TEST_OUTPUT_DIR).filePath("mainwindow.png");
    QVERIFY(app.mainFrame()->grab().save(png));
    QVERIFY(QFileInfo(png).size() > 1000);
  }

  void runShowsOutputAndCounts() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    const QString path = writeScript("first.vka", "SET ECHO\nNOSUCHCOMMAND\nDISPLAY ECHO\n");
    auto* frame = app.mainFrame()->OpenScript(path);
    QVERIFY(frame);
    // Unlike the stepping test, this sends the whole script in one run, which must end Idle with a
    // completion row within 20 seconds.
    QVERIFY2(runScript(app, frame, 20000), qPrintable(all_rows(app.mainFrame()->messagesModel())));
    const QString text = frame->view()->TextOutputView->toPlainText();
    QVERIFY2(text.contains("NOSUCHCOMMAND"), qPrintable(text));
    QVERIFY2(!text.contains("TYPE COMMAND"), qPrintable(text));
    checkCounts(app.mainFrame()->messagesModel(), 1);
  }

  void stopEndsARunningScript() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    QString script;
    // Enough lines to keep the engine busy well past the Stop; the unknown command at the end is
    // the mark that shows whether the script ran through.
    for (int i = 0; i < 60000; ++i) script += "DISPLAY ECHO\n";
    script += "NOSUCHCOMMAND\n";
    auto* frame = app.mainFrame()->OpenScript(writeScript("long.vka", script));
    QVERIFY(frame);
    frame->OnRun();
    QCOMPARE(app.state().EngineState, EngineState::Busy);
    // Lets the run get under way, so that Stop meets a working engine and not one that has yet to
    // read a line.
    QTest::qWait(100);
    frame->OnStop();
    QVERIFY2(QTest::qWaitFor([&] { return app.state().EngineState == EngineState::Idle; }, 120000),
             qPrintable(all_rows(app.mainFrame()->messagesModel())));
    // The script was cut short: its last line never ran.
    QVERIFY(!frame->view()->TextOutputView->toPlainText().contains("NOSUCHCOMMAND"));
    // The next Run reads its run file afresh from the first line.
    auto* next = app.mainFrame()->OpenScript(writeScript("next.vka", "SET ECHO\nAFTERSTOP\n"));
    QVERIFY(next);
    QVERIFY2(runScript(app, next, 20000), qPrintable(all_rows(app.mainFrame()->messagesModel())));
    QVERIFY(next->view()->TextOutputView->toPlainText().contains("AFTERSTOP"));
  }

  // A command that prints a warning for each of its 300,000 observations:
  // the warnings reach the Messages list while it runs, and Stop ends the run
  // long before the engine would have printed them all (the time Stop takes
  // is measured by bench/window; the bound here only catches a Stop that
  // waits for every warning to be shown).
  void stopEndsARunFullOfWarnings() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    // Y is 0 in all 300,000 observations, so each LOG(Y) is illegal and brings a warning.
    QString script = "SMPL 1 300000\nGENR Y=0\n";
    for (int i = 0; i < 10; ++i) script += "GENR X=LOG(Y)\n";
    script += "NOSUCHCOMMAND\n";
    auto* frame = app.mainFrame()->OpenScript(writeScript("warnings.vka", script));
    QVERIFY(frame);
    MessagesModel* list = app.mainFrame()->messagesModel();
    frame->OnRun();
    QCOMPARE(app.state().EngineState, EngineState::Busy);
    // More than 1000 rows while the engine works shows that warnings are listed during the run,
    // not saved up for its end.
    QVERIFY2(QTest::qWaitFor([&] { return list->rows() > 1000; }, 120000),
             qPrintable(last_row(list)));
    frame->OnStop();
    QElapsedTimer stopping;
    // Started after OnStop returns, so the time reported is the wait for Idle, without the call
    // itself. It is only logged; the 60-second limit is what can fail.
    stopping.start();
    QVERIFY2(QTest::qWaitFor([&] { return app.state().EngineState == EngineState::Idle; }, 60000),
             qPrintable(last_row(list)));
    qInfo("Stop took %lld ms with %d rows listed", stopping.elapsed(), list->rows());
    QVERIFY(!frame->view()->TextOutputView->toPlainText().contains("NOSUCHCOMMAND"));
    // Tells a stopped run from one that simply finished, since both leave the engine Idle.
    QVERIFY2(app.mainFrame()->messagesContain("Stopped by the user"), qPrintable(last_row(list)));
    // Ten such commands are 3,000,000 warnings: Stop cut them short.
    QVERIFY(list->rows() < 3000000);
  }

  // One command that prints two warnings for each of 300,000 observations:
  // every line reaches the output window and every warning the Messages
  // list, and the completion row counts them all.
  void aFloodOfWarningsArrivesWhole() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    auto* frame = app.mainFrame()->OpenScript(
        writeScript("flood.vka", "SMPL 1 300000\nGENR Y=0\nGENR X=LOG(Y)\n"));
    QVERIFY(frame);
    MessagesModel* list = app.mainFrame()->messagesModel();
    QVERIFY2(runScript(app, frame, 900000), qPrintable(last_row(list)));
    // Two warnings for each of 300,000 observations make 600,000.
    QCOMPARE(last_row(list), QString(" Completed - (0) error(s), (600000) warning(s)"));
    int warnings = 0;
    // Counts the rows marked as warnings, so the total is checked against the list itself and not
    // just against the text of the completion row.
    for (int i = 0; i < list->rows(); ++i)
      if (list->rowClass(i) == 1) ++warnings;
    QCOMPARE(warnings, 600000);
    // The last observation's warning is the fourth row from the end; finding it there shows that
    // the tail arrived too, in order.
    QCOMPARE(list->text(list->rows() - 4, MessagesModel::MessageColumn),
             QString(" ...WARNING..OBSERVATION 300000 USED MISSING DATA CODE= -99999 TRY "
                     "SKIPMISS OPTION"));
    auto* out = frame->view()->TextOutputView.data();
    // The view holds back text it has yet to show; without the flush the line count could miss the
    // end of the output.
    out->flushPending();
    // The echoed commands and the warnings, nothing lost between them.
    QVERIFY2(out->lineCount() >= 600003, qPrintable(QString::number(out->lineCount())));
    // The two warnings of the last observation may stand in the last two blocks, so both are
    // joined before the search.
    const QString end =
        out->document()->lastBlock().previous().text() + out->document()->lastBlock().text();
    QVERIFY2(end.contains("ILLEGAL LOG  IN OBS300000") &&
                 end.contains("OBSERVATION 300000 USED MISSING"),
             qPrintable(end.right(400)));
  }

  // Stop while one command prints its warnings ends that command early: the
  // engine sends far fewer lines than the command's 600,000, and the run
  // ends by the stop.
  void stopEndsAFloodOfWarningsWithinItsCommand() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    // AFTERFLOOD comes after the flooding command and would appear in the output only if the
    // script went on past it.
    auto* frame = app.mainFrame()->OpenScript(
        writeScript("flood.vka", "SMPL 1 300000\nGENR Y=0\nGENR X=LOG(Y)\nSET ECHO\nAFTERFLOOD\n"));
    QVERIFY(frame);
    MessagesModel* list = app.mainFrame()->messagesModel();
    // The stop resets the engine, and the program starts a fresh one: what
    // the stopped engine sent is counted while it is the program's engine.
    const int handle = app.engineHandle();
    const long before = app.engineRequestCount();
    long sent = 0;
    // Counts only while the old engine is still the program's. Once a fresh one has taken its
    // place the handle differs, and sent keeps its last value instead of mixing in the new
    // engine's requests.
    auto count = [&] {
      if (app.engineHandle() == handle) sent = app.engineRequestCount() - before;
    };
    frame->OnRun();
    QCOMPARE(app.state().EngineState, EngineState::Busy);
    QVERIFY2(QTest::qWaitFor([&] { return list->rows() > 1000; }, 120000),
             qPrintable(last_row(list)));
    frame->OnStop();
    // The count is taken at every poll, before the state is tested, so the last value before the
    // engines change is as late as it can be.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   count();
                   return app.state().EngineState == EngineState::Idle;
                 },
                 120000),
             qPrintable(last_row(list)));
    // The engine may still be on its way out: what it sends meanwhile counts.
    QTest::qWaitFor(
        [&] {
          count();
          return app.engineHandle() != handle;
        },
        10000);
    // Above 1000 shows that the flood had begun; below 300,000 is less than half of the 600,000
    // lines the command would have sent, so it was cut short inside.
    QVERIFY2(sent > 1000 && sent < 300000, qPrintable(QString::number(sent)));
    QVERIFY2(app.mainFrame()->messagesContain("Stopped by the user"), qPrintable(last_row(list)));
    // A stop that let the command finish would list the full count.
    QVERIFY(!app.mainFrame()->messagesContain("(600000) warning(s)"));
    QVERIFY(!frame->view()->TextOutputView->toPlainText().contains("AFTERFLOOD"));
    // The engine takes the next run as usual.
    auto* next = app.mainFrame()->OpenScript(writeScript("next.vka", "SET ECHO\nAFTERSTOP\n"));
    QVERIFY(next);
    QVERIFY2(runScript(app, next, 60000), qPrintable(last_row(list)));
    QVERIFY(next->view()->TextOutputView->toPlainText().contains("AFTERSTOP"));
  }

  void outputFileTakesTheRunsOutputUntilClosed() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    // The name has a space and mixed case, so a path cut at the space would send the output to a
    // different file.
    const QString listing = QDir(home_.path()).filePath("Run Output.Lst");
    auto* frame = app.mainFrame()->OpenScript(
        writeScript("tofile.vka", "SET ECHO\nFILE OUTPUT " + listing +
                                      "\nDISPLAY TALK\nFILE CLOSE " + listing + "\nAFTERCLOSE\n"));
    QVERIFY(frame);
    QVERIFY2(runScript(app, frame, 20000), qPrintable(all_rows(app.mainFrame()->messagesModel())));
    const QString shown = frame->view()->TextOutputView->toPlainText();
    // The five blanks after TALK belong to the engine's reply, not to the echoed DISPLAY TALK, so
    // the echo can't trip this check. AFTERCLOSE in the window shows that output came back once
    // the file was closed.
    QVERIFY2(shown.contains("AFTERCLOSE") && !shown.contains("TALK     "), qPrintable(shown));
    QFile file(listing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains("TALK     F"));
  }

  void hardStopIsFollowedByAFreshEngine() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    // Taken before the failure: the start count shows that another engine was started, and the
    // handle that it isn't the same one.
    const int starts = app.engineStarts();
    const int handle = app.engineHandle();
    // Five unknown commands in a row make the engine stop reading: a hard stop.
    auto* frame = app.mainFrame()->OpenScript(
        writeScript("hard.vka", "SET NOTALK\nQQA\nQQB\nQQC\nQQD\nQQE\nQQF\nQQG\n"));
    QVERIFY(frame);
    // Steps on until a new engine start is seen, at most 12 times for a script of eight lines,
    // because the hard stop comes before the last line.
    for (int i = 0; i < 12 && app.engineStarts() == starts; ++i) {
      frame->OnStepInto();
      QTest::qWaitFor([&] { return app.state().PendingInput.empty(); }, 120000);
      QTest::qWait(100);
    }
    // The start count rises before the new engine is ready, so Idle is awaited as well. The output
    // window may not exist, hence the test for null in the failure text.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   return app.engineStarts() > starts &&
                          app.state().EngineState == EngineState::Idle;
                 },
                 20000),
             qPrintable(frame->view()->TextOutputView ? frame->view()->TextOutputView->toPlainText()
                                                      : QString()));
    QVERIFY(app.engineHandle() != handle);
    // The fresh engine takes commands.
    auto* next = app.mainFrame()->OpenScript(writeScript("after.vka", "NOSUCHCOMMAND\n"));
    // Steps an unknown command through the fresh engine; its name in the output shows that the
    // engine reads and answers.
    QVERIFY(stepThrough(app, next, 4));
    QVERIFY(next->view()->TextOutputView);
    QVERIFY(next->view()->TextOutputView->toPlainText().contains("NOSUCHCOMMAND"));
  }

  void talkModeSendsEachLine() {
    CVOSKETWApp app;
    if (!startProgram(app)) {
      if (app.engineUnavailable()) QSKIP(kNoWindowedMode);
      QFAIL("engine not ready");
    }
    auto* frame = app.mainFrame()->OnFileNewScript();
    frame->ToggleTalkMode();
    QCOMPARE(app.state().RunMode, RunMode::TalkMode);
    // Talk mode must open the output window by itself, since no run has done so here.
    auto* out = frame->view()->TextOutputView.data();
    QVERIFY(out);
    // Lets the engine take what entering talk mode may have queued, before the typed line follows.
    QTest::qWaitFor([&] { return app.state().PendingInput.empty(); }, 120000);
    frame->view()->setFocus();
    // Typing alone sends nothing that is checked here; the Enter below hands the line to the
    // engine, whose UNKNOWN COMMAND is the reply awaited.
    QTest::keyClicks(frame->view(), "NOSUCHCOMMAND");
    QTest::keyClick(frame->view(), Qt::Key_Return);
    QVERIFY2(
        QTest::qWaitFor([&] { return out->toPlainText().contains("UNKNOWN COMMAND"); }, 120000),
        qPrintable(out->toPlainText()));
    QCOMPARE(frame->view()->lines(), 2);  // Enter on the last line added a line
    frame->ToggleTalkMode();
    // Leaving talk mode must also give the engine back as Idle, or the next run could not start.
    QCOMPARE(app.state().RunMode, RunMode::None);
    QCOMPARE(app.state().EngineState, EngineState::Idle);
  }

  void quadPrecisionEngineFromTheProfile() {
    {
      // Written and synced before the app is built, because the app picks its engine from the
      // profile at start-up. The inner block ends this Profile before the app opens its own.
      Profile p;
      p.setInt("Options\\Performance", "QuadPrecision", 1);
      p.sync();
    }
    CVOSKETWApp app;
    const bool ready = startProgram(app);
    {
      // Put back before any line that can leave the test, such as the skip below; the profile is
      // shared, so later tests would otherwise start the quad-precision engine as well.
      Profile p;
      p.setInt("Options\\Performance", "QuadPrecision", 0);
      p.sync();
    }
    if (!ready && app.engineUnavailable()) QSKIP(kNoWindowedMode);
    QVERIFY(ready);
    QCOMPARE(app.EngineType, 5);
    QVERIFY2(all_rows(app.mainFrame()->messagesModel()).contains("Welcome to VOSKET"),
             qPrintable(all_rows(app.mainFrame()->messagesModel())));
  }

  void cancelInTheSavePromptKeepsTheProgramOpen() {
    QTemporaryDir empty;
    set_engine_search_folders({empty.path()});  // no engine needed here
    CVOSKETWApp app;
    QVERIFY(app.InitInstance({"vosketw"}));
    auto* frame = app.mainFrame()->OpenScript(writeScript("edit.vka", "OLS Y X\n"));
    QVERIFY(frame);
    // An edit made through the view marks the script as modified, which is what brings up the
    // prompt on closing.
    frame->view()->append("STAT Y\n");
    QVERIFY(frame->view()->isModified());
    QVERIFY(frame->view()->windowTitle().endsWith('*'));
    // Drops the missing-library message that the empty search folder may have caused, so that the
    // list holds only the save prompt.
    messages_.clear();
    answer_ = QMessageBox::Cancel;
    // Cancel must stop the close of the whole window, which stays visible with the edit unsaved.
    QVERIFY(!app.mainFrame()->close());
    QVERIFY(app.mainFrame()->isVisible());
    QCOMPARE(messages_, QStringList{"Save changes to: edit.vka"});
    answer_ = QMessageBox::Yes;
    // The same prompt answered with Yes saves first and then closes, so the file holds both lines.
    QVERIFY(app.mainFrame()->close());
    QFile saved(QDir(home_.path()).filePath("edit.vka"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("OLS Y X\nSTAT Y\n"));
  }

  void styleTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italics");
    QTest::addColumn<QString>("fore");
    // The mask records which items the text named, so a value that was set can be told from a
    // default.
    QTest::addColumn<int>("mask");
    QTest::newRow("header") << "font:Arial,size:12,bold"
                            << "Arial" << 12 << true << false << "#000000"
                            << (StyleSpec::kFont | StyleSpec::kSize | StyleSpec::kBold);
    QTest::newRow("footer") << "font:Arial Narrow,size:10,italics"
                            << "Arial Narrow" << 10 << false << true << "#000000"
                            << (StyleSpec::kFont | StyleSpec::kSize | StyleSpec::kItalics);
    // A bar in the font name stands for a comma, since the comma separates the items. notbold
    // gives bold = false but still sets the bold bit, so it can switch off an inherited bold.
    QTest::newRow("bar in font, colour")
        << "font:A|B,fore:#ff8000,notbold"
        << "A,B" << 0 << false << false << "#ff8000"
        << (StyleSpec::kFont | StyleSpec::kFore | StyleSpec::kBold);
    // Each colour pair is read by itself: "zz" becomes 00 while 10 and a0 are kept.
    QTest::newRow("bad digits count 0")
        << "fore:#zz10a0"
        << "" << 0 << false << false << "#0010a0" << int(StyleSpec::kFore);
    // Nothing recognised leaves the defaults and a mask of 0.
    QTest::newRow("unknown items ignored") << "weight:9,shiny"
                                           << "" << 0 << false << false << "#000000" << 0;
  }

  void styleTexts() {
    QFETCH(QString, text);
    const StyleSpec s(text);
    QTEST(s.font, "font");
    QTEST(s.size, "size");
    QTEST(s.bold, "bold");
    QTEST(s.italics, "italics");
    QTEST(s.fore.name(), "fore");
    QTEST(s.mask, "mask");
  }

  void printHeaderFooterAndPdf() {
    QCOMPARE(print_header("test.vka", "12/16/26", "9:30 PM", 2),
             QString("test.vka - Printed on 12/16/26, 9:30 PM - Page 2"));
    // A script without a path has no footer at all, not one with an empty name.
    QCOMPARE(print_footer("", "d", "t"), QString());
    QCOMPARE(print_footer("/s/test.vka", "d", "t"),
             QString("/s/test.vka - File date: d - File time: t"));
    // The view is used without an app or an engine; printing needs only its text.
    CScintillaView view;
    QString text;
    // 200 lines are meant to fill more than a single page.
    for (int i = 0; i < 200; ++i) text += QString("OLS Y X%1 / LIST\n").arg(i);
    view.setText(text);
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    const QString out = QDir(VK_TEST_OUTPUT_DIR).filePath("script.pdf");
    pdf.setOutputFileName(out);
    QVERIFY(PrintScript(&view, false, "script.vka", QString(), &pdf));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Only the PDF signature and a minimum size are checked, not what the pages look like.
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.size() > 1000);
  }
};

// Supplies main with a QApplication and runs the slots. The class is declared in a source file, so
// its moc output has to be included below.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
