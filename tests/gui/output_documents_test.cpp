// The program's documents offscreen, with the real engine: a run shown as
// formatted output, graphs the engine writes rendered by gnuplot, written
// data files, documents opened by kind, and the desktop files.
#include <QCheckBox>
#include <QDockWidget>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/procedure_chooser.hpp"
#include "frontend/app/start_windows.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/welcome_dialog.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/action_registry.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/xml_stream_view.hpp"
#include "frontend/graphs/graph_window.hpp"
#include "frontend/workspace/messages_model.hpp"

using namespace vk::fe;

namespace {
// Joins the message column of all rows, one per line, so that a failed run can print what the
// engine reported.
QString all_rows(MessagesModel* list) {
  QString out;
  for (int i = 0; i < list->rows(); ++i) out += list->text(i, MessagesModel::MessageColumn) + '\n';
  return out;
}
}  // namespace

// Qt Test calls the private slots in the order they are declared, with init() before and cleanup()
// after a test function. The program is rebuilt for each of them, but home_ lasts for the whole
// object, so files and profile values left by one test are still there for the next. A test that
// stores a start-up option therefore has to put it back if later tests depend on it.
class OutputDocumentsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QStringList messages_;
  // The button that answers message boxes. init() does not reset it, so a test that changes it to
  // Yes has to set it back to No before it ends.
  QMessageBox::StandardButton reply_ = QMessageBox::No;
  QStringList dialogs_;  // the modal dialogs shown, by object name
  // Decides the result of a modal dialog; when empty, the dialog is rejected. Answers often
  // capture locals of the test that set them, so init() clears this before the next test starts.
  std::function<int(QDialog&)> dialog_answer_;
  std::unique_ptr<CVOSKETWApp> app_;

  // A fresh program with these arguments, idle.
  void restart(const QStringList& arguments) {
    // The old program is destroyed before the new one is built; assigning make_unique straight to
    // app_ would let both exist for a moment. The lists are cleared after that, so anything
    // recorded during shutdown is not taken for part of the new start.
    app_.reset();
    messages_.clear();
    dialogs_.clear();
    app_ = std::make_unique<CVOSKETWApp>();
    QVERIFY(app_->InitInstance(arguments));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
  }
  QWidget* activeWidget() {
    auto* sub = frame()->documentArea()->activeSubWindow();
    // Null when no document window is active. Callers pass the result to qobject_cast, which
    // accepts null and returns null.
    return sub ? sub->widget() : nullptr;
  }

  // The name may contain folders, but they must exist already, because opening a file does not
  // create them. The QFile closes as it goes out of scope, so the text is on disk by the time the
  // caller uses the returned path.
  QString writeFile(const QString& name, const QByteArray& text) {
    const QString path = QDir(home_.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }
  CMainFrame* frame() { return app_->mainFrame(); }
  bool idle() { return app_->state().EngineState == EngineState::Idle; }
  // Searches the whole message list, so a line from an earlier run counts as well. Callers that
  // want a particular run have to clear the list first, as runScript() does.
  bool completed() { return frame()->messagesContain("Completed - ("); }
  bool runScript(CChildFrame* child) {
    // Without this, the completion line of the previous run would end the wait below at once, and
    // a second run would be judged before it had finished.
    frame()->clearMessages();
    child->OnRun();
    // Both conditions are needed: the completion line shows that the script ran to its end, and
    // the idle state that the engine can take the next command. The result is false after two
    // minutes without both.
    return QTest::qWaitFor([&] { return completed() && idle(); }, 120000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // The environment is changed here, before init() builds the first program, so that settings,
    // data files and desktop entries go to the temporary home and the real user's files are left
    // alone.
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home_.path()).filePath("data").toUtf8());
    // Message boxes are answered at once with reply_ and their text is kept in messages_, so no
    // test waits for a click. Tests check both the wording and the number of boxes, and clear the
    // list just before the action they examine.
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return reply_;
        });
    set_dialog_observer([this](QDialog& d) {
      dialogs_ << d.objectName();
      // The object name is recorded before the answer runs, so dialogs_ also lists dialogs that
      // the answer function rejects or does not recognise.
      return dialog_answer_ ? dialog_answer_(d) : int(QDialog::Rejected);
    });
  }

  void init() {
    messages_.clear();
    dialogs_.clear();
    dialog_answer_ = nullptr;
    // The search folder must be known before InitInstance, which starts the engine. VK_ENGINE_DIR
    // is a macro set by the build.
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
    app_ = std::make_unique<CVOSKETWApp>();
    QVERIFY(app_->InitInstance({"vosketw"}));
    // Start-up can end in two ways, and waiting for idle alone would use up the full two minutes
    // when the engine can't be used. The result of the wait is ignored because the next two lines
    // tell the cases apart: unavailable skips the test, and a timeout fails the idle check.
    QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 120000);
    if (app_->engineUnavailable()) QSKIP("the engine has no windowed mode");
    QVERIFY(idle());
  }

  void cleanup() {
    // The value has to be written while the program still owns its profile. The reset then leaves
    // app_ empty, so init() never builds a new program beside an old one.
    app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 1);
    app_.reset();
  }

  void formattedRunShowsTables() {
    // The script reads longley.txt by its bare name, so the data file is placed in the same folder
    // as the script.
    QFile::copy(QStringLiteral(VK_SOURCE_DIR "/examples/longley.txt"),
                QDir(home_.path()).filePath("longley.txt"));
    QFile script(QStringLiteral(VK_TEST_DATA_DIR "/olsq_longley.vka"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    auto* child = frame()->OpenScript(writeFile("olsq_longley.vka", script.readAll()));
    QVERIFY(child);
    // Use Formatted Output switches the next run to the formatted window.
    app_->state().setOutputMode(OutputMode::Text);
    QVERIFY(app_->actions().trigger(cmd::UseFormattedOutput));
    QCOMPARE(app_->state().OutputMode, OutputMode::Formatted);
    QVERIFY2(runScript(child), qPrintable(all_rows(frame()->messagesModel())));
    // A run creates the window for its output mode and not the other one, so after a formatted run
    // the text view pointer must still be null.
    CXMLStreamView* view = child->view()->FormattedOutputView;
    QVERIFY(view);
    QVERIFY(!child->view()->TextOutputView);
    QCOMPARE(view->title(), QString("Output: olsq_longley.vka"));
    const QString html = view->bodyHtml();
    // Two regression tables, statistics, analysis of variance, the PRINT listing.
    QCOMPARE(html.count("class=\"OLSREGRESS\""), 2);
    // The script's comment line holds <with> and &, which must be escaped in the HTML or they
    // would be taken as markup. The plain text checked further down has to show the same
    // characters unescaped.
    for (const char* t : {"class=\"STATISTICS\"", "class=\"ANOVA\"", "class=\"PRINT\"",
                          "class=\"RUNS\"", "p-Value (   9 DF)", "&lt;with&gt; &amp;"})
      QVERIFY2(html.contains(t), t);
    QVERIFY(view->toPlainText().contains("Standardised Coefficient"));
    // Comments, commands and plain lines each stay on a line of their own.
    QStringList lines = view->toPlainText().split('\n');
    // Blanks around a line don't matter here, but line breaks do. QStringList::contains compares
    // whole entries, so two commands run together on one line would match neither expected string.
    for (QString& l : lines) l = l.trimmed();
    for (const char* line :
         {"* Longley data: regression <with> & \"odd\" text", "READ(longley.txt) / NAMES",
          "TEST PRICEDEF=0", "PRINT EMPLOY GNP", "STOP"})
      QVERIFY2(lines.contains(QString(line)),
               qPrintable(QString(line) + " in:\n" + view->toPlainText()));
    // Housekeeping commands of the run are not the user's output.
    QVERIFY2(!html.contains("FILE CD") && !html.contains("DUMP WELCOME"), qPrintable(html));

    // Saved as HTML without losing the old file on failure; read back as a page.
    const QString out = QDir(home_.path()).filePath("run.out");
    QVERIFY(view->OnSaveDocument(out));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The start and end tags are checked on the bytes in the file rather than on the view, which
    // also shows that the page was written to its end.
    QVERIFY(saved.startsWith("<HTML><BODY>") && saved.endsWith("</BODY></HTML>"));
    QVERIFY(saved.contains("OLSREGRESS"));
    QVERIFY(!view->isModified());
  }

  // Qt Test calls this function first and then runs the test of the same name once per row, with
  // init() and cleanup() around each row.
  void graphOfARunIsDrawnAndShown_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("home folder") << QString();
    // The engine names its graph and data files to the program by their full
    // paths, which here run past 200 characters.
    QTest::newRow("deep folder") << QString("work folder of a long project name/").repeated(6);
  }
  void graphOfARunIsDrawnAndShown() {
    // The pictures are drawn by an external gnuplot, so without it on the path the test is skipped
    // instead of failing.
    if (QStandardPaths::findExecutable("gnuplot").isEmpty()) QSKIP("no gnuplot");
    QFETCH(QString, folder);
    // For the first row the folder is empty, and "." stands for the home folder itself. For the
    // second row all six nested folders are created, which writeFile() would not do.
    QVERIFY(QDir(home_.path()).mkpath(folder.isEmpty() ? "." : folder));
    // Guards the purpose of the deep row: if the folder name were shortened, the test would fail
    // here and not quietly stop covering long paths.
    QVERIFY(QDir(home_.path()).filePath(folder).size() > (folder.isEmpty() ? 0 : 200));
    app_->state().setOutputMode(OutputMode::Text);
    auto* child =
        frame()->OpenScript(writeFile(folder + "plots.vka",
                                      "READ Y X\n1 1\n2 2\n3 3\n5 4\n$END\nOLSQ Y X / GNUPLOT\n"
                                      "WRITE(written data.txt) Y X\n"));
    QVERIFY(child);
    QVERIFY2(runScript(child), qPrintable(all_rows(frame()->messagesModel())));
    // The residual plot and the actual-versus-fitted plot, each in its window.
    QList<CGraphView*> graphs;
    // The document list holds plain QWidget pointers, so each one is cast, and anything that is
    // not a graph view is left out before the count is checked.
    for (QWidget* w : app_->documents().documents(DocumentKind::Graph))
      if (auto* g = qobject_cast<CGraphView*>(w)) graphs << g;
    QCOMPARE(graphs.size(), 2);
    QStringList titles;
    for (CGraphView* g : graphs) {
      QVERIFY2(g->hasPicture(), qPrintable(g->picturePath() + " " + QDir::currentPath() + " " +
                                           messages_.join("\n")));
      QCOMPARE(g->pictureSize(), QSize(800, 600));
      QVERIFY(g->scriptPath().endsWith(".GNU"));
      titles << g->documentTitle();
    }
    // Sorting makes the comparison independent of the order in which the two graph windows were
    // opened.
    titles.sort();
    QCOMPARE(titles, QStringList({"Actual Versus Fitted", "Residual Plot"}));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    // The written file joins the workspace, in its Data folder.
    QTreeWidget* ws = frame()->workspaceList();
    // The script writes "written data.txt", while the workspace lists it with capitals as "Written
    // Data.txt". The search is recursive because the item sits below the Data folder and not at
    // the top level.
    const auto found = ws->findItems("Written Data.txt", Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(found.size() == 1, qPrintable(QString::number(found.size())));
    QCOMPARE(found.front()->parent()->text(0), QString("Data"));
    const QFileInfo written(QString::fromStdString(
        app_->workspaceWindows()->workspace().GetItemPath("Written Data.txt")));
    QVERIFY(written.isAbsolute());
    // This check has to precede the next one: canonicalFilePath() returns an empty string for a
    // file that does not exist, so two missing files would compare as equal.
    QVERIFY(written.exists());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would give one file two different absolute paths.
    QCOMPARE(
        written.canonicalFilePath(),
        QFileInfo(QDir(home_.path()).filePath(folder + "written data.txt")).canonicalFilePath());
  }

  void documentsOpenInTheWindowOfTheirKind() {
    const QString script = writeFile("kinds.vka", "OLSQ Y X\n");
    // The extension says script but the first line starts with the " |_" echo of engine output, so
    // this file is expected in an output window, with a message saying so.
    const QString echoed = writeFile("echoed.vka", " |_OLSQ Y X\n OLS ESTIMATION\n");
    // This file and text.out below share the extension .out. The HTML at the start of this one is
    // what sends it to the formatted view, while the other opens as plain text.
    const QString page = writeFile("page.out",
                                   "<HTML><BODY><div class=\"piece\">Saved "
                                   "page</div></BODY></HTML>");
    const QString text = writeFile("text.out", " OLS ESTIMATION\n");
    // The graph script refers to D9.GNU by its bare name, so the data file has to lie in the same
    // folder before the script is opened and drawn.
    writeFile("D9.GNU", "1\n2\n");
    const QString graph = writeFile("G9.gnu", "set title \"Nine\"\nplot \"D9.GNU\" w l\n");
    // OpenFileByExtension returns 1 when a document was opened and 0 when it was refused or
    // failed. The window type is then read from the active subwindow, which is the one just
    // opened.
    QCOMPARE(app_->OpenFileByExtension(script), 1);
    QVERIFY(qobject_cast<CChildFrame*>(frame()->documentArea()->activeSubWindow()->widget()));
    // The frame's title names the active document.
    QVERIFY2(frame()->windowTitle().startsWith("VOSKET - ") &&
                 frame()->windowTitle().contains("kinds.vka"),
             qPrintable(frame()->windowTitle()));
    QCOMPARE(app_->OpenFileByExtension(echoed), 1);
    auto* plain =
        qobject_cast<CVOSKETWOutView*>(frame()->documentArea()->activeSubWindow()->widget());
    QVERIFY(plain);
    QVERIFY(plain->toPlainText().contains("OLS ESTIMATION"));
    QVERIFY(messages_.join('\n').contains("appears to contain VOSKET output"));
    QCOMPARE(app_->OpenFileByExtension(page), 1);
    auto* formatted =
        qobject_cast<CXMLStreamView*>(frame()->documentArea()->activeSubWindow()->widget());
    QVERIFY(formatted);
    QVERIFY(formatted->toPlainText().contains("Saved page"));
    QCOMPARE(app_->OpenFileByExtension(text), 1);
    QVERIFY(qobject_cast<CVOSKETWOutView*>(frame()->documentArea()->activeSubWindow()->widget()));
    if (!QStandardPaths::findExecutable("gnuplot").isEmpty()) {
      QCOMPARE(app_->OpenFileByExtension(graph), 1);
      auto* g = qobject_cast<CGraphView*>(frame()->documentArea()->activeSubWindow()->widget());
      QVERIFY(g && g->hasPicture());
      QCOMPARE(g->documentTitle(), QString("G9.gnu"));
      // A script from outside that runs a shell command asks first: No opens
      // nothing and runs nothing, Yes draws it.
      const QString marker = QDir(home_.path()).filePath("ran.txt");
      // The touch command creates the marker file, so the marker's existence tells whether the
      // script was executed. It must be missing after No and present after Yes.
      const QString outside = writeFile(
          "outside.gnu", QByteArray("system \"touch ") + marker.toUtf8() + "\"\nplot x\n");
      // Counted before the refused open, so that an empty window left behind by the refusal would
      // show up as a difference.
      const int windows = int(frame()->documentArea()->subWindowList().size());
      messages_.clear();
      QCOMPARE(app_->OpenFileByExtension(outside), 0);
      QVERIFY2(messages_.join('\n').contains("runs commands outside gnuplot"),
               qPrintable(messages_.join('\n')));
      QVERIFY(!QFileInfo::exists(marker));
      QCOMPARE(int(frame()->documentArea()->subWindowList().size()), windows);
      reply_ = QMessageBox::Yes;
      QCOMPARE(app_->OpenFileByExtension(outside), 1);
      // Set back at once, because the member keeps its value and the following steps and tests
      // expect No.
      reply_ = QMessageBox::No;
      QVERIFY(QFileInfo::exists(marker));
      g = qobject_cast<CGraphView*>(frame()->documentArea()->activeSubWindow()->widget());
      QVERIFY(g && g->hasPicture());
    }
    // Save All saves the scripts and outputs, not the graphs.
    CScintillaView* edited = nullptr;
    // Several script windows may be open, among them the one the program makes at start-up, so the
    // right one is found by its path.
    for (QWidget* w : app_->documents().documents(DocumentKind::Script))
      if (auto* c = qobject_cast<CChildFrame*>(w); c && c->view()->path() == script)
        edited = c->view();
    QVERIFY(edited);
    edited->setText("OLSQ Y X Z\n");
    QVERIFY(app_->actions().trigger(cmd::FileSaveAll));
    QFile saved(script);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Read back from disk, not from the editor, to show that the command wrote the changed text to
    // the file.
    QCOMPARE(saved.readAll(), QByteArray("OLSQ Y X Z\n"));
    messages_.clear();
    QCOMPARE(app_->OpenFileByExtension(writeFile("noextension", "x")), 0);
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.front().startsWith("This file has no file extension."));
    // Opened files enter the recent-file list.
    QVERIFY(RecentFiles(app_->profile()).contains(text));
  }

  void analyticsMenuAsksTheEngineForItsVariables() {
    app_->state().setOutputMode(OutputMode::Text);
    // Stepped lines leave their variables in the engine.
    auto* child = frame()->OpenScript(
        writeFile("vars.vka", "SMPL 1 3\nGENR Y = 1\nGENR X = 2\nGENR Z = X*2\nSTOP\n"));
    QVERIFY(child);
    // Four steps run SMPL and the three GENR lines; STOP is not stepped. Each step waits until the
    // engine is idle and PendingInput is empty, since being idle while lines are still queued does
    // not mean that the step is over.
    for (int i = 0; i < 4; ++i) {
      child->OnStepInto();
      QVERIFY(
          QTest::qWaitFor([&] { return idle() && app_->state().PendingInput.empty(); }, 120000));
    }
    // The echoes of the front end's own commands are not in the user's output.
    const QString text = child->view()->TextOutputView->toPlainText();
    // Lines the front end sends for itself start with "=", as in "=set nooutput", and would be
    // echoed as "|_=". The user's own lines are echoed without that sign, so the two can be told
    // apart.
    QVERIFY2(text.contains("GENR Z = X*2") && !text.contains("|_="), qPrintable(text));
    struct Launch {
      std::string group, title, templ;
      std::vector<std::string> variables;
      bool step = true;
    };
    std::vector<Launch> launches;
    // Stands in for the analysis wizard and copies what it is given, so that the values can be
    // checked after the call has returned.
    frame()->setWizardLauncher(
        [&](const PendingAnalysis& a, const std::vector<std::string>& vars, bool step) {
          launches.push_back({a.Group, a.Title, a.Template, vars, step});
          return 3;  // the user cancelled
        });
    QVERIFY(app_->actions().trigger(55350));  // Ordinary Least Squares > Ridge Regression
    // The launch needs the list of variables from the engine, so it can come some time after the
    // trigger returns.
    QVERIFY(QTest::qWaitFor([&] { return !launches.empty(); }, 120000));
    QCOMPARE(launches.size(), std::size_t(1));
    QCOMPARE(launches[0].group, std::string("Ordinary Least Squares"));
    QCOMPARE(launches[0].title, std::string("Ridge Least Squares"));
    QCOMPARE(launches[0].templ, std::string("@@ols|/|ridge=|"));
    // The engine's answer is held as one string with a bar around each name, and "|Y|X|Z|" is
    // split into the three entries Y, X and Z for the launcher.
    QCOMPARE(QString::fromStdString(app_->state().ActiveVariables), QString("|Y|X|Z|"));
    QCOMPARE(launches[0].variables, (std::vector<std::string>{"Y", "X", "Z"}));
    // A command chosen from the menu launches with step false, whereas the procedure chooser
    // tested further down launches with step true.
    QVERIFY(!launches[0].step);
    // A cancelled launch leaves the program idle with plain output.
    QCOMPARE(app_->state().EngineState, EngineState::Idle);
    QCOMPARE(app_->state().OutputMode, OutputMode::Text);
    QCOMPARE(app_->state().RunMode, RunMode::None);
    QCOMPARE(app_->state().PendingAction, PendingAction::Normal);
    // The query's own output goes to no window.
    QVERIFY(!child->view()->TextOutputView->toPlainText().contains("DATANAME"));
    // The menu lists the command under its submenu.
    QMenu* analytics = nullptr;
    // The menu is found by its text, which includes the & that marks the access key.
    for (QAction* m : frame()->menuBar()->actions())
      if (m->text() == "&Analytics") analytics = m->menu();
    QVERIFY(analytics);
    QStringList top;
    for (QAction* a : analytics->actions()) top << a->text();
    QVERIFY(top.contains("Ordinary Least Squares") && top.contains("Forecasting"));
  }

  void analyticsAfterARunOffersTheRunsVariables() {
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(
        writeFile("ran.vka", "SMPL 1 4\nGENR Y = 1\nGENR X = 2\nGENR LOGX = LOG(X)\n"));
    QVERIFY(child);
    QVERIFY2(runScript(child), qPrintable(all_rows(frame()->messagesModel())));
    std::vector<std::vector<std::string>> offered;
    frame()->setWizardLauncher(
        [&](const PendingAnalysis&, const std::vector<std::string>& vars, bool) {
          offered.push_back(vars);
          return 3;  // the user cancelled
        });
    QVERIFY(app_->actions().trigger(55350));
    QVERIFY(QTest::qWaitFor([&] { return !offered.empty(); }, 120000));
    // The names come in the order in which the script creates them, not alphabetically. SMPL sets
    // the sample range and adds no name.
    QCOMPARE(offered.front(), (std::vector<std::string>{"Y", "X", "LOGX"}));
    // A second run of the script starts from the same state and ends the same.
    offered.clear();
    // runScript() clears the messages first, so this waits for the second run's own completion
    // line. Emptying the list of offers beforehand does the same for the launcher.
    QVERIFY2(runScript(child), qPrintable(all_rows(frame()->messagesModel())));
    QVERIFY(app_->actions().trigger(55350));
    QVERIFY(QTest::qWaitFor([&] { return !offered.empty(); }, 120000));
    QCOMPARE(offered.front(), (std::vector<std::string>{"Y", "X", "LOGX"}));
  }

  void startShowsTheWelcomeUnlessAFileIsGiven() {
    // A fresh profile: no demonstration installed, so the welcome dialog,
    // then a script with its output window.
    QVERIFY2(dialogs_.contains("CWelcome1"), qPrintable(dialogs_.join(',')));
    QVERIFY(qobject_cast<CChildFrame*>(activeWidget()));
    QCOMPARE(app_->profile().getInt("Options\\Other", "RunDemo", 0), 0);
    // Its autoload box writes the profile at every click.
    dialog_answer_ = [](QDialog& d) {
      // The answer clicks the box and then rejects the dialog. The profile still holds 1
      // afterwards, so the setting is saved by the click and does not depend on how the dialog is
      // closed.
      if (auto* w = qobject_cast<CWelcome1*>(&d)) w->autoloadBox()->click();
      return int(QDialog::Rejected);
    };
    QCOMPARE(frame()->OnShowWelcome(), int(CWelcome1::None));
    QCOMPARE(app_->profile().getInt("Options\\Environment", "Autoload", 0), 1);
    dialog_answer_ = nullptr;
    // Autoload without a path: the failure message, then the welcome dialog.
    app_->profile().setString("Options\\Environment", "AutoloadPath", "");
    // The new program reads the settings left by the old one, since both use the same
    // configuration folder. Autoload is 1 here and its path is empty.
    restart({"vosketw"});
    QVERIFY2(messages_.contains(kAutoloadFailed), qPrintable(messages_.join('\n')));
    QVERIFY(dialogs_.contains("CWelcome1"));
    // Switched off again, otherwise the restarts below and the tests after this one would also try
    // to autoload.
    app_->profile().setInt("Options\\Environment", "Autoload", 0);
    // A file on the command line: no welcome, no default script.
    const QString script = writeFile("given.vka", "STAT X\n");
    restart({"vosketw", script});
    QVERIFY(!dialogs_.contains("CWelcome1"));
    auto* child = qobject_cast<CChildFrame*>(activeWidget());
    QVERIFY(child && child->view()->path() == script);
    // Exactly one script is open, the one from the command line. A default script opened beside it
    // would make the count 2.
    QCOMPARE(app_->documents().documents(DocumentKind::Script).size(), qsizetype(1));
    // WindowMode 1: a console session instead of the script and output.
    app_->profile().setInt("Options\\Environment", "WindowMode", 1);
    restart({"vosketw"});
    QVERIFY(frame()->consoleView());
    QVERIFY(app_->documents().documents(DocumentKind::Script).isEmpty());
    // ... but never after $install, which writes WindowMode 0 back.
    restart({"vosketw", "$install"});
    QVERIFY(!frame()->consoleView());
    QCOMPARE(app_->profile().getInt("Options\\Environment", "WindowMode", -1), 0);
  }

  void writeVariablesAndConsoleHaveTheirOwnCommands() {
    // F12 and F11 are read from the registered actions, so a changed or lost shortcut fails here
    // without any key being pressed.
    QCOMPARE(app_->actions().action(cmd::WriteOrPrintActiveVariables)->shortcut(),
             QKeySequence(Qt::Key_F12));
    QCOMPARE(app_->actions().action(cmd::ConsoleSession)->shortcut(), QKeySequence(Qt::Key_F11));
    std::vector<std::pair<std::string, std::string>> launches;
    frame()->setWizardLauncher(
        [&](const PendingAnalysis& a, const std::vector<std::string>&, bool) {
          launches.emplace_back(a.Group + "/" + a.Title, a.Template);
          return 3;
        });
    // Also "Variables..." on the Wizards button's menu.
    QAction* button = app_->actions().action(cmd::WizardsButton);
    QVERIFY(button && button->menu() && frame()->toolBar("Standard")->actions().contains(button));
    // value(0) returns null for an empty list, where at(0) would be out of range, so a menu with
    // no entries fails the next check instead of crashing.
    QAction* variables = button->menu()->actions().value(0);
    QVERIFY(variables && variables->text() == "Variables...");
    variables->trigger();
    // Already true when the trigger returns, before the engine has answered. The launch itself is
    // waited for below.
    QCOMPARE(app_->state().OutputMode, OutputMode::Text);
    QVERIFY(QTest::qWaitFor([&] { return !launches.empty(); }, 120000));
    QCOMPARE(launches.front().first,
             std::string("Write or Print Active Variables/Write Variables"));
    QCOMPARE(launches.front().second, std::string("@@write|"));
    // The variable query has to be over before the next command is triggered, or the console would
    // be requested while the engine is still at work.
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QVERIFY(app_->actions().trigger(55096));
    QVERIFY(frame()->consoleView());
    QCOMPARE(app_->state().PendingAction, PendingAction::ConsoleOpen);
  }

  void procedureChooserStartsTheStepWizard() {
    // Each starting value is the opposite of what is expected, or -1 for the page. If the dialog
    // never appeared, the checks below would fail instead of passing on untouched defaults.
    struct Seen {
      int first_page = -1;
      bool next_for_tasks = false, start_for_tasks = true;
      bool arima_start = false, arima_next = true;
      bool forecast_enabled = false, diagnostics_enabled = false;
    } seen;
    dialog_answer_ = [&seen](QDialog& d) {
      auto* c = qobject_cast<CMW_New*>(&d);
      // The answer is called for whatever dialog appears, so anything other than the chooser is
      // simply rejected.
      if (!c) return int(QDialog::Rejected);
      seen.first_page = c->page();
      // Ticked on the first page before moving on. The second half of the test depends on it, as
      // the chooser then opens directly at page 1.
      c->hideIntroBox()->setChecked(true);
      // Moves from the introduction to the list. The clicks have to follow the order of the pages,
      // because the list comes before the task boxes.
      c->nextButton()->click();
      c->list()->setCurrentRow(0);  // ARIMA Modelling starts from the list
      seen.arima_start = c->startButton()->isEnabled();
      seen.arima_next = c->nextButton()->isEnabled();
      c->list()->setCurrentRow(14);  // Ordinary Least Squares offers its tasks
      seen.next_for_tasks = c->nextButton()->isEnabled();
      seen.start_for_tasks = c->startButton()->isEnabled();
      c->nextButton()->click();
      seen.forecast_enabled = c->taskBox(5)->isEnabled();
      seen.diagnostics_enabled = c->taskBox(2)->isEnabled();
      c->taskBox(5)->click();
      // Box 0 is ticked already, and this click must not clear it. The first flag of the launch is
      // still 1, which shows that the chosen procedure can't be switched off.
      c->taskBox(0)->click();  // the procedure itself stays ticked
      c->startButton()->click();
      // The click on Start has already closed the dialog and set its result, so that value is
      // passed on and the caller sees the same outcome as with a real user.
      return c->result();
    };
    struct Launch {
      std::string group;
      std::vector<int> flags;
      bool step;
    };
    std::vector<Launch> launches;
    frame()->setWizardLauncher([&](const PendingAnalysis& a, const std::vector<std::string>&,
                                   bool step) {
      // The flags are listed in a fixed order for the comparison below. Ticking box 5 sets the
      // last one, Forecast, and box 0 keeps the first one set, which gives 1, 0, 0, 0, 0, 1.
      launches.push_back({a.Group,
                          {a.PerformProcedure, a.SpecifyRestrictions, a.RunDiagnostics,
                           a.ConstructConfidenceIntervals, a.PerformHypothesisTests, a.Forecast},
                          step});
      return 3;
    });
    QVERIFY(app_->actions().trigger(cmd::Wizards));
    // The dialog runs inside the trigger, so what it recorded can be checked straight away. The
    // launch comes later and needs the wait below.
    QCOMPARE(seen.first_page, 0);
    QVERIFY(seen.arima_start && !seen.arima_next);
    QVERIFY(seen.next_for_tasks && !seen.start_for_tasks);
    QVERIFY(seen.forecast_enabled && seen.diagnostics_enabled);
    QVERIFY(QTest::qWaitFor([&] { return !launches.empty(); }, 120000));
    QCOMPARE(launches.front().group, std::string("Ordinary Least Squares"));
    QCOMPARE(launches.front().flags, (std::vector<int>{1, 0, 0, 0, 0, 1}));
    QVERIFY(launches.front().step);
    QCOMPARE(app_->profile().getInt("Wizard\\Config", "HideMWPage1", 0), 1);
    // Cancel stores nothing and asks the engine nothing.
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    int start_page = -1;
    dialog_answer_ = [&start_page](QDialog& d) {
      if (auto* c = qobject_cast<CMW_New*>(&d)) start_page = c->page();
      return int(QDialog::Rejected);
    };
    QVERIFY(app_->actions().trigger(cmd::Wizards));
    QCOMPARE(start_page, 1);  // the introduction is hidden from now on
    // Waiting until nothing is queued or running gives a wrongly requested launch time to arrive,
    // so the count of 1 on the next line means that Cancel started nothing.
    QVERIFY(QTest::qWaitFor([&] { return idle() && app_->state().PendingInput.empty(); }, 120000));
    QCOMPARE(launches.size(), std::size_t(1));
    QCOMPARE(app_->state().PendingAction, PendingAction::Normal);
    // Without the analysis wizards the user is told, and the program is idle again.
    frame()->setWizardLauncher(nullptr);
    messages_.clear();
    QVERIFY(app_->actions().trigger(55350));
    // The message and the idle state are awaited together, since the user may be told before the
    // program has finished going back to normal.
    QVERIFY(QTest::qWaitFor([&] { return !messages_.isEmpty() && idle(); }, 120000));
    QCOMPARE(messages_.front(),
             QString("The wizard for Ordinary Least Squares is not available in this version."));
    QCOMPARE(app_->state().PendingAction, PendingAction::Normal);
  }

  void wizardTextRunsInItsOwnOutputWindow() {
    // The launcher hands its command text back to be run, as a wizard does.
    frame()->setWizardLauncher([&](const PendingAnalysis&, const std::vector<std::string>&, bool) {
      // Called from inside the launcher, so the script is handed over while the launch is still in
      // progress. Its second argument becomes the title of the output window, with " (Output)"
      // added.
      frame()->OnRunWizardScript("SMPL 1 3\r\nGENR WX = 7\r\nPRINT WX", "Test Analysis");
      return 0;
    });
    QVERIFY(app_->actions().trigger(55347));  // Statistics for Multiple Variables
    // Filled in by the wait condition below, which searches the open text outputs again each time
    // it is evaluated, because the window does not exist until the run has started.
    CVOSKETWOutView* out = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
          for (QWidget* w : app_->documents().documents(DocumentKind::TextOutput))
            if (auto* v = qobject_cast<CVOSKETWOutView*>(w);
                v && v->documentTitle() == "Test Analysis (Output)")
              out = v;
          // The run's lines reach the window through queued messages: wait for
          // them, not only for the engine to be idle again.
          return out && idle() && app_->state().RunMode == RunMode::None &&
                 out->toPlainText().contains("7.0");
        },
        20000));
    const QString text = out->toPlainText();
    QVERIFY2(text.contains("PRINT WX") && text.contains("7.0"), qPrintable(text));
    QVERIFY2(!text.contains("EVENT_COMMAND"), qPrintable(text));
    // Row 0 is the heading that opens the message list of a run, so the wizard's run is reported
    // like that of a script.
    QCOMPARE(frame()->messagesModel()->text(0, MessagesModel::MessageColumn),
             QString("------------------- Output -------------------"));
    // Inserted text goes to the active script at the caret.
    auto* child = frame()->OnFileNewScript();
    child->view()->setText("STAT X\n");
    child->view()->setCursorPosition(1, 0);
    frame()->OnInsertWizardScript("OLSQ Y X\n", false);
    QCOMPARE(child->view()->text(), QString("STAT X\nOLSQ Y X\n"));
    // Inserting only changes the text; the engine has not been started.
    QCOMPARE(app_->state().EngineState, EngineState::Idle);
  }

  void dataFilesOpenInAGrid() {
    // The value -99999 marks a missing observation: the grid shows that cell as empty, while the 3
    // below it is shown as it stands.
    const QString data = writeFile("grid.vkd", " A B\r\n 1 -99999\r\n 2 3\r\n");
    QCOMPARE(app_->OpenFileByExtension(data), 1);
    auto* grid = qobject_cast<CGridView*>(activeWidget());
    QVERIFY(grid);
    QVERIFY(!grid->isMatrix());
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->heading(1), QString("B"));
    QCOMPARE(grid->cellText(0, 1), QString());
    QCOMPARE(grid->cellText(1, 1), QString("3"));
    // A changed dataset asks once when the program ends; Yes saves it.
    QVERIFY(grid->grid()->model()->setData(grid->grid()->model()->index(0, 1), "4", Qt::EditRole));
    messages_.clear();
    reply_ = QMessageBox::Yes;
    QVERIFY(frame()->SaveAllModified());
    reply_ = QMessageBox::No;
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].startsWith("Save changes to: "));
    QFile saved(data);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file keeps its layout, with a leading blank on each line and CRLF line ends, and only
    // the edited cell differs: -99999 has become 4.
    QCOMPARE(saved.readAll(), QByteArray(" A B\r\n 1 4\r\n 2 3\r\n"));
    // A matrix after a dataset opens as a matrix, and the reverse.
    const QString matrix =
        writeFile("grid.mtx", " G : 12\r\n  3 BY 2 MATRIX\r\n  1 2\r\n  3 4\r\n  5 6\r\n  \r\n");
    QCOMPARE(app_->OpenFileByExtension(matrix), 1);
    grid = qobject_cast<CGridView*>(activeWidget());
    QVERIFY(grid && grid->isMatrix());
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->cellText(2, 1), QString("6"));
    QCOMPARE(app_->OpenFileByExtension(data), 1);
    QVERIFY(!qobject_cast<CGridView*>(activeWidget())->isMatrix());
    messages_.clear();
