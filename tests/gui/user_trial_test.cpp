// What a user trial of the windowed program found, offscreen with the real
// engine: keys that name one action each, Quit asking about output windows,
// completion that keeps the typed text, breakpoints after a READ from a file
// bringing the script forward, and a file named on the command line kept in
// Recent Files.
#include <unistd.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>
#include <map>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/action_registry.hpp"
#include "frontend/base/document_registry.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/workspace/messages_model.hpp"

using namespace vk::fe;

// Runs each test slot against a fresh CVOSKETWApp: init() builds and starts it and cleanup()
// destroys it, while the temporary home folder lasts as long as the test object. Qt Test finds the
// slots by name and runs initTestCase() once before them, so the environment is redirected before
// any application exists. The message observer answers No to what it is shown and keeps the text
// in messages_, which the tests read as a record of what was asked. Engine work goes on in the
// background, so tests wait with qWaitFor, which keeps the event loop running, before they check a
// result.
class UserTrialTest : public QObject {
  Q_OBJECT

 private:
  // Declared before app_, so it is destroyed after it: the folder is removed only once the
  // application is gone.
  QTemporaryDir home_;
  // Texts shown since the last clear(); init() empties it, and a test empties it again when only
  // later messages should count.
  QStringList messages_;
  // Null between cleanup() and the next start(); frame(), idle() and completed() use it without a
  // check, so they are valid only while an application exists.
  std::unique_ptr<CVOSKETWApp> app_;

  // Creates or overwrites a file in the home folder and returns its full path. The QFile closes on
  // return, so the bytes are written out before the caller opens the file.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(home_.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

  CMainFrame* frame() { return app_->mainFrame(); }
  bool idle() { return app_->state().EngineState == EngineState::Idle; }
  // The callers pair this with idle(), so a run counts as over only when the message is there and
  // the engine is idle again.
  bool completed() { return frame()->messagesContain("Completed - ("); }

