// The workspace's windows offscreen, with the real engine: a workspace file
// opened, its items renamed, removed and added again and the saved file
// compared; a marked data file read ahead of a run; the Immediate pane's
// answer in place; the stored watch list; the welcome dialog's workspace
// buttons; the introduction workspace at the first start; the themes, full
// screen and print preview of the View and File menus; the console
// demonstration.
#include "frontend/app/workspace_windows.hpp"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/app/frame_look.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/view_windows.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/welcome_dialog.hpp"
#include "frontend/base/action_registry.hpp"
#include "frontend/base/document_registry.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/data/data_grid.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/graphs/graph_window.hpp"
#include "frontend/workspace/debug_panes.hpp"
#include "frontend/workspace/files_pane.hpp"
#include "frontend/workspace/help_windows.hpp"
#include "frontend/workspace/immediate_pane.hpp"
#include "frontend/workspace/messages_model.hpp"
#include "frontend/workspace/messages_pane.hpp"
#include "frontend/workspace/resource_index.hpp"
#include "frontend/workspace/workspace_file.hpp"

using namespace vk::fe;

class WorkspaceWindowsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QStringList messages_;
  QStringList chosen_;  // what the next file dialog answers
  std::unique_ptr<CVOSKETWApp> app_;

  QString file(const QString& name, const QByteArray& text) {
    const QString path = QDir(home_.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }
  CMainFrame* frame() { return app_->mainFrame(); }
  CFilesPane* pane() { return app_->workspaceWindows()->pane(); }
  bool idle() { return app_->state().EngineState == EngineState::Idle; }
  QTreeWidgetItem* select(const QString& text) {
    QTreeWidgetItem* item = pane()->findItem(text);
    if (item) pane()->tree()->setCurrentItem(item);
    return item;
  }
  QString rows() {
    QStringList r;
    MessagesModel* list = frame()->messagesModel();
    for (int i = 0; i < list->rows(); ++i)
      r << list->text(i, MessagesModel::LineColumn) + ":" +
               list->text(i, MessagesModel::MessageColumn);
    return r.join('|');
  }
  std::string savedText(const QString& path) {
    return ws::LoadWorkspaceFile(path.toStdString(), WorkspaceKey(app_->profile()));
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // No introduction workspace left beside the program by an interrupted run.
    QDir(QDir(QCoreApplication::applicationDirPath()).filePath("Demo")).removeRecursively();
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config").toUtf8());
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
          messages_ << text;
          return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
        });
  }

  void init() {
    messages_.clear();
    chosen_.clear();
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
    app_ = std::make_unique<CVOSKETWApp>();
    QVERIFY(app_->InitInstance({"vosketw"}));
    (void)QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 120000);
    if (app_->engineUnavailable()) QSKIP("the engine has no windowed mode");
    QVERIFY2(idle(),
             qPrintable(messages_.join('|') + QString::number(int(app_->state().EngineState))));
    pane()->hooks().chooseFiles = [this](bool, const QString&, const QString&, const QString&) {
      return chosen_;
    };
  }

  void cleanup() {
    app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 1);
    app_.reset();
  }

  void openRenameRemoveAddAndSave() {
    // A workspace made headless: a data file and a script beside it.
    const QString data = file("prices.vkd", "P Q\r\n1 10\r\n2 20\r\n");
    const QString script = file("model.vka", "PRINT P Q\r\n");
    const QString vkw = QDir(home_.path()).filePath("study.vkw");
    {
      ws::Workspace w(&app_->profile(), nullptr);
      w.NewWorkspace(vkw.toStdString(), "study");
      w.AddFileAsItem(data.toStdString(), 0);
      w.AddFileAsItem(script.toStdString(), 0);
    }
    // File > Open takes a workspace file into the pane.
    QVERIFY(app_->OpenFileByExtension(vkw));
    QCOMPARE(pane()->tree()->topLevelItem(0)->text(0), QString("Workspace: 'study'"));
    QVERIFY(pane()->findItem("prices.vkd"));
    QCOMPARE(pane()->findItem("prices.vkd")->parent()->text(0), QString("Data"));
    // The script hangs under the root (the Other folder has no node).
    QCOMPARE(pane()->findItem("model.vka")->parent(), pane()->tree()->topLevelItem(0));

    // The root and the folders refuse renaming and removing.
    select("Data");
    QVERIFY(!pane()->renamable());
    QTest::keyClick(pane()->tree(), Qt::Key_Delete);
    QVERIFY(pane()->findItem("Data"));

    // Renaming to another extension asks first; the file follows the item.
    QTreeWidgetItem* item = select("model.vka");
    QVERIFY(pane()->renamable());
    QVERIFY(pane()->renameItem(item, "first model.vkz"));
    QCOMPARE(messages_.last(), QString(ws::kExtensionQuestion));
    QVERIFY(QFileInfo::exists(QDir(home_.path()).filePath("first model.vkz")));
    QVERIFY(!QFileInfo::exists(script));
    // A title in use (any letter case) is refused.
    QVERIFY(!pane()->renameItem(item, "PRICES.VKD"));
    QCOMPARE(messages_.last(), QString(ws::kDuplicateTitle));
    QCOMPARE(item->text(0), QString("first model.vkz"));

    // Delete removes the data item at once; a drop adds it again; AutoREAD on.
    select("prices.vkd");
    QTest::keyClick(pane()->tree(), Qt::Key_Delete);
    QVERIFY(!pane()->findItem("prices.vkd"));
    // The tree's drop handler: the data file comes back, the workspace file
    // itself is never an item.
    QVERIFY(pane()->dropFiles({data, vkw}));
    QVERIFY(!pane()->findItem("study.vkw"));
    QVERIFY(select("prices.vkd"));
    QVERIFY(pane()->dataItemSelected());
    QVERIFY(app_->actions().trigger(cmd::ToggleAutoRead));
    QCOMPARE(CFilesPane::imageOf(pane()->findItem("prices.vkd")), int(ws::kImageDataOn));

    // Every change was saved at once.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"US - ASCII\" standalone=\"no\"?>\n"
        "<!-- Version 11.5 -->\n"
        "<!-- Here begins the XML data -->\n"
        "<VOSKET:Workspace xmlns:VOSKET=\"http://www.vosket.org/workspace/\">\n"
        "    <VOSKET:Folder title=\"Analytics\"/>\n"
        "    <VOSKET:Folder title=\"Data\">\n"
        "        <VOSKET:Item title=\"prices.vkd\" location=\"prices.vkd\" type=\"Data\" "
        "input=\"1\" param1=\"\" param2=\"\" param3=\"\"/>\n"
        "    </VOSKET:Folder>\n"
        "    <VOSKET:Folder title=\"Graphs\"/>\n"
        "    <VOSKET:Folder title=\"Other\">\n"
        "        <VOSKET:Item title=\"first model.vkz\" location=\"first model.vkz\" "
        "type=\"Input\"/>\n"
        "    </VOSKET:Folder>\n"
        "</VOSKET:Workspace>\n";
    const std::string saved = savedText(vkw);
    QCOMPARE(QString::fromStdString(saved), QString::fromStdString(expected));

    // The marked data file is read ahead of a run of the renamed script.
    QVERIFY(select("first model.vkz"));
    pane()->OpenItem();
    auto* child = frame()->activeScriptFrame();
    QVERIFY(child);
    QVERIFY(child->view()->path().endsWith("first model.vkz"));
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    const QString out = child->view()->TextOutputView->toPlainText();
    QVERIFY2(out.contains("20"), qPrintable(out));
    QVERIFY2(!out.contains("ERROR"), qPrintable(out));
  }

  void saveDialogsAddTheChosenFiltersExtension() {
    // The name is typed without an extension, under each filter in turn.
    const QDir home(home_.path());
    auto answer = [&](const QString& filter, const QString& typed) {
      set_dialog_observer([=](QDialog& d) {
        auto* dialog = qobject_cast<QFileDialog*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectNameFilter(filter);
        emit dialog->filterSelected(filter);
        dialog->selectFile(typed);
        return int(QDialog::Accepted);
      });
    };
    const QString filters =
        "VOSKET Data Files (*.vkd *.dat *.txt);;CSV Files (*.csv);;All Files (*)";
    const struct {
      const char* filter;
      const char* typed;
      const char* saved;
    } cases[] = {{"VOSKET Data Files (*.vkd *.dat *.txt)", "prices", "prices.vkd"},
                 {"CSV Files (*.csv)", "prices", "prices.csv"},
                 {"CSV Files (*.csv)", "prices.txt", "prices.txt"},
                 {"All Files (*)", "prices", "prices"}};
    for (const auto& c : cases) {
      answer(c.filter, home.filePath(c.typed));
      QString selected;
      QCOMPARE(ask_save_file_name(nullptr, "Save As...", QString(), filters, &selected),
               home.filePath(c.saved));
      QCOMPARE(selected, QString(c.filter));
    }
    // Save As of a new script under the script filter writes a .vka file,
    // which opens again as a script.
    frame()->OnFileNewScript();
    auto* script = frame()->activeScriptFrame();
    QVERIFY(script);
    script->view()->setText("GENR X = 1\n");
    QFile::remove(home.filePath("model.vka"));
    answer("VOSKET Script (*.vka)", home.filePath("model"));
    QVERIFY(script->view()->SaveAs());
    set_dialog_observer({});
    QVERIFY(QFileInfo::exists(home.filePath("model.vka")));
    QVERIFY(!QFileInfo::exists(home.filePath("model")));
  }

  void oldProjectOpensAsAConvertedWorkspace() {
    // File > Open of a project of the old versions: the user agrees, the
    // workspace beside it is written and opened, the project stays as it was.
    const QByteArray project =
        "<?xml version='1.0' standalone='no'?>\n<!-- Version 1.0 -->\n"
        "<VOSKET:Project xmlns:VOSKET='http://www.vosket.org/workspace/'>\n"
        "  <VOSKET:Folder title='Data'>\n"
        "    <VOSKET:Item title='prices.vkd' location='prices.vkd' type='Data' input='1'/>\n"
        "  </VOSKET:Folder>\n</VOSKET:Project>\n";
    const QString vkp = file("old.vkp", project);
    file("prices.vkd", "P Q\r\n1 10\r\n2 20\r\n");
    QVERIFY(app_->OpenFileByExtension(vkp));
    QVERIFY(messages_.value(0).startsWith("VOSKET will now convert your VOSKET 9 or 10 project"));
    const QString vkw = QDir(home_.path()).filePath("old.vkw");
    QCOMPARE(QString::fromStdString(app_->workspaceWindows()->workspace().WorkspacePath), vkw);
    QCOMPARE(pane()->tree()->topLevelItem(0)->text(0), QString("old.vkw"));
    QVERIFY(pane()->findItem("prices.vkd"));
    QVERIFY(savedText(vkw).find("<VOSKET:Workspace") != std::string::npos);
    QFile f(vkp);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), project);
  }

  void runItemWritesIntoTheAnalysisOutputWindow() {
    // A saved analysis: its lines joined by "@@", run in the workspace folder.
    const QString vkw = QDir(home_.path()).filePath("saved.vkw");
    {
      ws::Workspace w(&app_->profile(), nullptr);
      w.NewWorkspace(vkw.toStdString(), "saved");
      w.AddItem("", "Means", "Analytics", 1, 0, "Statistics", "Means",
                "@@SMPL 1 4\r\n@@GENR WQ = 3*2\r\n@@PRINT WQ\r\n");
    }
    QVERIFY(app_->OpenFileByExtension(vkw));
    QVERIFY(select("Means"));
    QVERIFY(pane()->analyticsItemSelected());
    QVERIFY(app_->actions().trigger(cmd::RunItem));
    CVOSKETWOutView* out = nullptr;
    QVERIFY(QTest::qWaitFor(
                [&] {
                  for (QWidget* w : app_->documents().documents(DocumentKind::TextOutput))
                    if (auto* v = qobject_cast<CVOSKETWOutView*>(w);
                        v && v->documentTitle() == "Means (Output)")
                      out = v;
                  return out && idle() && app_->state().RunMode == RunMode::None &&
                         out->toPlainText().contains("6.0");
                },
                120000) ||
            (qWarning() << (out ? out->toPlainText() : "no window") << rows(), false));
    const QString text = out->toPlainText();
    QVERIFY2(text.contains("PRINT WQ") && !text.contains("ERROR"), qPrintable(text));
    QVERIFY2(!text.contains("EVENT_COMMAND"), qPrintable(text));
    // A script run after it writes into its own window again.
    auto* child = frame()->OnFileNewScript();
    child->view()->setText("SMPL 1 2\nGENR WR = 5\nPRINT WR\n");
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    QVERIFY(child->view()->TextOutputView);
    QVERIFY2(child->view()->TextOutputView->toPlainText().contains("5.0"),
             qPrintable(child->view()->TextOutputView->toPlainText()));
  }

  void messageClickMarksTheScriptLine() {
    QByteArray text = "SMPL 1 3\n";
    for (int k = 2; k <= 11; ++k) text += "GENR A" + QByteArray::number(k) + "=1\n";
    text += "PRINT NOSUCH\nGENR B=2\n";
    QVERIFY(app_->OpenFileByExtension(file("marks.vka", text)));
    auto* child = frame()->activeScriptFrame();
    QVERIFY(child);
    CScintillaView* view = child->view();
    // The engine reports its lines while the script has breakpoints: the run
    // holds at line 13 and goes on to the end.
    view->setCursorPosition(12, 0);
    view->OnToggleBreakpoint();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return app_->run().phase() == RunPhase::Held; }, 120000));
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    QTreeView* list = frame()->messagesList();
    frame()->messagesModel()->publish();
    QModelIndex error, header;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
      const QModelIndex row = list->model()->index(i, 2);
      if (row.data().toString().contains("...ERROR..")) error = row;
      if (row.data().toString().contains("Executing")) header = row;
    }
    QVERIFY2(error.isValid() && header.isValid(), qPrintable(rows()));
    QVERIFY2(error.siblingAtColumn(1).data().toString().trimmed() == "12", qPrintable(rows()));
    view->markerAdd(11, CScintillaView::kBreakpoint);
    view->setCursorPosition(0, 0);
    auto click = [&](const QModelIndex& row, bool twice) {
      const QPoint at = list->visualRect(row).center();
      if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    // A header row does nothing.
    list->scrollTo(header);
    click(header, false);
    QCOMPARE(view->markersAtLine(11) & (1u << CScintillaView::kMessageLine), 0u);
    // A click puts the caret three lines above and paints the line.
    list->scrollTo(error);
    click(error, false);
    int line = -1, index = -1;
    view->getCursorPosition(&line, &index);
    QCOMPARE(line, 8);
    QVERIFY(view->markersAtLine(11) & (1u << CScintillaView::kMessageLine));
    // A double click takes the mark off and leaves the breakpoint.
    click(error, true);
    QCOMPARE(view->markersAtLine(11) & (1u << CScintillaView::kMessageLine), 0u);
    QVERIFY(view->markersAtLine(11) & (1u << CScintillaView::kBreakpoint));
    // A row with line 0 shows a blank and does nothing.
    QCOMPARE(MessageRowLine(" 0 "), 0);
    QCOMPARE(MessageRowLine("12"), 12);
  }

  void helpWindowAndResourcesPane() {
    // The resources pane shows the installed index: books bold, the first open.
    CResourcesTree* tree = app_->workspaceWindows()->resources();
    QVERIFY(tree);
    QVERIFY(tree->topLevelItemCount() >= 2);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    QCOMPARE(first->text(0), QString("Getting Started"));
    QVERIFY(first->font(0).bold() && first->isExpanded());
    // Help > New Help Window opens on the home page, titled "Help", Back grayed.
    QAction* action = nullptr;
    for (QAction* m : frame()->menuBar()->actions())
      if (m->text().remove('&') == "Help")
        for (QAction* a : m->menu()->actions())
          if (a->text() == "&New Help Window") action = a;
    QVERIFY(action);
    action->trigger();
    CHelpView* view = app_->workspaceWindows()->helpView();
    QVERIFY(view);
    QVERIFY(view->source().toLocalFile().endsWith("help/index.html"));
    QCOMPARE(frame()->documentArea()->activeSubWindow()->windowTitle(), QString("Help"));
    QVERIFY(!view->backEnabled());
    QVERIFY(view->toPlainText().contains("VOSKET Help"));
    // A page of a section opens in that help window; Back is then enabled.
    QTreeWidgetItem* page = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == "Breakpoints and Watches") page = *it;
    QVERIFY(page && page->parent() && page->parent()->text(0) == "Debugging Scripts");
    tree->setCurrentItem(page);
    QVERIFY(tree->OpenSelected());
    QVERIFY(view->source().toLocalFile().endsWith("help/pages/debugging.html"));
    QVERIFY(view->backEnabled());
    int help_windows = 0;
    for (QMdiSubWindow* sub : frame()->documentArea()->subWindowList())
      help_windows += qobject_cast<CHelpFrame*>(sub->widget()) != nullptr;
    QCOMPARE(help_windows, 1);
    // A link to a missing page is refused and the page stays.
    messages_.clear();
    view->setSource(QUrl::fromLocalFile(QDir(home_.path()).filePath("gone.html")));
    QCOMPARE(messages_.value(0), QString::fromStdString(ws::ResourceMissingMessage()));
    QVERIFY(view->source().toLocalFile().endsWith("help/pages/debugging.html"));
    // A script link of a page opens the script; the help page stays.
    view->backward();
    QVERIFY(view->source().toLocalFile().endsWith("help/index.html"));
    view->setSource(QUrl("examples/regression.vka"));
    auto* child = frame()->activeScriptFrame();
    QVERIFY(child && child->view()->path().endsWith("examples/regression.vka"));
    QVERIFY(view->source().toLocalFile().endsWith("help/index.html"));
    // Larger: the text grows and the menu's check mark follows.
    view->setZoom(150);
    std::unique_ptr<QMenu> menu(view->createHelpMenu(nullptr));
    QStringList checked;
    for (QAction* a : menu->actions())
      if (a->menu())
        for (QAction* z : a->menu()->actions())
          if (z->isChecked()) checked << z->text();
    QCOMPARE(checked, QStringList{"Larger"});
    // A procedure of the Examples book opens in the script editor.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == "Square of a Variable") tree->setCurrentItem(*it);
    QVERIFY(tree->OpenSelected());
    QVERIFY(frame()->activeScriptFrame()->view()->path().endsWith("examples/square.prc"));
  }

  void activeDocumentAndSnapshotJoinTheWorkspace() {
    const QString vkw = QDir(home_.path()).filePath("snaps.vkw");
    QFile::remove(vkw);
    {
      ws::Workspace w(&app_->profile(), nullptr);
      w.NewWorkspace(vkw.toStdString(), "snaps");
    }
    QVERIFY(app_->OpenFileByExtension(vkw));
    const QString script = file("snap.vka", "PRINT X\n");
    QFile::remove(QDir(home_.path()).filePath("snap_1.vka"));
    QVERIFY(app_->OpenFileByExtension(script));
    auto* child = frame()->activeScriptFrame();
    QVERIFY(child);
    // The Standard toolbar's Add to Workspace, then Add Item to Workspace >
    // Active Document: the second is refused.
    QAction* button = nullptr;
    for (QAction* act : frame()->findChild<QToolBar*>("StandardToolBar")->actions())
      if (act->text() == "Add to Workspace") button = act;
    QVERIFY(button);
    app_->actions().update();
    QVERIFY(button->isEnabled());
    button->trigger();
    QVERIFY(pane()->findItem("snap.vka"));
    QVERIFY(app_->actions().trigger(55035));
    QCOMPARE(messages_.value(0), QString("This item already exists in the Workspace."));
    // Create Snapshot: a numbered copy of the edited text joins the workspace,
    // the window keeps its own file.
    child->view()->setText("PRINT X Y\n");
    QVERIFY(app_->actions().trigger(cmd::CreateSnapshot));
    const QString copy = QDir(home_.path()).filePath("snap_1.vka");
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("PRINT X Y\n"));
    QVERIFY(pane()->findItem("snap_1.vka"));
    QCOMPARE(child->view()->path(), script);
    const std::string saved = savedText(vkw);
    QVERIFY2(saved.find("title=\"snap_1.vka\" location=\"snap_1.vka\" type=\"Input\"") !=
                 std::string::npos,
             saved.c_str());
  }

  void immediateCommandAnsweredInPlace() {
    CImmediateCtrl* imm = app_->workspaceWindows()->immediate();
    frame()->ShowPane(frame()->immediatePane());
    imm->setFocus();
    QTest::keyClicks(imm, "SAMPLE 1 3");
    QTest::keyClick(imm, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QTest::keyClicks(imm, "GENR W=4");
    QTest::keyClick(imm, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QTest::keyClicks(imm, "PRINT W");
    QTest::keyClick(imm, Qt::Key_Return);
    QCOMPARE(app_->state().RunMode, RunMode::Immediate);
    // While the engine works every key is refused.
    QTest::keyClick(imm, Qt::Key_A);
    QCOMPARE(messages_.value(0), QString(ws::kImmediateRefused));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    // The answer stands below its command, and the caret on a fresh line after it.
    const QStringList lines = imm->toPlainText().split('\n');
    const int at = lines.indexOf("PRINT W");
    QVERIFY2(at >= 0, qPrintable(imm->toPlainText()));
    QVERIFY2(imm->toPlainText().mid(imm->toPlainText().indexOf("PRINT W")).contains("4.0"),
             qPrintable(imm->toPlainText()));
    QVERIFY(!imm->toPlainText().contains("TYPE COMMAND"));
    QVERIFY(imm->textCursor().block().text().isEmpty());
    QCOMPARE(app_->state().RunMode, RunMode::None);

    // Enter on a line of the answer sends nothing: the caret goes to the end.
    const QString before = imm->toPlainText();
    QTextBlock answer = imm->document()->findBlockByNumber(at + 1);
    while (answer.isValid() && !answer.text().contains("4.0")) answer = answer.next();
    QVERIFY2(answer.isValid(), qPrintable(before));
    QTextCursor on_answer(answer);
    on_answer.movePosition(QTextCursor::EndOfBlock);
    imm->setTextCursor(on_answer);
    QTest::keyClick(imm, Qt::Key_Return);
    QCOMPARE(app_->state().RunMode, RunMode::None);
    QCOMPARE(app_->state().EngineState, EngineState::Idle);
    QCOMPARE(imm->toPlainText(), before);
    QVERIFY(imm->textCursor().atEnd());
    // An earlier command is sent again from its line.
    QTextCursor on_command(imm->document()->findBlockByNumber(lines.indexOf("GENR W=4")));
    on_command.movePosition(QTextCursor::EndOfBlock);
    imm->setTextCursor(on_command);
    QTest::keyClick(imm, Qt::Key_Return);
    QCOMPARE(app_->state().RunMode, RunMode::Immediate);
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
  }

  void watchListIsStoredAndNamesAreUnique() {
    frame()->addWatch("X");
    frame()->addWatch("x");
    QCOMPARE(messages_.value(0), QString(ws::kWatchDuplicate));
    frame()->addWatch("Y");
    frame()->close();
    QCOMPARE(app_->profile().getString("Debug", "WatchVars"),
             QString("<WATCHVAR>X</WATCHVAR><WATCHVAR>Y</WATCHVAR>"));
    // The next start shows them again, with the empty entry row after them.
    app_->profile().setString(
        "Debug", "WatchVars",
        "<WATCHVAR> A </WATCHVAR><WATCHVAR>  </WATCHVAR><WATCHVAR>B</WATCHVAR>");
    app_->profile().sync();
    cleanup();
    init();
    QTreeWidget* watch = frame()->watchList();
    QCOMPARE(watch->topLevelItemCount(), 3);
    QCOMPARE(watch->topLevelItem(0)->text(0), QString("A"));
    QCOMPARE(watch->topLevelItem(1)->text(0), QString("B"));
    QCOMPARE(watch->topLevelItem(2)->text(0), QString());
  }

  void welcomeWorkspaceButtonsAndAutoload() {
    const QString vkw = QDir(home_.path()).filePath("fresh.vkw");
    QFile::remove(vkw);
    // New Workspace asks for a name; a cancelled dialog keeps the welcome open.
    int result = 0;
    set_dialog_observer([&](QDialog& d) {
      auto& welcome = static_cast<CWelcome1&>(d);
      chosen_.clear();
      welcome.button(CWelcome1::NewWorkspace)->click();
      if (d.isVisible() && welcome.result_code() != CWelcome1::None) return 0;
      chosen_ = QStringList{QDir(home_.path()).filePath("fresh")};
      welcome.button(CWelcome1::NewWorkspace)->click();
      result = welcome.result_code();
      return 0;
    });
    frame()->OnShowWelcome();
    set_dialog_observer({});
    QCOMPARE(result, int(CWelcome1::NewWorkspace));
    QVERIFY(QFileInfo::exists(vkw));
    QCOMPARE(pane()->tree()->topLevelItem(0)->text(0), QString("Workspace: 'fresh.vkw'"));
    QCOMPARE(app_->profile().getString("Options\\Environment", "AutoloadPath"), vkw);
    // A data file added with the toolbar's Add Files is marked for AutoREAD.
    chosen_ = QStringList{file("more.vkd", "Z\r\n5\r\n")};
    QVERIFY(app_->actions().trigger(cmd::AddFilesToWorkspace));
    QCOMPARE(CFilesPane::imageOf(pane()->findItem("more.vkd")), int(ws::kImageDataOn));

    // With Autoload on, the next start opens it again.
    app_->profile().setInt("Options\\Environment", "Autoload", 1);
    cleanup();
    init();
    QCOMPARE(pane()->tree()->topLevelItem(0)->text(0), QString("Workspace: 'fresh'"));
    QVERIFY(pane()->findItem("more.vkd"));

    // Open Workspace from the welcome dialog.
    chosen_ = QStringList{vkw};
    pane()->OnCloseWorkspace();
    QCOMPARE(pane()->tree()->topLevelItem(0)->text(0), QString("Workspace: 'Untitled'"));
    set_dialog_observer([&](QDialog& d) {
      auto& welcome = static_cast<CWelcome1&>(d);
      welcome.button(CWelcome1::OpenWorkspace)->click();
      result = welcome.result_code();
      return 0;
    });
    frame()->OnShowWelcome();
    set_dialog_observer({});
    QCOMPARE(result, int(CWelcome1::OpenWorkspace));
    QVERIFY(pane()->findItem("more.vkd"));
    app_->profile().setInt("Options\\Environment", "Autoload", 0);
  }

  void firstStartOpensTheInstalledIntroductionWorkspace() {
    // The introduction workspace as the install puts it beside the program.
    const QString demo = QDir(QCoreApplication::applicationDirPath()).filePath("Demo");
    QDir(demo).removeRecursively();
    QVERIFY(QDir().mkpath(demo));
    for (const char* f : {"Demo.vkw", "Introduction.vka"})
      QVERIFY(QFile::copy(QString(VK_SOURCE_DIR "/frontend/resources/Demo/") + f,
                          QDir(demo).filePath(f)));
    QVERIFY(QFile::copy(VK_SOURCE_DIR "/examples/longley.txt", QDir(demo).filePath("longley.txt")));
    app_->profile().setInt("Options\\Other", "RunDemo", 0);
    app_->profile().sync();
    cleanup();
    init();
    QDir(demo).removeRecursively();
    QCOMPARE(app_->profile().getInt("Options\\Other", "RunDemo", 0), 1);
    QCOMPARE(app_->state().StartupMode, 5);
    QVERIFY(pane()->tree()->topLevelItem(0)->text(0).startsWith("Workspace: 'Demo"));
    // Its files were copied into the temporary folder, and the script opened from there.
    auto* child = frame()->activeScriptFrame();
    QVERIFY(child);
    const QString copied = QDir(app_->folders().TempFolder).filePath("VOSKDemo");
    QCOMPARE(QFileInfo(child->view()->path()).absoluteFilePath(),
             QFileInfo(QDir(copied).filePath("Introduction.vka")).absoluteFilePath());
    QVERIFY(QFileInfo::exists(QDir(copied).filePath("longley.txt")));
    // The data are read ahead of the run: the script runs without a READ of its own.
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    const QString out = child->view()->TextOutputView->toPlainText();
    QVERIFY2(out.contains("GNPCAP") && !out.contains("ERROR.."), qPrintable(out));
    // The next start is a normal one.
    cleanup();
    init();
    QVERIFY(app_->state().StartupMode != 5);
  }

  void aRunClosesOnlyTheGraphsTheWorkspaceDoesNotKeep() {
    // Two graphs of a run; the workspace keeps the first one's file.
    file("D900.GNU", "1 2\n2 4\n3 9\n");
    const QString kept = file("C900.GNU", "set title 'Kept'\nplot 'D900.GNU' with lines\n");
    const QString other = file("C901.GNU", "set title 'Other'\nplot 'D900.GNU' with points\n");
    const int before = int(frame()->documentArea()->subWindowList().size());
    frame()->filePlotted(kept.toStdString());
    frame()->filePlotted(other.toStdString());
    auto graphs = [&] {
      QStringList titles;
      for (QMdiSubWindow* sub : frame()->documentArea()->subWindowList())
        if (qobject_cast<CGraphView*>(sub->widget())) titles << sub->windowTitle();
      return titles;
    };
    QCOMPARE(int(frame()->documentArea()->subWindowList().size()), before + 2);
    app_->workspaceWindows()->workspace().AddItem(kept.toStdString(), "C900.GNU", "Graph", 1, 0);
    frame()->runStarting();
    QTest::qWait(50);
    QCOMPARE(graphs(), QStringList{"Kept"});
  }

  void windowMenuListsTheOpenWindows() {
    for (int k = 0; k < 10; ++k) frame()->OnFileNewScript();
    QMenu* window = nullptr;
    for (QAction* a : frame()->menuBar()->actions())
      if (a->text() == "&Window") window = a->menu();
    QVERIFY(window);
    auto listed = [&] {
      emit window->aboutToShow();
      QStringList texts;
      for (QAction* a : window->actions())
        if (a->property("windowList").toBool() && !a->isSeparator()) texts << a->text();
      return texts;
    };
    const auto subs = frame()->documentArea()->subWindowList(QMdiArea::CreationOrder);
    QVERIFY(subs.size() >= 10);
    QStringList texts = listed();
    QCOMPARE(texts.size(), 10);  // nine windows and More Windows...
    QCOMPARE(texts[0], "&1 " + subs[0]->windowTitle());
    QCOMPARE(texts[8], "&9 " + subs[8]->windowTitle());
    QCOMPARE(texts[9], QString("&More Windows..."));
    // Showing the menu again lists the windows once.
    QCOMPARE(listed(), texts);
    // Choosing a window brings it in front, and the menu then checks it.
    for (QAction* a : window->actions())
      if (a->text() == texts[1]) a->trigger();
    QCOMPARE(frame()->documentArea()->activeSubWindow(), subs[1]);
    emit window->aboutToShow();
    for (QAction* a : window->actions())
      if (a->property("windowList").toBool() && a->isCheckable())
        QCOMPARE(a->isChecked(), a->text() == texts[1]);
    // More Windows... offers every window.
    int offered = 0;
    set_dialog_observer([&](QDialog& d) {
      auto* list = d.findChild<QListWidget*>();
      offered = list ? list->count() : 0;
      if (list) list->setCurrentRow(9);
      return int(QDialog::Accepted);
    });
    frame()->OnMoreWindows();
    set_dialog_observer({});
    QCOMPARE(offered, int(subs.size()));
    QCOMPARE(frame()->documentArea()->activeSubWindow(), subs[9]);
  }

  void introductionFromTheBuildTree() {
    // Nothing installed beside the program: Help > Introduction takes the
    // build's copy of the demonstration and opens its script.
    QVERIFY(
        !QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath("Demo/Demo.vkw")));
    messages_.clear();
    frame()->OnDemoIntroduction();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(app_->state().StartupMode, 5);
    auto* child = frame()->activeScriptFrame();
    QVERIFY(child);
    const QString copied = QDir(app_->folders().TempFolder).filePath("VOSKDemo");
    QCOMPARE(QFileInfo(child->view()->path()).absoluteFilePath(),
             QFileInfo(QDir(copied).filePath("Introduction.vka")).absoluteFilePath());
    QVERIFY(QFileInfo::exists(QDir(copied).filePath("longley.txt")));
  }

  void themesAndFullScreen() {
    ActionRegistry& a = app_->actions();
    for (int id : {kThemeDark, kThemeClassic, kThemeStandard}) {
      QVERIFY(a.trigger(id));
      a.update();
      QCOMPARE(CurrentTheme(*frame()), id);
      for (int other : {kThemeStandard, kThemeClassic, kThemeDark})
        QCOMPARE(a.action(other)->isChecked(), other == id);
    }
    // Full screen keeps one toolbar and closes the panes; leaving it brings them back.
    QToolBar* standard = frame()->toolBar("Standard");
    QToolBar* close_bar = frame()->findChild<QToolBar*>("FullScreenToolBar");
    QVERIFY(standard && close_bar);
    frame()->ShowViewerPanes(true);
    frame()->ShowDebugPanes(true);
    QVERIFY(!standard->isHidden() && close_bar->isHidden());
    QVERIFY(a.trigger(kFullScreenCommand));
    a.update();
    QVERIFY(a.action(kFullScreenCommand)->isChecked());
    QVERIFY(frame()->isFullScreen());
    QVERIFY(standard->isHidden() && !close_bar->isHidden());
    for (QDockWidget* d : frame()->findChildren<QDockWidget*>()) QVERIFY(d->isHidden());
    // A pane opened in full screen stays with full screen.
    frame()->ShowPane(frame()->immediatePane());
    QVERIFY(a.trigger(kCloseFullScreenCommand));
    QVERIFY(!frame()->isFullScreen());
    QVERIFY(!standard->isHidden() && close_bar->isHidden());
    for (QDockWidget* d : {frame()->workspacePane(), frame()->messagesPane()})
      QVERIFY(!d->isHidden());
    QVERIFY(a.trigger(kFullScreenCommand));
    QVERIFY(standard->isHidden() && !frame()->immediatePane()->isHidden());
    QVERIFY(frame()->workspacePane()->isHidden());
    // Closing from full screen keeps the normal placement.
    frame()->close();
    QVERIFY(!frame()->isFullScreen());
    QWidget probe;
    QVERIFY(probe.restoreGeometry(QByteArray::fromBase64(
        app_->profile().getString("Settings", "WindowGeometry").toLatin1())));
    QVERIFY(!(probe.windowState() & Qt::WindowFullScreen));
  }

  void printPreviewPagesFollowTheText() {
    CVOSKETWOutView* out = frame()->NewTextOutputWindow();
    QVERIFY(out);
    out->setTitle("Listing");
    app_->documents().activate(out);
    out->setFocus();
    app_->actions().update();
    QVERIFY(app_->actions().action(cmd::FilePrintPreview)->isEnabled());
    int pages = -1;
    set_dialog_observer([&](QDialog& d) {
      auto* preview = d.findChild<QPrintPreviewWidget*>();
      if (!preview) return 0;
      preview->updatePreview();
      pages = preview->pageCount();
      return 0;
    });
    auto pages_for = [&](int lines) {
      out->OnClearAll();
      QString text;
      for (int i = 1; i <= lines; ++i) text += QString(" LINE %1 OF THE OUTPUT\n").arg(i);
      out->appendText(text);
      pages = -1;
      frame()->ShowViewerPanes(false);
      app_->actions().trigger(cmd::FilePrintPreview);
      return pages;
    };
    const int few = pages_for(10), some = pages_for(400), many = pages_for(1600);
    set_dialog_observer({});
    QCOMPARE(few, 1);
    QVERIFY2(some > few && many > some,
             qPrintable(QString("%1 %2 %3").arg(few).arg(some).arg(many)));
    // Four times the lines, four times the pages (the last page of each partly filled).
    QVERIFY2(many >= 4 * (some - 1) && many <= 4 * some,
             qPrintable(QString("%1 %2").arg(some).arg(many)));
    // The preview ends with the panes shown again.
    QVERIFY(!frame()->workspacePane()->isHidden());
    // A script window has no output preview.
    frame()->OnFileNewScript();
    app_->actions().update();
    QVERIFY(!app_->actions().action(cmd::FilePrintPreview)->isEnabled());
  }

  void consoleDemonstrationWarnsUntilTheBoxIsTicked() {
    app_->profile().setInt("Options\\Other", "DemoWarningMessage", 0);
    app_->mutableOptions().DemoWarningOff = false;
    QVERIFY(app_->actions().trigger(cmd::DemoConsole));
    QCOMPARE(messages_.value(0).left(36), QString("Whilst running a demo normal VOSKET "));
    // The observer ticks the box: the warning is not shown again.
    QCOMPARE(app_->profile().getInt("Options\\Other", "DemoWarningMessage", 0), 1);
    QCOMPARE(app_->state().StartupMode, 4);
    CVOSKETWOutView* console = frame()->consoleView();
    QVERIFY(console);
    QVERIFY(QTest::qWaitFor(
        [&] {
          console->flushPending();
          return console->toPlainText().contains("WELCOME TO THE DEMONSTRATION.");
        },
        120000));
    // Again with the console open: no warning, no second console.
    messages_.clear();
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QVERIFY(app_->actions().trigger(cmd::DemoConsole));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    QCOMPARE(frame()->consoleView(), console);
  }

  void paneKeysAndTheOptionsFolderPicker() {
    // The View menu's pane commands have their keys.
    const struct {
      int command;
      const char* keys;
    } keys[] = {
        {cmd::WorkspaceViewer, "Ctrl+Alt+P"}, {cmd::ImmediateWindow, "Ctrl+Alt+C"},
        {cmd::MessagesWindow, "Ctrl+Alt+W"},  {cmd::ResourcesViewer, "Ctrl+Alt+R"},
        {cmd::WatchWindow, "Ctrl+Alt+V"},     {cmd::TemporaryVariablesWindow, "Ctrl+Alt+T"}};
    for (const auto& k : keys)
      QCOMPARE(app_->actions().action(k.command)->shortcut(), QKeySequence(k.keys));
    // The Options sheet's folder buttons open "Select directory..." with
    // their instruction.
    QStringList pickers;
    set_dialog_observer([&](QDialog& d) {
      if (auto* picker = qobject_cast<QFileDialog*>(&d)) {
        pickers << picker->windowTitle() + "|" + picker->labelText(QFileDialog::FileName);
        return int(QDialog::Rejected);
      }
      for (auto* b : d.findChildren<QPushButton*>())
        if (b->text() == "...") b->click();
      return int(QDialog::Rejected);
    });
    QVERIFY(app_->actions().trigger(55106));
    set_dialog_observer({});
    QCOMPARE(pickers, QStringList({"Select directory...|Root path for Workspaces:",
                                   "Select directory...|Default directory for Procedure files"}));
  }

  void addFilesOffersItsKindsAndItemsTellOfOutputAndLongNames() {
    const QString echoed = file("echoed.vka", "x\r\n |_OLSQ Y X\r\n");
    const QString data = file("long.vkd", " POPULATION X\r\n 1 2\r\n");
    const QString vkw = QDir(home_.path()).filePath("texts.vkw");
    {
      ws::Workspace w(&app_->profile(), nullptr);
      w.NewWorkspace(vkw.toStdString(), "texts");
      w.AddFileAsItem(echoed.toStdString(), 0);
      w.AddFileAsItem(data.toStdString(), 0);
    }
    QVERIFY(app_->OpenFileByExtension(vkw));
    // Add File(s) offers the workspace's kinds of file.
    QString filters;
    pane()->hooks().chooseFiles = [&](bool, const QString&, const QString&, const QString& f) {
      filters = f;
      return QStringList();
    };
    pane()->AddFiles(0);
    QVERIFY2(filters.startsWith("All VOSKET Files (*.vka *.vkz *.prc *.proc *.pro *.out *.vkd "
                                "*.dat *.txt *.dta *.mtx *.gnu);;VOSKET Scripts (*.vka *.vkz);;"),
             qPrintable(filters));
    app_->profile().setInt("Options\\Other", "VkaExtnMessage", 0);
    app_->profile().setInt("Options\\Data", "DataNameTruncationWarning", 0);
    app_->mutableOptions().NameTruncationWarningOff = false;
    messages_.clear();
    QVERIFY(select("echoed.vka"));
    pane()->OpenItem();
    QCOMPARE(messages_,
             QStringList("This file appears to contain VOSKET output. The .vka or .vkz file "
                         "extensions should only be used for files containing only VOSKET command "
                         "statements so that the script editor can correctly process this file. "
                         "This file will now be opened using the output editor"));
    // A name cut to 8 characters is told until the box is ticked (the
    // observer ticks it).
    messages_.clear();
    QVERIFY(select("long.vkd"));
    pane()->OpenItem();
    QCOMPARE(messages_, QStringList(kNameTruncationMessage));
    QCOMPARE(app_->profile().getInt("Options\\Data", "DataNameTruncationWarning", 0), 1);
    auto* grid =
        qobject_cast<CGridView*>(frame()->documentArea()->subWindowList().last()->widget());
    QVERIFY(grid);
    grid->parentWidget()->close();
    messages_.clear();
    pane()->OpenItem();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

  void newDatasetAndMatrixAskTheirSize() {
    // The Data menu's commands: the Dimension dialog, then an empty grid of that size.
    const struct {
      int command;
      QString columns, rows;
      bool opened, matrix;
    } cases[] = {{cmd::NewDataset, "2", "3", true, false},
                 {cmd::NewMatrix, "4", "1", true, true},
                 {cmd::NewDataset, "0", "3", false, false}};
    for (const auto& c : cases) {
      bool refused = false;
      set_dialog_observer([&](QDialog& d) {
        [&] {
          QCOMPARE(d.windowTitle(), QString("Dimension"));
          QVERIFY(d.findChild<QGroupBox*>());
          QCOMPARE(d.findChild<QGroupBox*>()->title(), QString("Table size"));
        }();
        d.findChild<QLineEdit*>("columns")->setText(c.columns);
        d.findChild<QLineEdit*>("rows")->setText(c.rows);
        messages_.clear();
        for (auto* b : d.findChildren<QPushButton*>())
          if (b->text().remove('&') == "OK") b->click();
        refused = !messages_.isEmpty();
        return refused ? int(QDialog::Rejected) : d.result();
      });
      const int before = frame()->documentArea()->subWindowList().size();
      QVERIFY(app_->actions().trigger(c.command));
      set_dialog_observer({});
      QCOMPARE(frame()->documentArea()->subWindowList().size(), before + (c.opened ? 1 : 0));
      QCOMPARE(refused, !c.opened);
      if (!c.opened) continue;
      auto* grid =
          qobject_cast<CGridView*>(frame()->documentArea()->subWindowList().last()->widget());
      QVERIFY(grid);
      QCOMPARE(grid->isMatrix(), c.matrix);
      QCOMPARE(grid->grid()->model()->columnCount(), c.columns.toInt());
      QCOMPARE(grid->grid()->model()->rowCount(), c.rows.toInt());
    }
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  WorkspaceWindowsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "workspace_windows_test.moc"
