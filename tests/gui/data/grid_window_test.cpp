// The data window offscreen: its commands through the grid (with the
// dialogs answered), Save, a new graph from two selected columns, a new
// matrix, and a 100,000 by 50 dataset that opens and scrolls.
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "frontend/app/action_registry.hpp"
#include "frontend/app/document_registry.hpp"
#include "frontend/app/message_box.hpp"
#include "frontend/app/run_controller.hpp"
#include "frontend/app/settings.hpp"
#include "frontend/app/window_context.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/editor/autocomplete.hpp"
#include "frontend/editor/xml_transform.hpp"
#include "frontend/options/options_pages.hpp"

using namespace vk::fe;

namespace {
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

class GridWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QStringList messages_;
  QMessageBox::StandardButton reply_ = QMessageBox::Yes;
  std::function<int(QDialog&)> answer_;

  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  }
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
    QStringList names = {"2X", "NEW"};
    answer_ = [&](QDialog& d) {
      auto* edit = d.findChild<QLineEdit*>();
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

  void newGraphFromTwoSelectedColumns() {
    CGridView v;
    QVERIFY(v.OnOpenDocument(write("g.vkd", " X Y Z\r\n 1 2 3\r\n 2 4 6\r\n 3 5 7\r\n"), false));
    QString opened;
    GridWindowServices s;
    s.open_graph = [&](const QString& script) { opened = script; };
    v.setServices(s);
    // One column is not enough.
    v.grid()->selectColumn(0);
    messages_.clear();
    v.OnCreateNewGraph();
    QCOMPARE(messages_, QStringList("Please select at least two variables to graph."));
    QVERIFY(opened.isEmpty());
    v.grid()->selectionModel()->select(
        QItemSelection(v.grid()->model()->index(0, 0), v.grid()->model()->index(2, 0)),
        QItemSelectionModel::ClearAndSelect);
    v.grid()->selectionModel()->select(
        QItemSelection(v.grid()->model()->index(0, 2), v.grid()->model()->index(2, 2)),
        QItemSelectionModel::Select);
    v.OnCreateNewGraph();
    QVERIFY(opened.endsWith(".gnu"));
    const QString data = opened.left(opened.size() - 4) + ".vkd";
    QCOMPARE(read(data), QByteArray("X   Z   \r\n1   3   \r\n2   6   \r\n3   7   \r\n"));
    QVERIFY(read(opened).contains("set xlabel \"X\"\r\nset ylabel \"Z\"\r\n"));
  }

  void generateNewVariableStartsTheEngineAndReadsTheColumnBack() {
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
    QVERIFY(read(folders.TempFolder + "vkcalc.tmp").contains("SAMPLE 2 3\r\n"));
    QVERIFY(!v.CanGenerateVariable());
    // The engine wrote the variable: it becomes the column right of the focus.
    write("gen/vkcalout.tmp", " Z\n 12\n -99999\n");
    at(v, 0, 0);
    v.ReadGeneratedVariable();
    QCOMPARE(v.columnCount(), 3);
    QCOMPARE(v.heading(1), QString("Z"));
    QCOMPARE(v.cellText(0, 1), QString());
    QCOMPARE(v.cellText(1, 1), QString("12"));
    QCOMPARE(v.cellText(2, 1), QString());
    QVERIFY(v.canSave());
    QCOMPARE(state.RunMode, RunMode::None);
    QVERIFY(CGridView::generateState().name.isEmpty());
    answer_ = nullptr;
  }

  void newMatrixHasNumberedHeadings() {
    CGridView v;
    v.NewDocument(2, 3, true);
    QVERIFY(v.isMatrix());
    QCOMPARE(v.columnCount(), 3);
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
      bar->setValue(bar->maximum() * step / 10);
      QCoreApplication::processEvents();
    }
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(v.grid()->rowAt(v.grid()->viewport()->height() - 1) >= 99990);
    QCOMPARE(v.cellText(99999, 49), QString("50048.5"));
  }
};

QTEST_MAIN(GridWindowTest)
#include "grid_window_test.moc"
