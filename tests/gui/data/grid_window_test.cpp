// The data window offscreen: its commands through the grid (with the
// dialogs answered), Save, a new graph from two selected columns, a new
// matrix, and a 100,000 by 50 dataset that opens and scrolls.
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "frontend/base/action_registry.hpp"
#include "frontend/base/document_registry.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/editor/autocomplete.hpp"
#include "frontend/editor/xml_transform.hpp"
#include "frontend/graphs/new_graph_wizard.hpp"
#include "frontend/options/options_pages.hpp"

using namespace vk::fe;

namespace {
// Tests the data window and the new graph wizard by calling their commands directly, with no user
// present. Qt Test runs initTestCase first and then the private slots in the order they are
// declared; initTestCase installs two observers that answer message boxes and dialogs. A slot puts
// its own behaviour for dialogs into answer_, runs a command, and then checks messages_, the grid
// and the files written. These members, reply_ and the temporary folder are shared by the slots,
// so each one clears or restores what it relies on. What the window asks of its surroundings, such
// as opening a graph or adding to the workspace, is answered by lambdas in GridWindowServices.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

// The moc output included at the end of the file belongs to this class; without it the slots could
// not be found and run.
class GridWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Message texts in the order they were shown. Nothing empties the list by itself, so a slot
  // clears it just before the command whose messages it compares.
  QStringList messages_;
  // The button given back for a message box. Yes is the standing value, which the row deletion
  // needs to go ahead; a slot that sets No has to put Yes back.
  QMessageBox::StandardButton reply_ = QMessageBox::Yes;
  // Plays the user in the next dialog and returns its result code. While it is empty, dialogs
  // count as cancelled. The lambdas put here capture locals of a slot by reference, so they are
  // set back to nullptr before those locals are gone.
  std::function<int(QDialog&)> answer_;

