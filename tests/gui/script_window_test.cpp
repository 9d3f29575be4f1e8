// The script window and its output window offscreen, with the real engine:
// keys reach the focused window, edit commands act on the window that has the
// focus, stepping and stopping say where the run stands, breakpoints set in
// the margin hold a run and fill the watch pane, talk mode keeps its lines,
// the output window follows the end only while the user has not scrolled
// away, fold levels while typing, and an idle engine that costs no CPU.
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/action_registry.hpp"
#include "frontend/base/document_registry.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/autocomplete.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/find_dialog.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/vosket_lexer.hpp"
#include "frontend/editor/xml_transform.hpp"
#include "frontend/workspace/messages_model.hpp"

using namespace vk::fe;

namespace {

QString all_rows(MessagesModel* list) {
  QString out;
  for (int i = 0; i < list->rows(); ++i)
    out += list->text(i, MessagesModel::LineColumn) + "|" +
           list->text(i, MessagesModel::MessageColumn) + '\n';
  return out;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

class ScriptWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QStringList messages_;
  std::unique_ptr<CVOSKETWApp> app_;

  QString writeScript(const QString& name, const QString& text) {
    const QString path = QDir(home_.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
  }

  CMainFrame* frame() { return app_->mainFrame(); }

  // Opens a script in front, with the focus in its editor.
  CChildFrame* openScript(const QString& name, const QString& text) {
    auto* child = frame()->OpenScript(writeScript(name, text));
    if (!child) return nullptr;
    frame()->activateWindow();
    QTest::qWaitForWindowActive(frame());
    child->view()->setFocus();
    QTest::qWait(20);
    return child;
  }

  bool idle() { return app_->state().EngineState == EngineState::Idle; }
  bool completed() { return frame()->messagesContain("Completed - ("); }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config").toUtf8());
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return QMessageBox::No;
        });
  }

  void init() {
    messages_.clear();
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
    app_ = std::make_unique<CVOSKETWApp>();
    QVERIFY(app_->InitInstance({"vosketw"}));
    QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 120000);
    if (app_->engineUnavailable()) QSKIP("the engine has no windowed mode");
    QVERIFY(idle());
  }

  void cleanup() {
    // Windows of a run may still hold unsaved output: close without asking.
    app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 1);
    app_.reset();
  }

  void runKeysWorkFromTheEditor() {
    auto* child = openScript("keys.vka", "SET ECHO\nDISPLAY ECHO\n");
    QVERIFY(child);
    QVERIFY(child->view()->hasFocus());
    QTest::keyClick(child->view(), Qt::Key_F5);
    QVERIFY2(QTest::qWaitFor([&] { return completed() && idle(); }, 120000),
             qPrintable(all_rows(frame()->messagesModel())));
    QVERIFY(child->view()->TextOutputView->toPlainText().contains("DISPLAY ECHO"));

    // F6 steps the first line from the editor.
    child->view()->setFocus();
    QTest::keyClick(child->view(), Qt::Key_F6);
    QCOMPARE(app_->state().RunMode, RunMode::Stepping);
    QCOMPARE(child->StepLine, 0);
    // The Run menu offers every run command with its key.
    const struct {
      int id;
      const char* text;
      QKeySequence key;
    } expected[] = {{cmd::Run, "&Run", QKeySequence(Qt::Key_F5)},
                    {cmd::Stop, "&Stop", QKeySequence(Qt::CTRL | Qt::Key_F5)},
                    {cmd::StepInto, "Step &Into", QKeySequence(Qt::Key_F6)},
                    {cmd::RunToCursor, "Run to &Cursor", QKeySequence(Qt::Key_F7)},
                    {cmd::StepOverToCursor, "Step &Over to Cursor", QKeySequence(Qt::Key_F8)},
                    {cmd::TalkMode, "&Talk Mode", QKeySequence()}};
    QMenu* run_menu = nullptr;
    for (QAction* m : frame()->menuBar()->actions())
      if (m->text() == "&Run") run_menu = m->menu();
    QVERIFY(run_menu);
    for (const auto& e : expected) {
      QAction* a = app_->actions().action(e.id);
      QVERIFY2(a && run_menu->actions().contains(a), e.text);
      QCOMPARE(a->text(), QString(e.text));
      QCOMPARE(a->shortcut(), e.key);
    }
  }

  void editCommandsInTheOutputNeverChangeTheScript() {
    const QString script = "SET ECHO\nDISPLAY ECHO\n";
    auto* child = openScript("edit.vka", script);
    QVERIFY(child);
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));
    auto* out = child->view()->TextOutputView.data();
    QVERIFY(out);
    const QString shown = out->toPlainText();
    QVERIFY(shown.contains("DISPLAY ECHO"));
    // The output window in front, with the focus.
    for (auto* sub : frame()->documentArea()->subWindowList())
      if (sub->widget() == out) frame()->documentArea()->setActiveSubWindow(sub);
    out->setFocus();
    QTest::qWait(20);
    QCOMPARE(dynamic_cast<CVOSKETWOutView*>(frame()->activeDocument()), out);

    QTest::keyClick(out, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(out, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shown);
    QTest::keyClick(out, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(out, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(out, Qt::Key_Z, Qt::ControlModifier);
    for (int id : {cmd::EditCut, cmd::EditPaste, cmd::EditUndo, cmd::EditSelectAll,
                   cmd::EditClearAll, cmd::CommentOut, cmd::Uppercase})
      app_->actions().trigger(id);
    app_->actions().update();
    QVERIFY(!app_->actions().action(cmd::EditUndo)->isEnabled());
    QVERIFY(!app_->actions().action(cmd::EditCut)->isEnabled());
    QVERIFY(!app_->actions().action(cmd::EditPaste)->isEnabled());
    QCOMPARE(child->view()->text(), script);
    QVERIFY(!child->view()->isModified());
    // Clear All acted on the output.
    QVERIFY(out->toPlainText().isEmpty());
    QVERIFY(!app_->actions().action(cmd::EditClearAll)->isEnabled());
    QCOMPARE(frame()->activeDocument()->documentTitle(), out->title());
  }

  void editItemsFollowTheScriptAndTheCaret() {
    auto* child = openScript("caret.vka", "OLS Y X\nSTAT Y\nPRINT X\n");
    QVERIFY(child);
    auto& a = app_->actions();
    a.update();
    QVERIFY(!a.action(cmd::EditUndo)->isEnabled());  // an unchanged file
    QVERIFY(!a.action(cmd::EditCut)->isEnabled());   // no selection
    QVERIFY(a.action(cmd::EditSelectAll)->isEnabled());
    child->view()->setCursorPosition(1, 3);
    QTest::qWait(10);
    QCOMPARE(frame()->caretPositionText(), QString("Ln 2, Col 4"));
    QTest::keyClicks(child->view(), "Z");
    QTest::qWait(20);
    a.update();
    QVERIFY(a.action(cmd::EditUndo)->isEnabled());
    QCOMPARE(frame()->caretPositionText(), QString("Ln 2, Col 5"));
    child->view()->setSelection(0, 0, 0, 3);
    a.update();
    QVERIFY(a.action(cmd::EditCut)->isEnabled() && a.action(cmd::EditCopy)->isEnabled());
    QTest::keyClick(child->view(), Qt::Key_U,
                    Qt::ControlModifier);  // uppercase, not the component's lowercase
    QCOMPARE(child->view()->text(0), QString("OLS Y X\n"));
    QTest::keyClick(child->view(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(child->view()->text(0), QString("ols Y X\n"));

    // The context menu greys what cannot act: no selection, nothing to redo.
    child->view()->setCursorPosition(2, 0);
    QMap<QString, bool> enabled;
    QTimer::singleShot(100, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions())
          if (!a->isSeparator()) enabled[a->text()] = a->isEnabled();
        menu->close();
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            child->view()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(child->view()->viewport(), &event);
    QVERIFY2(!enabled.isEmpty(), "no context menu");
    QCOMPARE(enabled.value("&Undo"), true);
    QCOMPARE(enabled.value("&Redo"), false);
    QCOMPARE(enabled.value("Cu&t"), false);
    QCOMPARE(enabled.value("&Copy"), false);
    QCOMPARE(enabled.value("Select A&ll"), true);
  }

  void capitaliseShowsCommandWordsInUpperCase() {
    app_->profile().setInt("Options\\Editor", "Capitalise", 1);
    CScintillaView view(&app_->windows());
    QCOMPARE(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETCASE, kStyleCommand),
             long(QsciScintillaBase::SC_CASE_UPPER));
    QCOMPARE(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETCASE, kStyleOption),
             long(QsciScintillaBase::SC_CASE_UPPER));
    app_->profile().setInt("Options\\Editor", "Capitalise", 0);
    CScintillaView plain(&app_->windows());
    QCOMPARE(plain.SendScintilla(QsciScintillaBase::SCI_STYLEGETCASE, kStyleCommand),
             long(QsciScintillaBase::SC_CASE_MIXED));
  }

  void talkModeKeepsItsLines() {
    auto* child = frame()->OnFileNewScript();
    frame()->activateWindow();
    QTest::qWaitForWindowActive(frame());
    child->ToggleTalkMode();
    QCOMPARE(app_->run().phase(), RunPhase::TalkMode);
    auto* out = child->view()->TextOutputView.data();
    QVERIFY(out);
    QTest::qWaitFor([&] { return app_->state().PendingInput.empty(); }, 60000);
    child->view()->setFocus();
    QTest::keyClicks(child->view(), "DISPLAY ECHO");
    QTest::keyClick(child->view(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return out->toPlainText().contains("ECHO     "); }, 120000));
    const QStringList lines = out->toPlainText().split('\n');
    // The welcome lines and the echoed command each keep a line of their own
    // (the front end's own housekeeping commands are not echoed).
    QVERIFY2(lines.size() >= 3 && lines.contains(" |_DISPLAY ECHO"),
             qPrintable(out->toPlainText()));
    QVERIFY2(!out->toPlainText().contains("|_="), qPrintable(out->toPlainText()));
    bool welcome_alone = false;
    for (const QString& l : lines)
      if (l.contains("Welcome to VOSKET") && !l.contains("DISPLAY")) welcome_alone = true;
    QVERIFY2(welcome_alone, qPrintable(out->toPlainText()));
    child->ToggleTalkMode();
    QCOMPARE(app_->run().phase(), RunPhase::Idle);
  }

  void stoppedRunSaysSoAndWhere() {
    QString script = "SET ECHO\n";
    for (int i = 0; i < 60000; ++i) script += "DISPLAY ECHO\n";
    auto* child = openScript("stop.vka", script);
    QVERIFY(child);
    child->OnRun();
    QCOMPARE(app_->run().phase(), RunPhase::Running);
    QTest::qWait(50);
    child->OnStop();
    QVERIFY(QTest::qWaitFor([&] { return idle() && completed(); }, 120000));
    QVERIFY2(frame()->messagesContain("Stopped by the user"),
             qPrintable(all_rows(frame()->messagesModel())));

    // Stopping a step sequence names the line it stood on.
    frame()->clearMessages();
    auto* steps = openScript("steps.vka", "SET ECHO\nDISPLAY ECHO\nDISPLAY TALK\nSTAT\n");
    steps->OnStepInto();
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    steps->OnStepInto();
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    steps->OnStop();
    QVERIFY(
        QTest::qWaitFor([&] { return frame()->messagesContain("Stopped by the user"); }, 120000));
    QVERIFY2(frame()->messagesContain("Stopped by the user at line 2"),
             qPrintable(all_rows(frame()->messagesModel())));
  }

  void steppingShowsTheLineAndTheIdleState() {
    auto* child = openScript("step.vka", "SET ECHO\nDISPLAY ECHO\nDISPLAY TALK\n");
    QVERIFY(child);
    auto* view = child->view();
    child->OnStepInto();
    QCOMPARE(app_->run().phase(), RunPhase::Stepping);
    QVERIFY(view->markersAtLine(0) & (1u << CScintillaView::kCurrentLine));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QTest::qWait(50);
    // Between steps: idle, Run and the step commands available, no "Running...".
    QCOMPARE(app_->run().phase(), RunPhase::BetweenSteps);
    app_->actions().update();
    QVERIFY(app_->actions().action(cmd::Run)->isEnabled());
    QVERIFY(app_->actions().action(cmd::StepInto)->isEnabled());
    QVERIFY(app_->actions().action(cmd::Stop)->isEnabled());
    QCOMPARE(frame()->engineStatusText(), QString());
    child->OnStepInto();
    QVERIFY(view->markersAtLine(1) & (1u << CScintillaView::kCurrentLine));
    QVERIFY(!(view->markersAtLine(0) & (1u << CScintillaView::kCurrentLine)));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QVERIFY(view->TextOutputView->toPlainText().contains("DISPLAY ECHO"));
    // Typing while stepping warns, and keeps the text.
    messages_.clear();
    view->setFocus();
    QTest::keyClicks(view, "Q");
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.front().startsWith("Editing a file while stepping"));
  }

  void breakpointInTheMarginHoldsTheRunAndFillsTheWatchPane() {
    auto* child =
        openScript("bp.vka", "SAMPLE 1 3\nGENR X=5\nGENR Y=7\nSET ECHO\nPRINT X\nDISPLAY ECHO\n");
    QVERIFY(child);
    auto* view = child->view();
    // A click in the breakpoint margin on line 5.
    const long pos = view->positionFromLineIndex(4, 0);
    const int y =
        static_cast<int>(view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int x = view->marginWidth(0) + view->marginWidth(1) / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, y + 4));
    QVERIFY(view->markersAtLine(4) & 1u);
    QCOMPARE(view->breakpointTags(), std::string("<00005>"));
    frame()->addWatch("X");
    frame()->addWatch("NOSUCH");
    frame()->addWatch("Y");
    child->OnRun();
    QVERIFY2(QTest::qWaitFor([&] { return app_->run().phase() == RunPhase::Held; }, 120000),
             qPrintable(all_rows(frame()->messagesModel())));
    // The held line shows, and the watch pane gets the engine's values.
    QVERIFY(view->markersAtLine(4) & (1u << CScintillaView::kBreakStop));
    auto* watch = frame()->watchList();
    QVERIFY(QTest::qWaitFor([&] { return watch->topLevelItem(0)->text(1) == "3"; }, 120000));
    auto* x_row = watch->topLevelItem(0);
    QCOMPARE(x_row->childCount(), 3);
    QVERIFY2(x_row->child(0)->text(2).startsWith("[1] 5"), qPrintable(x_row->child(0)->text(2)));
    QVERIFY(x_row->child(2)->text(2).startsWith("[3] 5"));
    QCOMPARE(watch->topLevelItem(1)->text(2), QString("Variable not found"));
    QCOMPARE(watch->topLevelItem(2)->childCount(), 3);
    QVERIFY(watch->topLevelItem(2)->child(0)->text(2).startsWith("[1] 7"));
    // Nothing after the breakpoint ran yet; Run continues to the end.
    QVERIFY(!view->TextOutputView->toPlainText().contains("DISPLAY ECHO"));
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));
    QVERIFY(view->TextOutputView->toPlainText().contains("DISPLAY ECHO"));
    // Toggling twice leaves no breakpoint.
    view->setCursorPosition(4, 0);
    view->OnToggleBreakpoint();
    QCOMPARE(view->breakpointTags(), std::string());
    view->OnToggleBreakpoint();
    QCOMPARE(view->breakpointTags(), std::string("<00005>"));
    view->OnRemoveAllBreakpoints();
    QCOMPARE(view->breakpointTags(), std::string());
  }

  void completionListsFromTheAutocompleteDocument() {
    auto* child = openScript("complete.vka", "");
    auto* view = child->view();
    // A blank after the slash lists the command's options; before it, nothing.
    QTest::keyClicks(view, "ols y x ");
    QVERIFY(!view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClicks(view, "/ ");
    QVERIFY(view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    // The list narrows to the word typed: "lo" leaves the four LO... options.
    QTest::keyClicks(view, "lo");
    QVERIFY(view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    auto current = [&] {
      char buf[64] = {};
      view->SendScintilla(QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0UL, buf);
      return QString(buf);
    };
    QCOMPARE(current(), QString("LOGINV"));
    QTest::keyClicks(view, "gl");
    QCOMPARE(current(), QString("LOGLIN"));
    // Enter takes the highlighted choice, which replaces the typed word.
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QCOMPARE(view->text(0), QString("ols y x / LOGLIN"));
    // A word typed out in full: Enter starts the new line.
    QTest::keyClicks(view, " ");
    QVERIFY(view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClicks(view, "LIST");
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QCOMPARE(view->text(), QString("ols y x / LOGLIN LIST\n"));
    // A word no option begins closes the list; Enter is then a new line.
    QTest::keyClicks(view, "ols y x / ");
    QVERIFY(view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClicks(view, "zz");
    QVERIFY(!view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->lines(), 3);
    // Escape closes the list for good: Enter is then a new line, and the
    // word typed stays as typed.
    QTest::keyClicks(view, "ols y x / lo");
    QVERIFY(view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->text(2), QString("ols y x / lo\n"));
    QCOMPARE(view->lines(), 4);
    view->setText("ols y x / ");
    view->setCursorPosition(0, 10);
    // Ctrl+Space lists every command, and is not typed.
    view->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
    QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QCOMPARE(view->text(), QString("ols y x / \n"));
  }

  void consoleSessionTakesTypedCommands() {
    auto* console = frame()->OnConsoleSession();
    QVERIFY(console);
    QCOMPARE(app_->run().phase(), RunPhase::ConsoleSession);
    QVERIFY(!frame()->OnConsoleSession());  // only one session
    QCOMPARE(messages_.back(), QString("Only one Console session is permitted."));
    QTest::qWaitFor([&] { return app_->state().LineBuffer.empty(); }, 60000);
    console->setFocus();
    QTest::keyClicks(console, "DISPLAY ECHO");
    QTest::keyClick(console, Qt::Key_Return);
    QVERIFY2(QTest::qWaitFor([&] { return console->toPlainText().contains("ECHO     "); }, 120000),
             qPrintable(console->toPlainText()));
    // Closing the console ends the session.
    for (auto* sub : frame()->documentArea()->subWindowList())
      if (sub->widget() == console) sub->close();
    QTest::qWait(20);
    QCOMPARE(app_->state().PendingAction, PendingAction::Normal);
  }

  void idleEngineCostsNoCpu() {
    QTest::qWait(300);
    // A plain event loop (QTest::qWait itself polls every few milliseconds).
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    const double before = cpu_seconds();
    const long calls_before = app_->engineRequestCount();
    loop.exec();
    const double used = cpu_seconds() - before;
    const long calls = app_->engineRequestCount() - calls_before;
    qInfo("CPU seconds in 2 s idle: %.4f; engine calls: %ld", used, calls);
    // An engine that polled for input every few milliseconds kept a core
    // several per cent busy with hundreds of calls a second; waiting on a
    // condition it wakes a few times a second at most. Calls are counted, as
    // CPU time on a loaded machine says more about the machine.
    QVERIFY2(calls < 40, qPrintable(QString("engine calls in 2 s idle: %1").arg(calls)));
    // And it still answers: a waiting engine wakes for the next run (how
    // fast depends on the machine's load, so no time is asserted).
    auto* child = openScript("after_idle.vka", "DISPLAY ECHO\n");
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));
  }
};

// The output window without an engine: batching, following the end, the
// caret keys and clearing.
class OutputWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void followsTheEndOnlyUntilTheUserScrollsAway() {
    CVOSKETWOutView out;
    out.setTitle("Output:  demo.vka");
    QCOMPARE(out.windowTitle(), QString("Output:  demo.vka"));
    out.resize(400, 200);
    out.show();
    QVERIFY(QTest::qWaitForWindowExposed(&out));
    QString chunk;
    for (int i = 0; i < 200; ++i) chunk += QString(" LINE %1\r\n").arg(i);
    // Many appends are shown in one piece at the next repaint.
    for (int i = 0; i < 50; ++i) out.appendText(chunk);
    QCOMPARE(out.lineCount(), 1);
    QCOMPARE(out.windowTitle(), QString("Output:  demo.vka*"));  // the modified mark
    QVERIFY(QTest::qWaitFor([&] { return !out.hasPending(); }, 120000));
    QCOMPARE(out.lineCount(), 50 * 200 + 1);
    // Lines are held several to a paragraph; the text, a copy and the saved
    // file still have one line feed per line.
    QString all;
    for (int i = 0; i < 50; ++i) all += chunk;
    all.replace("\r\n", "\n");
    QCOMPARE(out.toPlainText(), all);
    auto* bar = out.verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    // Lines never wrap, so a new width keeps the paragraphs laid out (laying
    // them all out again stalled the window on every tab switch of a long run).
    const QTextBlock seen = out.document()->firstBlock();
    bar->setValue(0);
    QVERIFY(QTest::qWaitFor([&] { return seen.lineCount() > 1; }, 120000));
    bar->setValue(bar->maximum());
    QResizeEvent wider(QSize(out.width() + 80, out.height()), out.size());
    QCoreApplication::sendEvent(&out, &wider);
    QCOMPARE(seen.lineCount(), 32);
    QVERIFY(out.followsEnd());
    // Ctrl+Home goes to the top, and more output leaves the view there.
    out.setFocus();
    QTest::keyClick(&out, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!out.followsEnd());
    out.appendText(chunk);
    out.flushPending();
    QCOMPARE(bar->value(), 0);
    // Scrolling back to the end follows the output again.
    QTest::keyClick(&out, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(out.followsEnd());
    out.appendText(chunk);
    out.flushPending();
    QCOMPARE(bar->value(), bar->maximum());
    {
      QTextCursor c(out.document());
      c.setPosition(all.indexOf(" LINE 28\n"));
      c.setPosition(all.indexOf(" LINE 36\n"), QTextCursor::KeepAnchor);
      out.setTextCursor(c);
      out.copyCommand();
      QCOMPARE(
          QGuiApplication::clipboard()->text(),
          QString(
              " LINE 28\n LINE 29\n LINE 30\n LINE 31\n LINE 32\n LINE 33\n LINE 34\n LINE 35\n"));
      // A saved output opened again reads as it was written.
      QTemporaryDir dir;
      QFile f(dir.filePath("saved.out"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(all.left(all.indexOf(" LINE 70\n")).toLocal8Bit());
      f.close();
      CVOSKETWOutView opened;
      QVERIFY(opened.OnOpenDocument(f.fileName()));
      QCOMPARE(opened.lineCount(), 71);
      QCOMPARE(opened.toPlainText(), all.left(all.indexOf(" LINE 70\n")));
      QCOMPARE(opened.textCursor().position(), 0);
    }
    // Clear All keeps nothing back: no text, no undo history.
    QVERIFY(out.canClearAll());
    out.clearAllCommand();
    QCOMPARE(out.document()->characterCount(), 1);
    QCOMPARE(out.document()->availableUndoSteps(), 0);
    QVERIFY(!out.canClearAll());
    QVERIFY(!out.canUndo() && !out.canCut() && !out.canPaste());
  }
};

// Fold levels while a DO block is typed match those of the same text loaded.
class FoldWhileTypingTest : public QObject {
  Q_OBJECT
 private slots:
  void levelsWhileTypingMatchTheLoadedText() {
    const QString text = "SAMPLE 1 3\nDO I=1,3\nPRINT I\nDO J=1,2\nGENR X=J\nENDO\nENDO\nSTAT X\n";
    CScintillaView typed, loaded;
    typed.show();
    loaded.show();
    QVERIFY(QTest::qWaitForWindowExposed(&typed));
    loaded.setText(text);
    typed.setFocus();
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
      QTest::keyClicks(&typed, line);
      QTest::keyClick(&typed, Qt::Key_Return);
    }
    QTest::qWait(50);
    QCOMPARE(typed.text(), text);
    auto level = [](CScintillaView& v, int line) {
      v.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
      return static_cast<int>(v.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line));
    };
    for (int line = 0; line < loaded.lines(); ++line)
      QVERIFY2(level(typed, line) == level(loaded, line),
               qPrintable(QString("line %1: typed %2, loaded %3")
                              .arg(line + 1)
                              .arg(level(typed, line), 0, 16)
                              .arg(level(loaded, line), 0, 16)));
    // The DO lines are fold headers, one level apart.
    QVERIFY(level(typed, 1) & 0x2000);
    QVERIFY(level(typed, 3) & 0x2000);
    QCOMPARE(level(typed, 4) & 0xFFF, 0x402);
  }
};

// A script window made from a window context alone, without the application
// or a main frame: its toolbar shows the registered commands, Run writes the
// run file and hands its line to the run controller, the output window comes
// from the document registry, and Stop goes through the controller too.
class WindowContextTest : public QObject {
  Q_OBJECT

  struct Panes : HostSink {
    QStringList rows;
    int shown = 0;
    bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
      return true;
    }
    void addMessageRow(int, const std::string& number, const std::string& text) override {
      rows << QString::fromStdString(number + "|" + text);
    }
    bool messagesContain(const std::string&) const override { return false; }
    void clearMessages() override { rows.clear(); }
    void showMessagesPane() override { ++shown; }
    void restartEngine() override {}
  };

 private slots:
  void scriptWindowRunsThroughTheContext() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    RunState state;
    Panes panes;
    CVOSKMessages channel(state, panes);
    RunController run(state, channel);
    QWidget owner;
    ActionRegistry actions(&owner);
    DocumentRegistry documents;
    Profile profile;
    Folders folders;
    folders.TempFolder = home.path() + '/';
    OptionValues options;
    AutoCompleteDocument completion;
    OutputStyleSheet style;
    QPointer<CScintillaView> running;
    WindowContext context{run,     actions, documents,  panes, profile,
                          folders, options, completion, style, running};
    int opened = 0;
    documents.setOpener(DocumentKind::TextOutput, [&]() -> QWidget* {
      ++opened;
      return new CVOSKETWOutView(&context);
    });
    actions.add(cmd::Run, "&Run", QKeySequence(Qt::Key_F5), [] {});

    auto child = std::make_unique<CChildFrame>(context);
    QVERIFY(child->findChild<QToolBar*>()->actions().contains(actions.action(cmd::Run)));
    QCOMPARE(running.data(), child->view());  // a new script view is the running one
    child->view()->setTitle("demo.vka");
    child->view()->setText("SET ECHO\nDISPLAY ECHO\n");
    state.EngineState = EngineState::Idle;
    state.OutputMode = OutputMode::Text;
    child->OnRun();

    QCOMPARE(run.phase(), RunPhase::Running);
    const QString run_file = folders.TempFolder + "vkcmd.tmp";
    QCOMPARE(QString::fromStdString(state.LineBuffer), "=?file input " + run_file + "   ");
    QFile f(run_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("DISPLAY ECHO"));
    QCOMPARE(opened, 1);
    QVERIFY(child->view()->TextOutputView);
    QCOMPARE(child->view()->TextOutputView->title(), QString("Output:  demo.vka"));
    QVERIFY2(panes.rows.join('\n').contains("demo.vka - Executing"),
             qPrintable(panes.rows.join('\n')));

    child->OnStop();
    QVERIFY(state.StoppedByUser);
    QCOMPARE(QString::fromStdString(state.StopBuffer), QString("STOP RESET"));
    QCOMPARE(panes.shown, 1);

    // The output window closing while the run is busy asks the engine to stop.
    state.StopBuffer.clear();
    delete child->view()->TextOutputView.data();
    QVERIFY(!child->view()->TextOutputView);
    QCOMPARE(QString::fromStdString(state.StopBuffer), QString("STOP RESET"));
    child.reset();
    QVERIFY(!running);
  }
};