  // Makes a new application the current one. The new object is built before the old one in app_ is
  // destroyed, so a test that restarts must reset app_ first. False means either that InitInstance
  // refused or that the engine did not become idle; init() tells an engine that is unavailable
  // from other failures.
  bool start(const QStringList& arguments) {
    app_ = std::make_unique<CVOSKETWApp>();
    if (!app_->InitInstance(arguments)) return false;
    (void)QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 120000);
    // The wait also ends on an unavailable engine or a timeout, so the state itself has to decide.
    return idle();
  }

  // Opens a script from the home folder and makes it ready for key input, or returns null. Qt
  // matches shortcuts against the active window, so the frame is activated and the editor focused
  // before a test sends keys such as Ctrl+W.
  CChildFrame* openScript(const QString& name, const QString& text) {
    auto* child = frame()->OpenScript(writeFile(name, text.toUtf8()));
    if (!child) return nullptr;
    frame()->activateWindow();
    (void)QTest::qWaitForWindowActive(frame());
    child->view()->setFocus();
    // Lets pending focus and activation events be handled before the caller types.
    QTest::qWait(20);
    return child;
  }

  // Gives the widget inside the current MDI window, which can be compared with a CChildFrame
  // pointer; null when no window is current.
  QWidget* activeDocument() {
    auto* sub = frame()->documentArea()->currentSubWindow();
    return sub ? sub->widget() : nullptr;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // Code that looks up HOME or XDG_CONFIG_HOME from here on gets the temporary folder, not the
    // folders of whoever runs the tests.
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
    // Set before start(), so the search for the engine already uses this folder when the
    // application comes up.
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
    if (!start({"vosketw"})) {
      if (app_->engineUnavailable()) QSKIP("the engine has no windowed mode");
      QFAIL("the engine did not become ready");
    }
    // Each test closes its windows without asking; the questions are back on.
    app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 0);
  }

  // The setting has to be written while the application still exists. app_ may be null here, since
  // a test that resets it can fail before it starts another.
  void cleanup() {
    if (app_) app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 1);
    app_.reset();
  }

  void everyKeyNamesOneAction() {
    // Two documents, one modified, and an output window: the frames' own
    // menus must not give Ctrl+W (or any key) a second action.
    auto* first = openScript("first.vka", "DISPLAY ECHO\n");
    auto* second = openScript("second.vka", "STATS X\n");
    QVERIFY(first && second);
    second->OpenOutputWindow();
    // Typing through key events is what marks the script as modified, which the Ctrl+W part below
    // relies on.
    QTest::keyClicks(second->view(), "SET ECHO ");
    QVERIFY(second->view()->isModified());
    const auto keys = ActionRegistry::keyOwners(frame());
    // Guards the at() below, and keeps the loop from passing on an empty map.
    QVERIFY(keys.count("Ctrl+W") && keys.count("Ctrl+F4"));
    for (const auto& [key, owners] : keys) {
      QStringList names;
      for (QAction* a : owners) names << a->text();
      // Qt triggers neither action when two enabled ones share a shortcut in the same context, so
      // a second owner would make the key do nothing.
      QVERIFY2(owners.size() == 1, qPrintable(key + ": " + names.join(", ")));
    }
    QCOMPARE(keys.at("Ctrl+W").front(), frame()->actions().action(cmd::FileClose));

    // Ctrl+W in the modified script asks about it, then closes it.
    frame()->documentArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    second->view()->setFocus();
    const int before = frame()->documentArea()->subWindowList().size();
    QTest::keyClick(second->view(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor(
        [&] { return frame()->documentArea()->subWindowList().size() == before - 1; }, 120000));
    // Exactly one message may name the script: none would mean a silent loss of the change, two a
    // repeated question.
    QVERIFY2(messages_.filter("second.vka").size() == 1, qPrintable(messages_.join('\n')));
  }

  void everyMenuLetterPicksOneItem() {
    // A letter shared by two items of one menu only moves between them, so
    // a menu opened with its key never reaches the second item.
    auto* child = openScript("letters.vka", "DISPLAY ECHO\n");
    QVERIFY(child);
    app_->actions().update();
    // Finds the letter after a single &, in lower case so that &S and &s clash. A double && is a
    // literal ampersand and is stepped over: "A && &B" gives b. Text without a marked letter gives
    // a null QChar.
    auto letter = [](const QString& text) {
      for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text[i + 1].toLower();
        ++i;
      }
      return QChar();
    };
    // A std::function, because the lambda calls itself for submenus and needs a name with a known
    // type to do so.
    std::function<void(const QString&, const QList<QAction*>&)> check =
        [&](const QString& where, const QList<QAction*>& actions) {
          // One map for each menu: the same letter may appear again in another menu or submenu.
          std::map<QChar, QString> seen;
          for (QAction* a : actions) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const QChar c = letter(a->text());
            if (!c.isNull()) {
              auto [it, fresh] = seen.emplace(c, a->text());
              // emplace keeps the earlier entry, so it->second names the item that had the letter
              // first. A failure returns from this lambda only, and the loop of the calling menu
              // goes on.
              QVERIFY2(fresh, qPrintable(where + ": \"" + it->second + "\" and \"" + a->text() +
                                         "\" share the letter " + c));
            }
            if (a->menu()) check(where + " > " + a->text(), a->menu()->actions());
          }
        };
    check("menu bar", frame()->menuBar()->actions());
  }

  void quitAsksAboutModifiedOutput() {
    auto* child = openScript("quit.vka", "DISPLAY ECHO\n");
    QVERIFY(child);
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));
    auto* out = child->view()->TextOutputView.data();
    QVERIFY(out);
    QVERIFY(out->isModified());
    // Drops what the run reported, so that only the questions asked by closing count.
    messages_.clear();
    // close() is true only if the frame accepted it: the answer No must not hold up quitting.
    QVERIFY(frame()->close());
    QVERIFY2(messages_.contains("Save changes to: " + out->title()),
             qPrintable(messages_.join('\n')));
    QCOMPARE(messages_.filter("Save changes to: " + out->title()).size(), 1);
  }

  void completionKeepsTheTypedText() {
    auto* child = openScript("complete.vka", "");
    auto* view = child->view();
    auto active = [&] { return view->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) != 0; };
    struct Case {
      const char* before;  // typed before Ctrl+Space
      const char* after;   // typed with the list open, before Enter
      const char* line;    // the line that results
    } cases[] = {
        {"OL", "S", "ols"},
        {"ols", "", "ols"},
        {"sm", "p", "smpl"},
        {"", "stat", "stat"},
    };
    // Each case types the first part, opens the list, types on to narrow it, and accepts with
    // Enter. "OL" and then "S" must give "ols": the typed letters are taken over by the listed
    // word, neither doubled nor lost.
    for (const auto& c : cases) {
      view->setText("");
      QTest::keyClicks(view, c.before);
      QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
      QVERIFY(active());
      QTest::keyClicks(view, c.after);
      QTest::keyClick(view, Qt::Key_Return);
      QCOMPARE(view->text(0).trimmed(), QString(c.line));
    }
    // The option list opens after "/ " of a command known by its catalogue word.
    view->setText("");
    QTest::keyClicks(view, "OLSQ Y X / ");
    QVERIFY(active());
    view->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
  }

  void breakpointAfterAReadHoldsAndShowsTheScript() {
    QFile data(QStringLiteral(VK_SOURCE_DIR "/examples/longley.txt"));
    QVERIFY(data.open(QIODevice::ReadOnly));
    // Placed in the same folder as the script copied below.
    writeFile("longley.txt", data.readAll());
    QFile example(QStringLiteral(VK_SOURCE_DIR "/examples/example.vka"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    auto* child = openScript("example.vka", QString::fromUtf8(example.readAll()));
    QVERIFY(child);
    auto* view = child->view();
    view->setCursorPosition(4, 0);  // OLSQ
    view->OnToggleBreakpoint();
    QCOMPARE(view->breakpointTags(), std::string("<00005>"));
    auto* out = child->OpenOutputWindow();  // the output window in front
    frame()->documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(out->parentWidget()));
    // Makes sure the script is not in front already, or the check after the hold would prove
    // nothing.
    QVERIFY(activeDocument() != child);
    child->OnRun();
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return app_->state().PendingAction == PendingAction::HeldAtBreakpoint; }, 120000),
        qPrintable(messages_.join('\n')));
    QVERIFY2(messages_.filter("Breakpoint has been removed").isEmpty(),
             qPrintable(messages_.join('\n')));
    QCOMPARE(view->breakpointTags(), std::string("<00005>"));
    // The held script is in front, with its line marked.
    QCOMPARE(activeDocument(), child);
    QVERIFY(view->markersAtLine(4) & (1 << CScintillaView::kCurrentLine));
    // A run from the held state goes on to the end of the script.
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));

    // A Messages row with a line number brings its script forward.
    frame()->documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(out->parentWidget()));
    QVERIFY(activeDocument() != child);
    auto* list = frame()->messagesList();
    frame()->addMessageRow(1, "6", " .WARNING. on the TEST line");
    frame()->messagesModel()->publish();
    // The row just added is the last one; its column 1 holds the line number that is read back
    // below.
    const QModelIndex row = list->model()->index(list->model()->rowCount() - 1, 2);
    emit list->clicked(row);
    QCOMPARE(activeDocument(), child);
    // The caret stands three lines above the marked line.
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    QCOMPARE(line, std::max(0, row.siblingAtColumn(1).data().toString().trimmed().toInt() - 4));
    QVERIFY(view->markersAtLine(5) & (1u << CScintillaView::kMessageLine));
  }

  // Supplies the rows for the test below; init() and cleanup() run around each, so both start with
  // a new application.
  void stopBetweenStepsLeavesNoHalfRun_data() {
    QTest::addColumn<int>("pause");
    QTest::newRow("run at once") << 0;
    QTest::newRow("run after a pause") << 1500;
  }

  void stopBetweenStepsLeavesNoHalfRun() {
    QFETCH(int, pause);
    QFile data(QStringLiteral(VK_SOURCE_DIR "/examples/longley.txt"));
    QVERIFY(data.open(QIODevice::ReadOnly));
    writeFile("longley.txt", data.readAll());
    QFile example(QStringLiteral(VK_SOURCE_DIR "/examples/example.vka"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    auto* child = openScript("example.vka", QString::fromUtf8(example.readAll()));
    QVERIFY(child);
    auto& st = app_->state();
    // Three steps: the comments and the READ.
    for (int i = 0; i < 3; ++i) {
      child->OnStepInto();
      QVERIFY(QTest::qWaitFor([&] { return st.EngineState == EngineState::Idle; }, 120000));
    }
    child->OnStop();
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QTest::qWait(pause);
    messages_.clear();
    child->OnRun();
    auto* out = child->view()->TextOutputView.data();
    QVERIFY(out);
    QString text;
    // text lives outside the lambda, so the checks below and the failure message see the output as
    // last polled.
    const bool ended = QTest::qWaitFor(
        [&] {
          // Output still waiting in the view would be missing from toPlainText(), so it is flushed
          // on each poll.
          out->flushPending();
          text = out->toPlainText();
          return text.contains("|_STOP") && idle();
        },
        120000);
    QVERIFY2(ended, qPrintable(text));
    QVERIFY2(text.contains("OLS ESTIMATION"), qPrintable(text));
    // The run starts from a clean engine: the stepped READ left nothing behind.
    QVERIFY2(!text.contains("CURRENTLY EXISTS"), qPrintable(text));
  }

  void droppedFilesOpenAsFileOpenWould() {
    auto* child = openScript("target.vka", "STATS X\n");
    QVERIFY(child);
    const QString path = writeFile("dropped.vka", "DISPLAY ECHO\n");
    auto drop = [&](QWidget* on, const QString& file) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(file)});
      // As a drag does: it enters (and is taken), then it is dropped.
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(on, &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(on, &event);
      return event.isAccepted();
    };
    // On the editor of another script: the file opens, the script is not changed.
    QVERIFY(drop(child->view(), path));
    QCOMPARE(frame()->windowTitle(), QString("VOSKET - dropped.vka"));
    // Unchanged text shows that the editor did not insert the dropped path, as a text widget
    // might.
    QCOMPARE(child->view()->text(), QString("STATS X\n"));
    QVERIFY(!child->view()->isModified());
    QVERIFY(RecentFiles(app_->profile()).contains(path));
    // On the frame itself.
    frame()->documentArea()->closeActiveSubWindow();
    // The window from the first drop was closed just above, so this drop has to open the file
    // again.
    QVERIFY(drop(frame(), path));
    QCOMPARE(frame()->windowTitle(), QString("VOSKET - dropped.vka"));
  }

  void aNewRunClosesTheGraphsOfTheRunBefore() {
    auto* child = openScript("graphs.vka",
                             "SMPL 1 8\nGENR X=TIME(0)\nGENR Y=X*X\nGENR Z=X+1\n"
                             "GRAPH Y X\nGRAPH Z X\n");
    QVERIFY(child);
    auto graphs = [&] { return app_->documents().documents(DocumentKind::Graph).size(); };
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));
    const auto first_run = graphs();
    // With no graphs at all the comparison below would hold for 0 and 0 and prove nothing.
    if (first_run == 0) QSKIP("no graph was plotted (gnuplot is missing)");
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return completed() && idle(); }, 120000));
    // The earlier run's windows close (and go) as the new run starts.
    QVERIFY2(
        QTest::qWaitFor([&] { return graphs() == first_run; }, 120000),
        qPrintable(QString("%1 graph windows after two runs of %2").arg(graphs()).arg(first_run)));
  }

  void fileNamedOnTheCommandLineIsARecentFile() {
    app_.reset();
    const QString path = writeFile("named.vka", "DISPLAY ECHO\n");
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home_.path()));
    // The result is kept and checked only after the working folder is restored, because a failing
    // QVERIFY leaves the function at once.
    const bool started = start({"vosketw", "named.vka"});
    QDir::setCurrent(cwd);
    QVERIFY(started);
    QVERIFY2(RecentFiles(app_->profile()).contains(path),
             qPrintable(RecentFiles(app_->profile()).join('\n')));
  }
};

// The QApplication is built before the test object and outlives it, as widgets need one throughout
// their life.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  UserTrialTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "user_trial_test.moc"