  // Returns the full path. The file is closed, and so flushed, when f goes out of scope, which
  // lets the caller open it at once. The name may contain a subfolder, which must exist already.
  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  }
  // Moves the focus to one cell, with indexes from 0. The old selection is cleared first so that a
  // command cannot act on cells left over from an earlier step.
  void at(CGridView& v, int r, int c) {
    v.grid()->clearSelection();
    v.grid()->setCurrentIndex(v.grid()->model()->index(r, c));
  }

 private slots:
  void initTestCase() {
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return reply_;
        });
    set_dialog_observer(
        [this](QDialog& d) { return answer_ ? answer_(d) : int(QDialog::Rejected); });
  }

  // Follows one small dataset through a chain of edits, where each step builds on the one before.
  // After the new column, the 9 and the row deletion, the rows are 1, empty, 2 and 5, 9, 6; the
  // empty row goes on top, and the inserted cell then pushes the 2 and the 6 of column B down by
  // one.
  void commandsThenSaveGiveTheExpectedFile() {
    const QString path = write("d.vkd", " A B\r\n 1 2\r\n 3 4\r\n 5 6\r\n");
    CGridView v;
    QVERIFY(v.OnOpenDocument(path, false));
    v.setTitle("d.vkd");
    QVERIFY(!v.canSave());
    // Nothing chosen: the command says what it needs.
    v.grid()->setCurrentIndex({});
    v.grid()->clearSelection();
    messages_.clear();
    v.grid()->OnInsertColumnLeft();
    QCOMPARE(messages_, QStringList("Please select a cell within the column to the right of where "
                                    "the new column is to be created."));
    // Insert a column right of A and name it through the Rename dialog (a bad
    // name first: the dialog opens again).
    at(v, 0, 0);
    v.grid()->OnInsertColumnRight();
    QCOMPARE(v.columnCount(), 3);
    QVERIFY(v.canSave());
    // The first name breaks the heading rule and the second is accepted, so one command opens the
    // dialog twice and gives one message.
    QStringList names = {"2X", "NEW"};
    answer_ = [&](QDialog& d) {
      auto* edit = d.findChild<QLineEdit*>();
      // Once the names are used up the dialog is rejected, so a dialog that keeps coming back
      // cannot loop for ever.
      if (!edit || names.isEmpty()) return int(QDialog::Rejected);
      edit->setText(names.takeFirst());
      return int(QDialog::Accepted);
    };
    at(v, 0, 1);
    messages_.clear();
    v.grid()->OnRenameVariable();
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].startsWith("The first character of a column heading"));
    QCOMPARE(v.heading(1), QString("NEW"));
    // Type into the new column; delete row 2 (answered Yes); insert a row above row 1.
    QVERIFY(v.grid()->model()->setData(v.grid()->model()->index(2, 1), "9", Qt::EditRole));
    at(v, 1, 0);
    messages_.clear();
    v.grid()->OnDeleteRow();
    QCOMPARE(messages_, QStringList("Are you sure you wish to delete row 2?\r\n\r\nThis action "
                                    "cannot be undone (but you can take a Snapshot first)."));
    at(v, 0, 0);
    v.grid()->OnInsertRowAbove();
    QCOMPARE(v.rowCount(), 3);
    // Insert Cell, shifting down, in column B.
    answer_ = [](QDialog& d) {
      // The second radio button is the one that shifts down. The fourth row checked below proves
      // it: three cells of B pushed down by one no longer fit in three rows.
      d.findChildren<QRadioButton*>().at(1)->setChecked(true);
      return int(QDialog::Accepted);
    };
    at(v, 0, 2);
    v.grid()->OnInsertCell();
    answer_ = nullptr;
    QCOMPARE(v.rowCount(), 4);
    QVERIFY(v.SaveDocument());
    QVERIFY(!v.canSave());
    QCOMPARE(read(path), QByteArray(" A NEW B\r\n -99999 -99999 -99999\r\n 1 -99999 -99999\r\n"
                                    " 5 9 2\r\n -99999 -99999 6\r\n"));
    // A snapshot is a copy beside it; the window keeps its own file.
    const QString snapshot = v.TakeSnapshot();
    QCOMPARE(snapshot, dir_.filePath("d_1.vkd"));
    QCOMPARE(read(snapshot), read(path));
    QCOMPARE(v.path(), path);
  }

  // POPULATION has ten characters and gives the length warning. The names gdp, GDP and Gdp differ
  // only in case, so they count as the same: the first passes, and the two later ones are each
  // reported in their own spelling.
  void longAndRepeatedNamesAreToldUnderTheirProfileValues() {
    CGridView v;
    QStringList told;
    GridWindowServices s;
    // Records every call and holds none back, which is why the same profile value can turn up
    // twice in the list.
    s.show_once = [&](const QString& section, const QString& name, const QString& text) {
      told << section + "|" + name + "|" + text;
    };
    // Set before the file is opened, because the names are checked during the opening.
    v.setServices(s);
    QVERIFY(v.OnOpenDocument(write("n.vkd", " POPULATION gdp GDP X Gdp\r\n 1 2 3 4 5\r\n"), false));
    QCOMPARE(told, QStringList({
                       "Options\\Data|DataNameTruncationWarning|Invalid variable names detected. "
                       "VOSKET variable names must contain only 8 characters or less.  Variable "
                       "names longer than this will be truncated.",
                       "Options\\Data|DataNameUniqueWarning|Variable name GDP is not unique. "
                       "VOSKET variable names must be unique when used in Analysis so please "
                       "rename the variable before proceeding with estimation.",
                       "Options\\Data|DataNameUniqueWarning|Variable name Gdp is not unique. "
                       "VOSKET variable names must be unique when used in Analysis so please "
                       "rename the variable before proceeding with estimation.",
                   }));
    told.clear();
    CGridView clean;
    clean.setServices(s);
    QVERIFY(clean.OnOpenDocument(write("ok.vkd", " A B\r\n 1 2\r\n"), false));
    QVERIFY(told.isEmpty());
  }

  void newGraphFromTwoSelectedColumns() {
    CGridView v;
    QVERIFY(v.OnOpenDocument(write("g.vkd", " X Y Z\r\n 1 2 3\r\n 2 4 6\r\n 3 5 7\r\n"), false));
    QString opened;
    // Starts as true, so that the false expected at the end can only have come from the box
    // unticked in the wizard.
    bool add = true;
    GridWindowServices s;
    s.open_graph = [&](const QString& script, bool add_to_workspace) {
      opened = script;
      add = add_to_workspace;
    };
    v.setServices(s);
    // The wizard offers every heading; the selected columns come selected,
    // and Add >> takes them.
    QStringList offered;
    // Walks the wizard from its first page to Finish. It runs once for each of the two commands
    // below, so the offered list is cleared on each run, and it is read before Add takes names out
    // of it.
    answer_ = [&](QDialog& d) {
      auto* w = qobject_cast<CWizardGraphNew*>(&d);
      if (!w) return int(QDialog::Rejected);
      w->show();
      w->OnWizardNext();
      offered.clear();
      for (int i = 0; i < w->variablesPage()->available()->count(); ++i)
        offered << w->variablesPage()->available()->item(i)->text();
      w->variablesPage()->OnAdd();
      w->OnWizardNext();
      w->finalPage()->addBox()->setChecked(false);
      w->OnWizardFinish();
      w->hide();
      return w->result();
    };
    // One column is not enough.
    v.grid()->selectColumn(0);
    messages_.clear();
    v.OnCreateNewGraph();
    QCOMPARE(offered, QStringList({"X", "Y", "Z"}));
    QCOMPARE(messages_, QStringList("Please select at least two variables to graph."));
    QVERIFY(opened.isEmpty());
    // Selects X and then adds Z as a second range, leaving out Y between them, so the file shows
    // that a gap in the selection is kept. Each range covers the three rows.
    v.grid()->selectionModel()->select(
        QItemSelection(v.grid()->model()->index(0, 0), v.grid()->model()->index(2, 0)),
        QItemSelectionModel::ClearAndSelect);
    v.grid()->selectionModel()->select(
        QItemSelection(v.grid()->model()->index(0, 2), v.grid()->model()->index(2, 2)),
        QItemSelectionModel::Select);
    v.OnCreateNewGraph();
    answer_ = nullptr;
    QVERIFY(opened.endsWith(".gnu"));
    QVERIFY(!add);
    // Takes off the four characters of ".gnu"; the data file has the same name as the script with
    // another ending.
    const QString data = opened.left(opened.size() - 4) + ".vkd";
    QCOMPARE(read(data), QByteArray("X   Z   \r\n1   3   \r\n2   6   \r\n3   7   \r\n"));
    QVERIFY(read(opened).contains("set xlabel \"X\"\r\nset ylabel \"Z\"\r\n"));
  }

  // Runs the wizard once for each set of answers on a grid of three rows. Every case ends in one
  // of two ways: a message and no graph, or a graph and no message. An end of 4 is past the last
  // row, and a sample from 3 to 3 is refused because the end must be greater than the beginning.
  void newGraphWizardChecksTheAnswersOnItsPages() {
    CGridView v;
    QVERIFY(v.OnOpenDocument(write("w.vkd", " X Y Z\r\n 1 2 3\r\n 2 4 6\r\n 3 5 7\r\n"), false));
    QString opened;
    GridWindowServices s;
    s.open_graph = [&](const QString& script, bool) { opened = script; };
    v.setServices(s);
    // Empty data marks a case that must be refused; otherwise it is the text that the data file
    // must hold.
    struct Case {
      int type;
      QStringList names;  // added one by one, in this order
      QString begin, end, message;
      QByteArray data;  // the data file's first line when the graph is made
    };
    const QList<Case> cases = {
        {2, {"X", "Y"}, "1", "3", "3D Graphs require 3 variables.", {}},
        {1,
         {"X", "Y"},
         "1",
         "4",
         "Sample end exceeds that maximum number of data observations.",
         {}},
        {1, {"X", "Y"}, "", "3", "Please specify a sample beginning", {}},
        {1, {"X", "Y"}, "3", "3", "Sample end must be greater than sample beginning.", {}},
        // The chosen order, not the grid's, makes the columns of the file.
        {1, {"Z", "X"}, "2", "3", {}, "Z   X   \r\n6   2   \r\n7   3   \r\n"},
        // A 3-dimensional graph has no names line.
        {2, {"Y", "X", "Z"}, "1", "2", {}, "2   1   3   \r\n4   2   6   \r\n"},
    };
    for (const Case& c : cases) {
      answer_ = [&](QDialog& d) {
        auto* w = qobject_cast<CWizardGraphNew*>(&d);
        w->show();
        // Type 2 has to be picked while the first page is showing. The other cases keep the type
        // the wizard starts with.
        if (c.type == 2) w->typePage()->On3D();
        w->OnWizardNext();
        CWizardNewGraphPage2* p = w->variablesPage();
        // The names go over one at a time, since the order of the Add calls sets the order of the
        // columns. Clearing the selection first makes sure that each Add moves a single name.
        for (const QString& name : c.names) {
          p->available()->clearSelection();
          p->available()->findItems(name, Qt::MatchExactly).first()->setSelected(true);
          p->OnAdd();
        }
        p->beginEdit()->setText(c.begin);
        p->endEdit()->setText(c.end);
        // Both steps are called even where the answers are bad, so the comparison below also shows
        // that a refusal is told only once.
        w->OnWizardNext();
        w->OnWizardFinish();
        w->hide();
        return w->result();
      };
      messages_.clear();
      opened.clear();
      v.OnCreateNewGraph();
      answer_ = nullptr;
      QCOMPARE(messages_, c.message.isEmpty() ? QStringList() : QStringList(c.message));
      // A script is opened exactly when the case expects data.
      QCOMPARE(opened.isEmpty(), c.data.isEmpty());
      if (!c.data.isEmpty()) {
        QCOMPARE(read(opened.left(opened.size() - 4) + ".vkd"), c.data);
        QCOMPARE(read(opened).contains("splot"), c.type == 2);
      }
    }
  }

  // Goes back and forth between the pages to show what survives. B is removed from the chosen
  // names, so A and C stay chosen and B alone is on offer; the end typed as 5 is dropped for the 9
  // that was set at the start.
  void newGraphWizardBackKeepsTheListsAndCancelAsksOnTheLastPage() {
    CWizardGraphNew w;
    // The names arrive as one text, with a line end after each.
    w.data.m_strAvailable = "A\nB\nC\n";
    w.data.m_nEnd = 9;
    w.m_nMaxObservations = 9;
    w.show();
    w.OnWizardNext();
    CWizardNewGraphPage2* p = w.variablesPage();
    p->available()->selectAll();
    p->OnAdd();
    QCOMPARE(p->chosenNames(), QStringList({"A", "B", "C"}));
    p->chosen()->item(1)->setSelected(true);
    p->OnRemove();
    p->endEdit()->setText("5");
    w.OnWizardNext();
    // Back on page 2: the lists as they were, the caller's sample again.
    w.OnWizardBack();
    QCOMPARE(p->chosenNames(), QStringList({"A", "C"}));
    QCOMPARE(p->available()->count(), 1);
    QCOMPARE(p->endEdit()->text(), QString("9"));
    // Every name chosen: going on and back does not offer them again.
    p->available()->selectAll();
    p->OnAdd();
    w.OnWizardNext();
    w.OnWizardBack();
    QCOMPARE(p->available()->count(), 0);
    w.OnWizardNext();
    // Cancel on the last page asks; No keeps the wizard.
    messages_.clear();
    // The same call is made twice, first answered No and then Yes, so only the answer decides
    // whether the wizard closes.
    reply_ = QMessageBox::No;
    w.reject();
    QCOMPARE(messages_, QStringList("Are you sure you want to cancel?"));
    QVERIFY(w.isVisible());
    reply_ = QMessageBox::Yes;
    w.reject();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // A wizard that never reached its last page closes without asking.
    CWizardGraphNew early;
    early.show();
    messages_.clear();
    early.reject();
    QVERIFY(messages_.isEmpty());
  }

  // Checks that two keys in quick succession take effect in the order they were typed: the box has
  // to be unticked before its value is stored by Finish.
  void aMnemonicThenEnterFinishesWithTheBoxAsLeft() {
    CWizardGraphNew w;
    w.data.m_strAvailable = "A\nB\n";
    w.data.m_nEnd = 9;
    w.m_nMaxObservations = 9;
    w.show();
    // Key events are sent to the window, so it has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OnWizardNext();
    CWizardNewGraphPage2* p = w.variablesPage();
    p->available()->selectAll();
    p->OnAdd();
    w.OnWizardNext();
    // Alt+A unticks "Add this graph ..." after the button's short press;
    // Enter typed at once still finishes with the box unticked.
    QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(&w, Qt::Key_Return);
    // The wait ends as soon as the wizard closes; the limit of two minutes only matters on a very
    // slow machine.
    QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }, 120000));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.data.m_bAddToWorkspace, 0);
  }

  // Adds the same window to the workspace three times: without a workspace file, with one, and
  // when the item is already there. The variable answer serves both as the path given for the data
  // file and as the sign that the workspace could be saved.
  void addToWorkspaceWritesADataFileFirst() {
    CGridView v;
    const QString csv = write("w.csv", "A,B\n1,2\n3,4\n");
    QVERIFY(v.OnOpenDocument(csv, false));
    v.setTitle("w.csv");
    QStringList items, asked;
    bool has_file = false;
    QString answer;
    GridWindowServices s;
    s.workspace.has_file = [&] { return has_file; };
    // Assigns and returns in one step: with an empty answer the workspace stays without a file and
    // the command has to stop.
    s.workspace.save_workspace = [&] { return has_file = !answer.isEmpty(); };
    s.workspace.contains_location = [&](const QString& path) {
      for (const QString& i : items)
        if (i.startsWith(path + '|')) return true;
      return false;
    };
    s.workspace.contains_title = [](const QString&) { return false; };
    s.workspace.add_item = [&](const QString& path, const QString& title, const QString& type,
                               int auto_read) {
      items << QString("%1|%2|%3|%4").arg(path, title, type).arg(auto_read);
    };
    s.ask_save_path = [&](const QString& title, const QString&, const QString&) {
      asked << title;
      return answer;
    };
    v.setServices(s);
    QVERIFY(v.canAddToWorkspace());
    // No workspace file and none given: nothing happens.
    QVERIFY(!v.OnAddToWorkspace());
    QVERIFY(items.isEmpty());
    // A csv dataset is written to the data file the user names.
    answer = dir_.filePath("w.vkd");
    QVERIFY(v.OnAddToWorkspace());
    // Holds one title after two attempts, so the first attempt stopped before it asked for a data
    // file.
    QCOMPARE(asked, QStringList("Import to VOSKET data file format..."));
    QCOMPARE(items, QStringList(answer + "|w.vkd|Data|1"));
    QCOMPARE(read(answer), QByteArray(" A B\r\n 1 2\r\n 3 4\r\n"));
    // The window now belongs to the new data file and no longer to the csv it was opened from.
    QCOMPARE(v.path(), answer);
    QCOMPARE(v.documentTitle(), QString("w.vkd"));
    // Once in, the item is not added again.
    messages_.clear();
    QVERIFY(!v.OnAddToWorkspace());
    QCOMPARE(messages_, QStringList("This item already exists in the workspace"));
    QCOMPARE(items.size(), 1);
  }

  void workbookSheetIsChosenWhenOpened() {
    const QString book = QString(VK_SOURCE_DIR) + "/tests/sheets/data/r_book.xlsx";
    // Loads the second sheet directly, without names, as the reference for what the window must
    // show when that sheet is picked.
    const DatasetLoad second = LoadDataset(book, {false, 1, FirstRowNames::No});
    QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
    QCOMPARE(second.sheet_names.size(), 2);
    QStringList offered;
    int choice = 1;
    GridWindowServices s;
    int offered_sheet = -1;
    bool offered_names = false;
    // The sheet and the names flag come in as the proposal and go out as the choice, so the
    // proposal is noted before it is overwritten. The lambda reads choice by reference, so
    // changing it later also affects windows that already hold a copy of the services.
    s.choose_sheet = [&](const QStringList& sheets, int& sheet, bool& names) {
      offered = sheets;
      offered_sheet = sheet;
      offered_names = names;
      sheet = choice;
      names = false;
      return choice >= 0;
    };
    CGridView v;
    v.setServices(s);
    QVERIFY(v.OnOpenDocument(book, false));
    QCOMPARE(offered, second.sheet_names);
    // The first sheet with names comes chosen.
    QCOMPARE(offered_sheet, 0);
    QVERIFY(offered_names);
    QCOMPARE(v.rowCount(), int(second.data.rowCount()));
    QCOMPARE(v.cellText(0, 0), second.data.text(0, 0));
    // Cancelled: no window, and no message to show.
    choice = -1;
    CGridView cancelled;
    cancelled.setServices(s);
    QVERIFY(!cancelled.OnOpenDocument(book, false));
    QVERIFY(cancelled.GridLoadFailed());
    QVERIFY(cancelled.error().isEmpty());
  }

  void printedPagesFollowTheRows() {
    auto pdf_pages = [](const QString& path) {
      // The last character must not be an s, so that the "/Pages" nodes of the PDF, which only
      // group pages, are not counted.
      static const QRegularExpression page("/Type\\s*/Page[^s]");
      return int(QString::fromLatin1(read(path)).count(page));
    };
    // Prints a grid of the given number of rows to a PDF and returns the page count that PrintTo
    // reports, after comparing it with the pages found in the file.
    auto print = [&](int rows, const QString& name) {
      CGridView v;
      v.NewDocument(rows, 3, false);
      for (int c = 0; c < 3; ++c)
        v.grid()->model()->mutableDataset().setName(c, QString("C%1").arg(c));
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(dir_.filePath(name));
      printer.setPageSize(QPageSize(QPageSize::A4));
      const int pages = v.PrintTo(printer);
      // On failure QCOMPARE leaves the function with a plain return, which does not fit a lambda
      // that returns an int; the inner lambda returns nothing.
      [&] { QCOMPARE(pdf_pages(dir_.filePath(name)), pages); }();
      return pages;
    };
    const int few = print(5, "few.pdf"), many = print(300, "many.pdf"),
              more = print(600, "more.pdf");
    QCOMPARE(few, 1);
    QVERIFY(many > 1);
    // The last page may be partly filled, so twice the rows can need one page less than twice the
    // pages. If 300 rows fill 5.2 pages they take 6, and 600 rows fill 10.4 and take 11, which is
    // 2 * 6 - 1.
    QVERIFY(more >= 2 * many - 1);
  }

  // Takes the command through a cancel, an empty equation and a good one, and then reads the
  // result. No engine runs: the slot checks the line queued for it and writes the output file in
  // its place.
  void generateNewVariableStartsTheEngineAndReadsTheColumnBack() {
    // Fills the place of the output and message panes and ignores whatever is sent to them.
    struct Panes : HostSink {
      bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
        return true;
      }
      void addMessageRow(int, const std::string&, const std::string&) override {}
      bool messagesContain(const std::string&) const override { return false; }
      void restartEngine() override {}
    } panes;
    RunState state;
    CVOSKMessages channel(state, panes);
    RunController run(state, channel);
    QWidget owner;
    ActionRegistry actions(&owner);
    DocumentRegistry documents;
    Profile profile;
    Folders folders;
    folders.TempFolder = dir_.path() + "/gen/";
    QVERIFY(QDir().mkpath(folders.TempFolder));
    OptionValues options;
    AutoCompleteDocument completion;
    OutputStyleSheet style;
    QPointer<CScintillaView> running;
    WindowContext context{run,     actions, documents,  panes, profile,
                          folders, options, completion, style, running};
    state.EngineState = EngineState::Idle;

    CGridView v(&context);
    QVERIFY(v.OnOpenDocument(write("g.vkd", " A B\r\n 1 2\r\n 3 4\r\n 5 6\r\n"), false));
    QVERIFY(v.CanGenerateVariable());
    // The dialog shows the whole sample; a cancel leaves the engine alone.
    int begin = 0, end = 0;
    answer_ = [&](QDialog& d) {
      begin = d.findChild<QSpinBox*>("beginning")->value();
      end = d.findChild<QSpinBox*>("end")->value();
      return int(QDialog::Rejected);
    };
    v.GenerateVariable();
    QCOMPARE(begin, 1);
    QCOMPARE(end, 3);
    // After the cancel there is neither a run mode nor a queued line, so the engine has nothing to
    // do.
    QCOMPARE(state.RunMode, RunMode::None);
    QVERIFY(state.LineBuffer.empty());
    // An empty equation is refused; the name is remembered for the next try.
    messages_.clear();
    answer_ = [&](QDialog& d) {
      d.findChild<QLineEdit*>("name")->setText(" Z ");
      d.findChild<QSpinBox*>("beginning")->setValue(2);
      return int(QDialog::Accepted);
    };
    v.GenerateVariable();
    QCOMPARE(messages_, QStringList("Please enter an equation."));
    // The blanks around the name are trimmed. The state is read through the class, not the window,
    // and it survives the refused attempt.
    QCOMPARE(CGridView::generateState().name, QString("Z"));
    QString shown;
    answer_ = [&](QDialog& d) {
      shown = d.findChild<QLineEdit*>("name")->text();
      d.findChild<QLineEdit*>("equation")->setText("A*B");
      d.findChild<QSpinBox*>("beginning")->setValue(2);
      return int(QDialog::Accepted);
    };
    v.GenerateVariable();
    QCOMPARE(shown, QString("Z"));
    QCOMPARE(state.RunMode, RunMode::GenerateVariable);
    QCOMPARE(state.LineBuffer,
             "=?file input " + folders.TempFolder.toStdString() + "vkcalc.tmp   ");
    // The beginning was set to 2 and the end left at 3, the last row.
    QVERIFY(read(folders.TempFolder + "vkcalc.tmp").contains("SAMPLE 2 3\r\n"));
    QVERIFY(!v.CanGenerateVariable());
    // The engine wrote the variable: it becomes the column right of the focus.
    write("gen/vkcalout.tmp", " Z\n 12\n -99999\n");
    // The focus on column A makes index 1 the place of the new column. The two values belong to
    // rows 2 and 3 of the sample, so the first row stays empty, the second shows 12, and the third
    // is empty because it holds the missing code.
    at(v, 0, 0);
    v.ReadGeneratedVariable();
    QCOMPARE(v.columnCount(), 3);
    QCOMPARE(v.heading(1), QString("Z"));
    QCOMPARE(v.cellText(0, 1), QString());
    QCOMPARE(v.cellText(1, 1), QString("12"));
    QCOMPARE(v.cellText(2, 1), QString());
    QVERIFY(v.canSave());
    QCOMPARE(state.RunMode, RunMode::None);
    // Once the column is in, the remembered name is dropped and the next dialog starts afresh.
    QVERIFY(CGridView::generateState().name.isEmpty());
    answer_ = nullptr;
  }

  void newMatrixHasNumberedHeadings() {
    CGridView v;
    v.NewDocument(2, 3, true);
    QVERIFY(v.isMatrix());
    QCOMPARE(v.columnCount(), 3);
    // Index 2 gives 3 because matrix headings are the column numbers counted from 1.
    QCOMPARE(v.heading(2), QString("3"));
    QVERIFY(!v.canSave());
    QVERIFY(!v.CanLoadIntoEngine());
  }

  void hundredThousandByFiftyOpensAndScrolls() {
    // Written through the dataset writer, read back into a window, shown and
    // scrolled from top to bottom: no step may touch every row.
    Dataset d(100000, 50);
    for (std::size_t c = 0; c < 50; ++c) {
      d.setName(c, QString("V%1").arg(c + 1));
      for (std::size_t r = 0; r < 100000; ++r) d.setValue(r, c, double(r) * 0.5 + double(c));
    }
    const QString path = dir_.filePath("big.vkd");
    QCOMPARE(SaveDataset(d, path), QString());
    CGridView v;
    v.resize(900, 600);
    QVERIFY(v.OnOpenDocument(path, false));
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCOMPARE(v.rowCount(), 100000);
    QCOMPARE(v.columnCount(), 50);
    QScrollBar* bar = v.grid()->verticalScrollBar();
    for (int step = 0; step <= 10; ++step) {
      // Moves down by a tenth of the range at a time, and the events processed after each move let
      // the grid repaint there.
      bar->setValue(bar->maximum() * step / 10);
      QCoreApplication::processEvents();
    }
    QCOMPARE(bar->value(), bar->maximum());
    // Looks up the row at the bottom edge of the view. It would be -1 if no row were there, so
    // this also fails on a blank area.
    QVERIFY(v.grid()->rowAt(v.grid()->viewport()->height() - 1) >= 99990);
    // The last cell is 99999 * 0.5 + 49 = 50048.5, so a row or column lost on the way through the
    // file would show here.
    QCOMPARE(v.cellText(99999, 49), QString("50048.5"));
  }
};

QTEST_MAIN(GridWindowTest)
#include "grid_window_test.moc"