#ifdef VK_HAVE_SHEETS
    // A workbook's first worksheet, its names row as the headings; the .xls
    // and the .xlsx hold the same sheet (tests/sheets/data/make_fixtures.py).
    // The sheet dialog is answered with what it offers: the first sheet, names.
    dialog_answer_ = [](QDialog& d) {
      // Accepting without touching the dialog takes its preset sheet. Other dialogs are still
      // rejected.
      return d.objectName() == "SelectExcelTable" ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    const QString warning =
        "Please ensure that the data contained in the selected file is columnwise with variable "
        "names on the first line and that the remaining data is numeric.\r\n\r\nIf you "
        "experience trouble using this method try the 'Data Connector' on the 'Data' "
        "menu.\r\n\r\nDo you want to continue?";
    {
      // The import warning first: No ends the load with no window and no
      // other message.
      const QString book = QDir(home_.path()).filePath("book.xlsx");
      // QFile::copy does not overwrite, so a copy left in the home folder has to go first. The
      // same holds for the loop below, which copies book.xlsx a second time.
      QFile::remove(book);
      QVERIFY(QFile::copy(QString(VK_SOURCE_DIR "/tests/sheets/data/book.xlsx"), book));
      const int windows = int(frame()->documentArea()->subWindowList().size());
      dialogs_.clear();
      reply_ = QMessageBox::No;
      QCOMPARE(app_->OpenFileByExtension(book), 0);
      QCOMPARE(messages_, QStringList(warning));
      // The sheet dialog must not have appeared, which shows that the warning is asked before the
      // user has to choose a sheet.
      QVERIFY(dialogs_.isEmpty());
      QCOMPARE(int(frame()->documentArea()->subWindowList().size()), windows);
      reply_ = QMessageBox::Yes;
    }
    for (const char* name : {"book.xlsx", "book.xls"}) {
      const QString book = QDir(home_.path()).filePath(name);
      QFile::remove(book);
      QVERIFY(QFile::copy(QString(VK_SOURCE_DIR "/tests/sheets/data/") + name, book));
      dialogs_.clear();
      // Cleared for each workbook, so that one warning and one sheet dialog are expected per file
      // and not a running total.
      messages_.clear();
      QCOMPARE(app_->OpenFileByExtension(book), 1);
      QCOMPARE(dialogs_, QStringList("SelectExcelTable"));
      QCOMPARE(messages_, QStringList(warning));
      messages_.clear();
      grid = qobject_cast<CGridView*>(activeWidget());
      QVERIFY2(grid && messages_.isEmpty(), qPrintable(messages_.join('\n')));
      QVERIFY(!grid->isMatrix());
      QCOMPARE(grid->windowTitle().contains(name), true);
      // The sheet's extent is set by its farthest filled cell. The 42 checked below is at row 5,
      // column 27, counted from 0, which makes 6 rows and 28 columns.
      QCOMPARE(grid->columnCount(), 28);
      QCOMPARE(grid->rowCount(), 6);
      QStringList heads;
      for (int c = 0; c < 5; ++c) heads << grid->heading(c);
      // The fifth column has no name in the sheet and gets an empty heading, yet it is kept so
      // that the columns after it stay in place.
      QCOMPARE(heads, QStringList({"year", "gdp", "note", "ok", ""}));
      // The names row is not part of the data, so row 0 is 1990. Empty cells read as empty
      // strings, and the blank row 3 is kept in its place instead of closing up the rows below it.
      const QStringList want[] = {{"1990", "1.5", "first", "1"},
                                  {"1991", "", "second", "0"},
                                  {"1992", "-0.00225", "", "1"},
                                  {"", "", "", ""},
                                  { "43845.5",
                                    "",
                                    "",
                                    "" }};
      for (int r = 0; r < 5; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c) row << grid->cellText(r, c);
        QCOMPARE(row, want[r]);
      }
      QCOMPARE(grid->cellText(5, 27), QString("42"));
    }
    // Once the box is ticked (the profile value) the warning stays away;
    // a damaged workbook says why and leaves no window behind.
    app_->profile().setInt("Options\\Other", "OpenExcelWarningMessage", 1);
    messages_.clear();
    // Counted again here because the workbooks opened in the loop have added windows since the
    // last count.
    const int windows = int(frame()->documentArea()->subWindowList().size());
    // The file begins like a ZIP archive, the container format of .xlsx, but ends after a few
    // bytes, so it can't be read as a workbook.
    QCOMPARE(app_->OpenFileByExtension(writeFile("bad.xlsx", "PK\x03\x04 cut short")), 0);
    QCOMPARE(int(frame()->documentArea()->subWindowList().size()), windows);
    QVERIFY2(messages_.join('\n').contains("bad.xlsx is"), qPrintable(messages_.join('\n')));
    QVERIFY(!messages_.contains(warning));
    reply_ = QMessageBox::No;