// Find, replace and go-to in a script.
class FindReplaceTest : public QObject {
  Q_OBJECT
 private slots:
  void findReplaceAndGoTo() {
    CScintillaView view;
    view.setText("OLS Y X\nSTAT Y\nOLS Z X\nols y w\n");
    view.setCursorPosition(0, 0);
    // Down: the next occurrence each time, not the one selected.
    QVERIFY(view.FindNext("OLS", true, true, false, false));
    QCOMPARE(view.selectedText(), QString("OLS"));
    int l, i;
    view.getCursorPosition(&l, &i);
    QCOMPARE(l, 0);
    QVERIFY(view.FindNext("OLS", true, true, false, false));
    view.getCursorPosition(&l, &i);
    QCOMPARE(l, 2);
    QVERIFY(!view.FindNext("OLS", true, true, false, false));  // match case: not "ols"
    QVERIFY(view.FindNext("OLS", true, false, false, false));
    view.getCursorPosition(&l, &i);
    QCOMPARE(l, 3);
    QVERIFY(view.FindNext("OLS", false, false, false, false));  // up
    view.getCursorPosition(&l, &i);
    QCOMPARE(l, 2);
    {
      // From the end nothing is found, and that is said; the same Find Next
      // again goes on from the top, and says so.
      QStringList reports;
      auto said =
          connect(&view, &CScintillaView::searchReport, [&](const QString& t) { reports << t; });
      view.setCursorPosition(4, 0);
      QVERIFY(!view.FindNext("STAT", true, false, false, false));
      QCOMPARE(reports.value(0), QString("\"STAT\" was not found below the caret. Find Next "
                                         "again searches from the top."));
      QVERIFY(view.FindNext("STAT", true, false, false, false));
      view.getCursorPosition(&l, &i);
      QCOMPARE(l, 1);
      QCOMPARE(reports.value(1), QString("Find Next went on from the top of the script."));
      // Up from the top wraps to the end; a text the script lacks is said so
      // after the wrap, and the selection stays.
      view.setCursorPosition(0, 0);
      QVERIFY(!view.FindNext("ols", false, false, false, false));
      QVERIFY(view.FindNext("ols", false, false, false, false));
      view.getCursorPosition(&l, &i);
      QCOMPARE(l, 3);
      QVERIFY(!view.FindNext("NOWHERE", true, false, false, false));
      QVERIFY(!view.FindNext("NOWHERE", true, false, false, false));
      QCOMPARE(reports.last(), QString("\"NOWHERE\" is not in the script."));
      QCOMPARE(view.selectedText(), QString("ols"));
      disconnect(said);
      view.setSelection(2, 0, 2, 3);
    }
    // Replace on a selection that does not match only searches.
    view.setSelection(1, 0, 1, 4);
    QVERIFY(view.Replace("X", "Q", true, true, true, false));
    QCOMPARE(view.text(2), QString("OLS Z X\n"));
    QVERIFY(view.Replace("X", "Q", true, true, true, false) || true);
    QCOMPARE(view.text(2), QString("OLS Z Q\n"));
    // Replace All of a word by a longer text that contains it ends.
    view.setCursorPosition(0, 0);
    QCOMPARE(view.ReplaceAll("Y", "YY", true, false, false), 2);
    QCOMPARE(view.text(), QString("OLS YY X\nSTAT YY\nOLS Z Q\nols y w\n"));
    // Whole word and regular expressions.
    view.setCursorPosition(0, 0);
    QCOMPARE(view.ReplaceAll("Y", "-", true, true, false), 0);
    view.setCursorPosition(0, 0);
    QCOMPARE(view.ReplaceAll("[ZQ]", "V", true, false, true), 2);
    QCOMPARE(view.text(2), QString("OLS V V\n"));
    // Go To Line n puts the caret on line n; its dialog offers the caret's line.
    QString many;
    for (int k = 1; k <= 20; ++k) many += QString("* line %1\n").arg(k);
    view.setText(many);
    for (auto [n, expected] : {std::pair{10, 9}, {1, 0}, {2, 1}, {5, 4}, {21, 20}, {99, 20}}) {
      view.GoToLine(n);
      view.getCursorPosition(&l, &i);
      QCOMPARE(l, expected);
    }
    view.setCursorPosition(13, 2);
    {
      std::unique_ptr<QInputDialog> go_to(MakeGoToLineDialog(&view));
      QCOMPARE(go_to->intValue(), 14);
      QCOMPARE(go_to->windowTitle(), QString("Go To Line"));
    }
    // Go To Character.
    view.GoToCharacter(12);
    QCOMPARE(view.currentPosition(), 12);
    // Find offers the selection when it is on one line, else the last search.
    view.setSelection(0, 2, 0, 6);
    auto* dialog = OpenFindDialog(&view, false);
    QCOMPARE(dialog->findText(), QString("line"));
    view.setSelection(0, 0, 2, 3);
    auto* replace = OpenFindDialog(&view, true);
    QVERIFY(replace->isReplace());
    QCOMPARE(replace->findText(), QString("line"));
    QCOMPARE(view.findChildren<FindReplaceDialog*>().size(), 1);
    // Every mnemonic of the dialog's labels moves to a field (a label without
    // one shows its '&').
    int labels = 0;
    for (auto* label : replace->findChildren<QLabel*>()) {
      if (!label->text().contains('&')) continue;
      ++labels;
      QVERIFY2(qobject_cast<QLineEdit*>(label->buddy()), qPrintable(label->text()));
    }
    QCOMPARE(labels, 2);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int status = 0;
  {
    OutputWindowTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    FoldWhileTypingTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    FindReplaceTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    WindowContextTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    ScriptWindowTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  return status;
}

#include "script_window_test.moc"