#else
    // In a build without spreadsheet support the file is refused whatever it contains, so two
    // bytes are enough, and the message has to mention spreadsheets.
    QCOMPARE(app_->OpenFileByExtension(writeFile("book.xlsx", "PK")), 0);
    QVERIFY(messages_.join('\n').contains("Spreadsheets"));
#endif
  }

  void panesFollowTheirCommands() {
    QDockWidget* debug[] = {frame()->messagesPane(), frame()->immediatePane(), frame()->watchPane(),
                            frame()->tempPane()};
    auto open_count = [&] {
      int n = 0;
      // isHidden() asks whether the pane itself was hidden. isVisible() would also be false when a
      // parent is not shown, and would then count open panes as closed.
      for (QDockWidget* d : debug) n += d->isHidden() ? 0 : 1;
      return n;
    };
    QCOMPARE(open_count(), 4);
    QVERIFY(!frame()->workspacePane()->isHidden() && !frame()->resourcesPane()->isHidden());
    // The command hides the four panes only when all of them are open. If at least one is closed
    // it shows them, as the step with Watch alone checks.
    QVERIFY(app_->actions().trigger(cmd::ShowHideAllDebugWindows));
    QCOMPARE(open_count(), 0);
    // With only Watch open the command shows the other three.
    frame()->watchPane()->show();
    QVERIFY(app_->actions().trigger(cmd::ShowHideAllDebugWindows));
    QCOMPARE(open_count(), 4);
    // The check marks are brought up to date by update(), so it has to be called before
    // isChecked() is read. The mark is set only while all four panes are open: closing Immediate
    // alone clears it.
    app_->actions().update();
    QVERIFY(app_->actions().action(cmd::ShowHideAllDebugWindows)->isChecked());
    QVERIFY(app_->actions().trigger(cmd::ImmediateWindow));
    QVERIFY(frame()->immediatePane()->isHidden());
    app_->actions().update();
    QVERIFY(!app_->actions().action(cmd::ShowHideAllDebugWindows)->isChecked());
    QVERIFY(app_->actions().trigger(cmd::ShowHideAllViewers));
    QVERIFY(frame()->workspacePane()->isHidden() && frame()->resourcesPane()->isHidden());
    // Shows one viewer after both were hidden together, so the single command works independently
    // of the one for both.
    QVERIFY(app_->actions().trigger(cmd::ResourcesViewer));
    QVERIFY(!frame()->resourcesPane()->isHidden());
    // The Documents and Panes toolbars exist, hidden at first.
    for (const char* name : {"Documents", "Panes"}) {
      QToolBar* bar = frame()->toolBar(name);
      QVERIFY2(bar && bar->isHidden() && !bar->actions().isEmpty(), name);
    }
  }

  void restartStartsTheProgramAgain() {
    QString program;
    // Starts with an entry because the expected result is an empty list. Left empty, the final
    // check would pass even if the hook had not been called.
    QStringList arguments{"unset"};
    // Replaces the start of a real process. The call is only recorded, and returning true reports
    // success, so the restart carries on as if the new program were running.
    app_->StartDetached = [&](const QString& p, const QStringList& a) {
      program = p;
      arguments = a;
      return true;
    };
    auto* child = frame()->OpenScript(writeFile("unsaved.vka", "STAT X\n"));
    // The appended line makes the script differ from its file, which is what leads to the one
    // question about saving.
    child->view()->append("STAT Y\n");
    messages_.clear();
    app_->RestartApplication(true);
    // Offered for saving (answered No), then the frame closed and the program started again.
    QCOMPARE(messages_.size(), 1);
    QVERIFY(!frame()->isVisible());
    QCOMPARE(app_->state().EngineState, EngineState::ShuttingDown);
    QCOMPARE(program, QCoreApplication::applicationFilePath());
    QCOMPARE(arguments, QStringList());
  }

  void cleanSwitchEndsStartUpAndRemovesTheUsersFiles() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString entry = QDir(data).filePath("applications/vosketw.desktop");
    // The entry has to exist now, or its absence after the clean start would prove nothing.
    QVERIFY2(QFile::exists(entry), qPrintable(entry));  // registered at start-up
    // Kept as a string because the program that owns the profile is destroyed before the folder is
    // checked.
    const QString profile = QFileInfo(app_->profile().fileName()).absolutePath();
    app_->profile().setInt("Options\\Other", "RunDemo", 1);
    // Writes the changed setting to disk, so that there is a profile folder for the clean start to
    // remove.
    app_->profile().sync();
    app_.reset();
    QVERIFY(QDir(profile).exists());
    messages_.clear();
    app_ = std::make_unique<CVOSKETWApp>();
    // InitInstance returns false although nothing went wrong: the switch does its work and ends
    // the program before a main frame is made. The exit code 0 tells this apart from a failed
    // start.
    QVERIFY(!app_->InitInstance({"vosketw", "$CleanX"}));
    QCOMPARE(app_->startupExitCode(), 0);
    QVERIFY(!app_->mainFrame());
    QVERIFY(messages_.isEmpty());  // quiet
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!QDir(profile).exists());
    // With NotRegisterFileExtns 1 nothing is registered at the next start.
    app_ = std::make_unique<CVOSKETWApp>();
    // Set after the program object is built but before InitInstance, which does the registering.
    // The earlier profile was removed with its folder, so the value has to be stored anew.
    app_->profile().setInt("Options\\Other", "NotRegisterFileExtns", 1);
    QVERIFY(app_->InitInstance({"vosketw"}));
    QVERIFY(!QFile::exists(entry));
    // Lets the engine finish starting, or be found unavailable, before cleanup() destroys the
    // program. Either outcome will do, so the result is not checked.
    QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 120000);
  }
};

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is created, and it has to outlive the test
  // object declared after it.
  QApplication app(argc, argv);
  OutputDocumentsTest t;
  // qExec returns the number of failed tests, so the process exits with 0 only when none failed.
  return QTest::qExec(&t, argc, argv);
}

#include "output_documents_test.moc"
