// The query window and its dialogs, offscreen, against SQLite files: the
// statement at the caret, the panes while a batch runs, the close question,
// the table picker's statement, the result saved as a dataset, the Configure
// sheet; and the widget-free forms, lists and options they bind to.
#include "frontend/sql/query_window.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeWidget>
#include <cmath>
#include <functional>

#include "frontend/base/message_box.hpp"
#include "frontend/base/progress_bar.hpp"
#include "frontend/base/tree_prop_sheet.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/sql/connection_form.hpp"
#include "frontend/sql/list_sorter.hpp"
#include "frontend/sql/query_dialogs.hpp"
#include "frontend/sql/query_options.hpp"
#include "frontend/sql/result_dataset.hpp"

namespace vk::sql {
namespace {

// Handles events until pred holds; false after five minutes.
bool wait_for(const std::function<bool()>& pred) {
  // The predicate is tested before the clock, so a condition that already holds returns true
  // without handling a single event.
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > 300000) return false;
    // Events are handled here rather than slept through, because the window under test lives on
    // this thread and its timers and queued signals move only when the loop is run. The 20 ms
    // limit bounds one pass, so pred and the clock are looked at again soon even under a steady
    // stream of events.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// --- Forms, lists and options without widgets ----------------------------

TEST(ConnectionForm, StringsKeepThePasswordOutOfWhatIsStored) {
  // The password holds ";" and "=", the two characters that separate the parts of a connection
  // string, so reading it back whole shows that values are quoted on the way out. The blanks
  // around the host must be gone in the string.
  ConnectionForm f;
  f.kind = SourceKind::PostgreSQL;
  f.host = " db.example ";
  f.port = "5433";
  f.database = "sales";
  f.user = "ann";
  f.password = "s;cr=t";
  const ConnectionString cs = f.connection_string();
  EXPECT_EQ(cs.provider(), "PostgreSQL");
  EXPECT_EQ(cs.get("Host"), "db.example");
  EXPECT_EQ(cs.password(), "s;cr=t");
  EXPECT_EQ(cs.stored().find("s;cr=t"), std::string::npos) << cs.stored();
  EXPECT_EQ(cs.masked().find("s;cr=t"), std::string::npos) << cs.masked();
  // Read back from the full string, every field comes back; from the stored
  // one, all but the password.
  const ConnectionForm back = ConnectionForm::from(ConnectionString::parse(cs.text()));
  EXPECT_EQ(back.password, "s;cr=t");
  EXPECT_EQ(back.database, "sales");
  const ConnectionForm stored = ConnectionForm::from(ConnectionString::parse(cs.stored()));
  EXPECT_TRUE(stored.password.empty());
  EXPECT_EQ(stored.port, "5433");
  EXPECT_EQ(stored.user, "ann");

  // The ODBC form goes through stored() and back: the data source name must survive the trip while
  // the password does not.
  ConnectionForm o;
  o.kind = SourceKind::ODBC;
  o.dsn = "Warehouse";
  o.user = "bob";
  o.password = "pw";
  EXPECT_EQ(ConnectionForm::from(ConnectionString::parse(o.connection_string().stored())).dsn,
            "Warehouse");
  EXPECT_FALSE(ConnectionString::parse(o.connection_string().stored()).has_password());
}

TEST(ConnectionForm, ValidateNamesTheFirstMissingField) {
  struct Case {
    // One form a row, and the message validate() must give for it; an empty message means the form
    // is accepted. An empty port is accepted for PostgreSQL, whereas "0" and "65536" lie just
    // outside the range on either side. A database of one blank counts as missing.
    SourceKind kind;
    const char *file, *host, *port, *database, *dsn, *message;
  } cases[] = {
      {SourceKind::SQLite, "", "", "", "", "", "Please enter the database file."},
      {SourceKind::SQLite, "a.db", "", "", "", "", ""},
      {SourceKind::PostgreSQL, "", "", "5432", "d", "", "Please enter the server's host name."},
      {SourceKind::PostgreSQL, "", "h", "0", "d", "", "Please enter a port between 1 and 65535."},
      {SourceKind::PostgreSQL, "", "h", "65536", "d", "",
       "Please enter a port between 1 and 65535."},
      {SourceKind::PostgreSQL, "", "h", "", "d", "", ""},
      {SourceKind::PostgreSQL, "", "h", "5432", " ", "", "Please enter the database name."},
      {SourceKind::ODBC, "", "", "", "", "", "Please choose a data source name."},
      {SourceKind::ODBC, "", "", "", "", "dsn", ""},
  };
  for (const Case& c : cases) {
    ConnectionForm f;
    f.kind = c.kind;
    f.file = c.file;
    f.host = c.host;
    f.port = c.port;
    f.database = c.database;
    f.dsn = c.dsn;
    EXPECT_EQ(f.validate(), c.message) << c.host << "/" << c.port << "/" << c.database;
  }
}

TEST(ListSorter, SortsByAColumnAndGivesTheDataBack) {
  // A row is given as cells that each end in "|". Text without a bar is refused with -1 and adds
  // no row, and text after the last bar is dropped, so "c|100|ignored" has two cells.
  RowList list;
  EXPECT_EQ(list.InsertListRow("no bar", 0), -1);
  list.InsertListRow("b|10|", 0);
  list.InsertListRow("A|9|", 1);
  list.InsertListRow("c|100|ignored", 2);
  list.InsertListRow("d|x|", 3);
  // Each datum records the row's place at insertion, 1000 for "b" up to 1003 for "d", so that a
  // datum which ends up on the wrong row can be told later.
  for (int i = 0; i < list.count(); ++i) list.rows[i].datum = 1000 + i;
  EXPECT_EQ(list.rows[2].cells, (std::vector<std::string>{"c", "100"}));
  auto column = [&](int c) {
    std::string s;
    for (int r = 0; r < list.count(); ++r) s += list.text(r, c) + " ";
    return s;
  };
  struct Case {
    // The list is not rebuilt between cases, so each sort starts from the order the one before
    // left. As numbers the second column reads b 10, A 9, c 100 and d 0, which gives d A b c
    // ascending; as text "10" and "100" would come before "9".
    int column;
    bool numeric, ascending;
    const char* order;
  } cases[] = {{0, false, true, "A b c d "},
               {0, false, false, "d c b A "},
               {1, true, true, "d A b c "},  // "x" counts as 0
               {1, true, false, "c b A d "}};
  for (const Case& c : cases) {
    {
      // The inner braces end the sorter's life before the list is read: the data are checked only
      // once it is gone, so a caller should likewise not rely on datum() while a sorter exists.
      CSortColumn sorter(list, c.column, c.numeric);
      sorter.Sort(c.ascending);
    }
    EXPECT_EQ(column(0), c.order);
    // Each row carries its own datum again.
    for (int r = 0; r < list.count(); ++r) {
      const std::string name = list.text(r, 0);
      // Turns the name back into the row's place at insertion, whatever its place is now.
      const int first = name == "b" ? 0 : name == "A" ? 1 : name == "c" ? 2 : 3;
      EXPECT_EQ(list.datum(r), std::uintptr_t(1000 + first)) << name;
    }
  }
}

TEST(QueryOptions, GeneralPageLoadsAndValidatesAsThePageSays) {
  // load() corrects some stored values and keeps others: a timeout of 100000 is one above the
  // limit and becomes 0, a cache size of 0 becomes 100, and the priority is matched without regard
  // to case or outer blanks. An empty priority gives "Lowest".
  GeneralPage p;
  p.load(100000, 0, "  normal ");
  EXPECT_EQ(p.timeout_text, "0");
  EXPECT_EQ(p.cache_text, "100");
  EXPECT_EQ(p.priority, "Normal");
  p.load(30, 500000, "");  // a stored 500000 shows unchanged and is refused at OK
  EXPECT_EQ(p.cache_text, "500000");
  EXPECT_EQ(p.priority, "Lowest");
  struct Case {
    const char *timeout, *cache, *message;
    // The number of the field that is refused, 0 when the page is valid; the two values are
    // compared only for valid input.
    int field, timeout_value, cache_value;
  } cases[] = {
      {" ", "100", "<Query Timeout> is a required field. The default value is Zero.", 1056, 0, 0},
      {"5", "", "<Cache Size> is a required field. The default value is 100.", 1081, 0, 0},
      {"100000", "100", "Please enter an integer between 0 and 99999.", 1056, 0, 0},
      {"5", "0", "Please enter an integer between 1 and 349999.", 1081, 0, 0},
      {"5", "350000", "Please enter an integer between 1 and 349999.", 1081, 0, 0},
      {"5", "500000", "Please enter an integer between 1 and 349999.", 1081, 0, 0},
      {" 99999 ", "349999", "", 0, 99999, 349999},
      {"abc", "12x", "", 0, 0, 12},
  };
  // Both ends of each range are tried from inside and outside, 99999 and 100000 for the timeout,
  // 349999 and 350000 for the cache. Text that is not a number is not refused as such: "abc" reads
  // as 0, which is a valid timeout, and "12x" reads as 12.
  for (const Case& c : cases) {
    p.timeout_text = c.timeout;
    p.cache_text = c.cache;
    // Both start out empty for each case, so a valid page must leave them untouched or clear them.
    std::string message;
    int field = 0;
    EXPECT_EQ(p.validate(message, field), *c.message == 0) << c.timeout << "/" << c.cache;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(field, c.field);
    if (*c.message == 0) {
      EXPECT_EQ(p.timeout, c.timeout_value);
      EXPECT_EQ(p.cache_size, c.cache_value);
    }
  }
  p.reset();
  EXPECT_EQ(p.timeout_text + "/" + p.cache_text + "/" + p.priority, "0/100/Lowest");
  EXPECT_EQ(corrected_timeout(100000), 0);
  EXPECT_EQ(corrected_cache_size(0), 100);
  EXPECT_EQ(connections_text(3), "Total # of connections: 3");
  EXPECT_EQ(position_text(1, 10, 7, 6), "Ln 2, Col 5");
}

TEST(ResultDataset, NullsBecomeMissingAndNumbersNumbers) {
  // Row 0 of the grid holds the headings and counts in set_row_count, so four rows are three rows
  // of data, set at 1 to 3.
  ResultGrid g;
  g.append_column("x");
  g.append_column("unit price");
  g.set_row_count(4);
  g.set_row(1, {"1.5", "a"});
  g.set_row(2, {"NULL", "NULL"});
  g.set_row(3, {"-2e3", "b c"});
  const vk::fe::Dataset d = result_dataset(g);
  ASSERT_EQ(d.rowCount(), 3u);
  ASSERT_EQ(d.columnCount(), 2u);
  EXPECT_EQ(d.name(0), "x");
  EXPECT_EQ(d.name(1), "unit_price") << "a names line splits names at blanks";
  EXPECT_EQ(d.value(0, 0), 1.5);
  // The text "NULL" becomes a missing value in the numeric column and in the text column alike,
  // and it does not turn column x into text.
  EXPECT_TRUE(d.isMissing(1, 0));
  EXPECT_TRUE(d.isMissing(1, 1));
  EXPECT_EQ(d.value(2, 0), -2000);
  EXPECT_FALSE(d.isNumber(0, 1));
  EXPECT_EQ(d.text(2, 1), "b c");
  // A block of rows: named as the whole, its rows only.
  EXPECT_EQ(result_rows(g), 3u);
  // The first number is a data row counted from 0, so 2 is the row with -2e3. Only one row is left
  // from there, and asking for more gives what there is; a start past the end, as with 7, gives an
  // empty dataset rather than an error.
  const vk::fe::Dataset b = result_dataset(g, 2, 5);
  ASSERT_EQ(b.rowCount(), 1u);
  EXPECT_EQ(b.name(1), "unit_price");
  EXPECT_EQ(b.value(0, 0), -2000);
  EXPECT_EQ(result_dataset(g, 7, 2).rowCount(), 0u);
}

// --- The window, offscreen, on SQLite files -------------------------------

class QueryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // folder.
    ASSERT_TRUE(dir_.isValid());
    db_ = dir_.filePath("w.db").toStdString();
    // The file does not exist yet, hence Mode=Create; window() later opens the same file without
    // it.
    auto c =
        connect(ConnectionString::parse("Provider=SQLite;Data Source=" + db_ + ";Mode=Create"));
    for (const char* sql :
         {"CREATE TABLE t (a INTEGER, \"b c\" REAL)", "INSERT INTO t VALUES (1, 2.5), (2, NULL)",
          "CREATE TABLE u (x INTEGER)", "CREATE VIEW v AS SELECT a FROM t"}) {
      // The results are walked to their end before the next statement starts, since each one
      // builds on the tables made before it.
      auto rs = c->execute(sql);
      while (rs->next_result()) {
      }
    }
    questions_.clear();
    // The observer answers message boxes in place of a user, who would otherwise have to close
    // each one for the test to go on. It captures this, so it must be taken away before the
    // fixture dies.
    vk::fe::set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          questions_ << text;
          return answer_;
        });
  }
  void TearDown() override {
    // The observers are set through free functions and outlast a single test, so both are cleared
    // here, also the dialog observer that only some tests set.
    vk::fe::set_message_observer({});
    vk::fe::set_dialog_observer({});
  }
  std::unique_ptr<CChildFrameADC> window() {
    // The window takes over the connection and gets the string it was opened with beside it. The
    // caller owns the window.
    auto w = std::make_unique<CChildFrameADC>(nullptr);
    const std::string cs = "Provider=SQLite;Data Source=" + db_;
    w->Attach(connect(ConnectionString::parse(cs)), cs);
    w->resize(800, 600);
    w->show();
    return w;
  }
  static void press(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // Qt first offers a key to the focused widget as a ShortcutOverride; accepting it makes the
    // key arrive as a plain KeyPress instead of triggering a shortcut. Events sent by hand skip
    // that step, so both are sent here. The ASSERT leaves only this helper, not the test that
    // called it.
    QKeyEvent over(QEvent::ShortcutOverride, key, m);
    QApplication::sendEvent(w, &over);
    ASSERT_TRUE(over.isAccepted()) << "the window takes its own keys";
    QKeyEvent down(QEvent::KeyPress, key, m);
    QApplication::sendEvent(w, &down);
  }
  static std::string cell(CChildFrameADC& w, int r, int c) {
    // The grid counts its headings as row 0 and has a leading column 0 before the result's own, so
    // the first value of a result is at (1, 1). With no grid on show a marker text comes back,
    // which makes a comparison fail readably instead of crashing.
    const ResultGrid* g = w.shownGrid();
    return g ? g->cell(r, c) : "<no grid>";
  }

  // Removes the folder and the database files when the fixture is destroyed, which is after the
  // windows local to a test body are gone.
  QTemporaryDir dir_;
  std::string db_;
  // The text of each message box in the order shown; tests count them to prove that a question was
  // or was not asked.
  QStringList questions_;
  // Read anew at each question, so a test can change its answer between two of them.
  QMessageBox::StandardButton answer_ = QMessageBox::No;
};

TEST_F(QueryWindowTest, F5RunsTheStatementAtTheCaretAlone) {
  auto w = window();
  QPlainTextEdit* q = w->queryView();
  // Three statements on four lines with no ";" between them, so the window has to find where each
  // begins and ends by itself.
  q->setPlainText("select a from t\nselect x from u\nSELECT count(*) AS n\n  FROM t");
  // Caret on line 3: its statement runs over two lines; line 1 alone.
  struct Case {
    // Counted from 0 as QTextDocument counts its blocks: 2 and 3 are the two lines of the count
    // statement. The case without rows comes last on purpose, as the messages checked after the
    // loop are those of the last run.
    int line;
    const char* heading;
    int rows;
  } cases[] = {{2, "n", 1}, {3, "n", 1}, {0, "a", 2}, {1, "x", 0}};
  for (const Case& c : cases) {
    QTextCursor cur(q->document()->findBlockByNumber(c.line));
    cur.movePosition(QTextCursor::EndOfBlock);
    q->setTextCursor(cur);
    press(q, Qt::Key_F5);
    // F5 only starts the batch; the panes and the grid are final once it has stopped running.
    ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
    EXPECT_EQ(w->statusText(), "Completed") << w->batch()->messages();
    EXPECT_EQ(cell(*w, 0, 1), c.heading) << "line " << c.line;
    // One result column plus the leading one makes 2. The row count below likewise leaves out the
    // heading row, so the empty table u gives 0 while its heading still shows.
    EXPECT_EQ(w->shownGrid() ? w->shownGrid()->cols() : 0, 2);
    EXPECT_EQ(w->shownGrid() ? w->shownGrid()->rows() - 1 : -1, c.rows);
    EXPECT_EQ(w->rowsText(), QString("%1 row(s); 1 col(s)").arg(c.rows));
  }
  // Messages switches to the messages and back to the grid.
  press(q, Qt::Key_F4);
  EXPECT_EQ(w->rowsText(), "Messages");
  EXPECT_EQ(w->resultText(), "[0 row(s) affected.]");
  press(q, Qt::Key_F4);
  EXPECT_TRUE(w->gridShown());
}

// A statement that streams slowly: about a thousand rows a second.
const char* const kSlowRows =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 100000000) "
    "SELECT i, (WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m LIMIT 3000) "
    "SELECT count(*) FROM m) AS k FROM n";

TEST_F(QueryWindowTest, PanesCountTimeAndRowsWhileABatchRunsAndCancelStopsIt) {
  auto w = window();
  // For each outer row the inner query counts to 3000, which is what slows the stream, and the
  // outer limit of 100000000 rows keeps the batch from ending by itself before the test cancels
  // it.
  w->queryView()->setPlainText(kSlowRows);
  w->OnExecuteSelection();
  // The call returns while the batch is still going, so the state during a run can be checked
  // straight away.
  ASSERT_TRUE(w->batch()->running());
  EXPECT_EQ(w->statusText(), "Executing batch query...");
  EXPECT_FALSE(w->gridShown()) << "the reader's grid is not shown while it fills";
  QRegularExpression rows("^([0-9]+) row\\(s\\); 2 col\\(s\\)$");
  // Both conditions must hold at once: some rows counted, and a clock past zero. The clock shows
  // whole seconds, so this waits for about a second at least.
  ASSERT_TRUE(wait_for([&] {
    const auto m = rows.match(w->rowsText());
    return m.hasMatch() && m.captured(1).toInt() > 0 && w->timeText() != "Time: 00:00:00";
  })) << w->rowsText().toStdString()
      << " " << w->timeText().toStdString();
  EXPECT_TRUE(
      QRegularExpression("^Time: [0-9]{2}:[0-9]{2}:[0-9]{2}$").match(w->timeText()).hasMatch());
  // A busy bar stands beside the status text while the batch runs.
  auto* busy = w->findChild<QProgressBar*>("BatchProgress");
  // The bar is looked up by its object name, and a null pointer must end the test before it is
  // used below.
  ASSERT_NE(busy, nullptr);
  EXPECT_TRUE(busy->isVisible());
  press(w->queryView(), Qt::Key_Pause, Qt::AltModifier);
  // The cancel is a request, and the batch stops a little later; the status text is read only
  // after that.
  ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
  EXPECT_FALSE(busy->isVisible());
  EXPECT_EQ(w->statusText(), "Query batch canceled");
  EXPECT_TRUE(w->batch()->messages().find("Query canceled by user.") != std::string::npos);
}

TEST_F(QueryWindowTest, ClosingWhileABatchRunsAsksAndClosesAfterTheCancel) {
  auto owner = window();
  // Ownership leaves the unique_ptr because the window will delete itself on close, and two owners
  // would delete it twice. The QPointer turns null when the window is destroyed, which is how the
  // end is noticed below.
  QPointer<CChildFrameADC> w = owner.release();
  w->queryView()->setPlainText(kSlowRows);
  w->OnExecuteSelection();
  ASSERT_TRUE(w->batch()->running());
  // With No, close() is refused and the batch goes on, so the same window can be asked a second
  // time.
  answer_ = QMessageBox::No;
  EXPECT_FALSE(w->close());
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_EQ(questions_[0],
            "A query execution is in progress. Are you sure you wish to cancel this query?");
  EXPECT_TRUE(w->batch()->running()) << "No keeps the batch running";
  answer_ = QMessageBox::Yes;
  w->setAttribute(Qt::WA_DeleteOnClose);
  // Yes only starts the cancel, so this close() reports false as well; the window then closes by
  // itself, from the event loop, when the batch has ended.
  EXPECT_FALSE(w->close()) << "the window waits for the cancel";
  ASSERT_TRUE(wait_for([&] { return w.isNull(); })) << "the window closes after the cancel";
  // One question for each close() call made here: the delayed close must not ask again.
  EXPECT_EQ(questions_.size(), 2);
  // An idle window closes without a question.
  auto idle = window();
  EXPECT_TRUE(idle->close());
  EXPECT_EQ(questions_.size(), 2);
}

TEST_F(QueryWindowTest, TablePickerBuildsQuotedSelectsAndTheWindowRunsThem) {
  Connection& c = *connect(ConnectionString::parse("Provider=SQLite;Data Source=" + db_)).release();
  // Declared before the dialog, which holds a reference to the connection, so it is destroyed
  // after it.
  std::unique_ptr<Connection> owned(&c);
  CSelectTables dialog(c, nullptr);
  ASSERT_TRUE(dialog.filled());
  QTreeWidget* list = dialog.list();
  // Reads the names in the order shown, so it checks both the filter and the sorting.
  auto names = [&] {
    QStringList n;
    for (int i = 0; i < list->topLevelItemCount(); ++i) n << list->topLevelItem(i)->text(0);
    return n.join(",");
  };
  dialog.systemBox()->setChecked(false);
  // The view v is absent until its own box is checked, and SQLite's system tables are kept out by
  // the box just cleared.
  EXPECT_EQ(names(), "t,u");
  dialog.viewsBox()->setChecked(true);
  EXPECT_EQ(names(), "t,u,v");
  EXPECT_TRUE(dialog.textOnlyBox()->isEnabled());
  // Header clicks sort descending first, then ascending.
  dialog.sortBy(0);
  EXPECT_EQ(names(), "v,u,t");
  dialog.sortBy(0);
  EXPECT_EQ(names(), "t,u,v");
  // Typing selects the first name that begins with the text.
  dialog.nameEdit()->setText("U");
  emit dialog.nameEdit()->textEdited("U");
  EXPECT_EQ(list->currentItem()->text(0), "u");
  // Two tables: one statement a line, each ended by ";" so that the batch
  // runs, the names quoted by the driver's rule.
  list->clearSelection();
  // After the last sort the first two items are t and u; v stays unselected and must not appear in
  // the statement.
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(1)->setSelected(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Only the name with a blank is quoted; a, x and the table names stay bare.
  EXPECT_EQ(dialog.statement, "select a, \"b c\" from t;\r\nselect x from u;");

  // The window appends the picker's statement and runs it (alone).
  auto w = window();
  w->queryView()->setPlainText("select 1");
  // Stands in for the user when the window opens its picker: it works the dialog and returns its
  // result code. Any other dialog is rejected, so an unexpected one does not stop the test.
  vk::fe::set_dialog_observer([](QDialog& d) {
    auto* picker = dynamic_cast<CSelectTables*>(&d);
    if (!picker) return int(QDialog::Rejected);
    picker->textOnlyBox()->setChecked(false);
    picker->list()->clearSelection();
    picker->list()->setCurrentItem(picker->list()->topLevelItem(0));
    picker->list()->topLevelItem(0)->setSelected(true);
    picker->accept();
    return picker->result();
  });
  press(w->queryView(), Qt::Key_F8);
  // The picked statement goes on a line of its own after the existing text. For a single table it
  // carries no ";", unlike the two statements above.
  EXPECT_EQ(w->queryView()->toPlainText(), "select 1\nselect a, \"b c\" from t");
  ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
  // One grid means that only the new statement ran and "select 1" did not.
  EXPECT_EQ(w->batch()->grids().size(), 1u) << w->batch()->messages();
  EXPECT_EQ(cell(*w, 0, 2), "b c");
}

TEST_F(QueryWindowTest, ResultSavedAsADatasetReadsBack) {
  auto w = window();
  // The alias gives the second column a name without a blank, and the order clause fixes which row
  // is read back first.
  w->queryView()->setPlainText("select a, \"b c\" AS b from t order by a");
  w->OnExecuteSelection();
  ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
  ASSERT_TRUE(w->gridShown());
  const QString path = QString::fromStdString(db_) + ".vkd";
  int asked = 0;
  QString opened;
  // Takes the place of the file dialog and counts how often a path is asked for.
  w->ask_save_path = [&](const QString&) {
    ++asked;
    return path;
  };
  w->open_dataset = [&](const QString& p) { opened = p; };
  ASSERT_TRUE(w->Save());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(opened, path);
  EXPECT_EQ(w->pathName(), path);
  const vk::fe::DatasetLoad load = vk::fe::LoadDataset(path);
  ASSERT_TRUE(load.error.isEmpty()) << load.error.toStdString();
  EXPECT_EQ(load.data.names(), QStringList({"a", "b"}));
  ASSERT_EQ(load.data.rowCount(), 2u);
  // Row 0 is (1, 2.5) and row 1 is (2, NULL), so the NULL must come back from the file as missing,
  // not as 0 or as text.
  EXPECT_EQ(load.data.value(0, 1), 2.5);
  EXPECT_TRUE(load.data.isMissing(1, 1));
  // A second Save writes the same file without asking.
  ASSERT_TRUE(w->Save());
  EXPECT_EQ(asked, 1);
}

TEST_F(QueryWindowTest, ConfigureRefusesOneFieldAtATime) {
  COptionsSheet sheet(nullptr);
  EXPECT_EQ(sheet.timeoutEdit()->text(), "0");
  EXPECT_EQ(sheet.priorityBox()->currentText(), "Lowest");
  // Both fields are now wrong, yet only the first may be named; the cache size is refused in turn
  // once the timeout is right.
  sheet.timeoutEdit()->setText("");
  sheet.cacheEdit()->setText("0");
  sheet.accept();
  // A refused accept() leaves the sheet open, and its fields can be corrected and tried again.
  EXPECT_NE(sheet.result(), QDialog::Accepted);
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_EQ(questions_[0], "<Query Timeout> is a required field. The default value is Zero.");
  sheet.timeoutEdit()->setText("30");
  sheet.accept();
  EXPECT_EQ(questions_.back(), "Please enter an integer between 1 and 349999.");
  // Choosing another priority asks; No goes back to Lowest.
  answer_ = QMessageBox::No;
  // Qt emits activated only for a choice made by the user, not when the index is set by code, so
  // the test emits it to play that choice.
  emit sheet.priorityBox()->activated(3);
  // Only the first 60 characters are compared, enough to tell which warning was shown.
  EXPECT_EQ(questions_.back().left(60), QString::fromLatin1(kPriorityWarning).left(60));
  EXPECT_EQ(sheet.priorityBox()->currentText(), "Lowest");
  sheet.cacheEdit()->setText("200");
  sheet.accept();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  // The page holds the numbers read from the edits after a successful accept().
  EXPECT_EQ(sheet.page.timeout, 30);
  EXPECT_EQ(sheet.page.cache_size, 200);
}

TEST_F(QueryWindowTest, AFailedConnectShowsTheDriversMessageWithRetry) {
  CChildFrameADC w(nullptr);
  QMessageBox::StandardButtons offered;
  // Replaces the fixture's observer, which does not keep the buttons. Cancel ends the attempt.
  vk::fe::set_message_observer(
      [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
        questions_ << text;
        offered = buttons;
        return QMessageBox::Cancel;
      });
  // SQLite does not create folders, so a file below one that does not exist cannot be opened.
  const std::string missing = dir_.filePath("no/such/folder/x.db").toStdString();
  // The second argument is the name the message uses for the connection.
  EXPECT_FALSE(w.Connect("Provider=SQLite;Data Source=" + missing, "sales"));
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(
      questions_[0].startsWith("It has not been possible to connect to sales. The driver "
                               "responded with the following message: "))
      << questions_[0].toStdString();
  EXPECT_TRUE(questions_[0].contains("State: ")) << questions_[0].toStdString();
  EXPECT_EQ(offered, QMessageBox::Retry | QMessageBox::Cancel);
  // A failed attempt leaves the window without a connection, and the same window can then connect
  // with a good string.
  EXPECT_EQ(w.connection(), nullptr);
  // A good string connects without a question.
  EXPECT_TRUE(w.Connect("Provider=SQLite;Data Source=" + db_, {}));
  EXPECT_EQ(questions_.size(), 1);
  EXPECT_EQ(w.rowsText(), "_ConnectionPtr::State == adStateOpen");
  EXPECT_TRUE(QRegularExpression("^Time: 00:00:[0-9]{2}$").match(w.timeText()).hasMatch())
      << w.timeText().toStdString() << ": the time the connect took";
}

TEST_F(QueryWindowTest, ConnectionDialogRefusesAnEmptyFieldAndBuildsTheString) {
  ConnectionForm start;
  start.kind = SourceKind::PostgreSQL;
  CConnectionDialog d(start);
  // The kinds are listed with PostgreSQL at index 1, and the dialog must open on the kind of the
  // form it was given.
  EXPECT_EQ(d.kindBox()->currentIndex(), 1);
  d.databaseEdit()->setText("");
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  // value(0) gives an empty string when nothing was asked, so a missing question fails the
  // comparison instead of reading past the list.
  EXPECT_EQ(questions_.value(0), "Please enter the database name.");
  d.databaseEdit()->setText("sales");
  d.userEdit()->setText("ann");
  d.passwordEdit()->setText("pw");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const ConnectionString cs = d.form().connection_string();
  EXPECT_EQ(cs.get("Database"), "sales");
  EXPECT_EQ(cs.password(), "pw");
}

TEST_F(QueryWindowTest, LongRealsShowWholeInTheResultGrid) {
  auto w = window();
  // The two reals have 15 and 17 significant digits, and the text has many blanks at which a cell
  // could wrap.
  w->queryView()->setPlainText(
      "select 0.123456789012345 AS p, -12345.678901234567 AS q, 'a b c d e f g h' AS r");
  w->OnExecuteSelection();
  ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
  ASSERT_TRUE(w->gridShown());
  auto* grid = w->findChild<QTableView*>("ResultGrid");
  ASSERT_NE(grid, nullptr);
  // One line a cell, and every column as wide as its widest text.
  EXPECT_FALSE(grid->wordWrap());
  for (int c = 0; c < 3; ++c) {
    const QString text = grid->model()->index(0, c).data().toString();
    // The width is measured in the grid's own font, so the check does not depend on the fonts of
    // the machine.
    EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(text))
        << text.toStdString();
  }
}

TEST_F(QueryWindowTest, DatabaseBoxListsTheAttachedFilesAndSwitchesBetweenThem) {
  const std::string other = dir_.filePath("other.db").toStdString();
  {
    // The braces close this connection before the file is attached through another one.
    auto c =
        connect(ConnectionString::parse("Provider=SQLite;Data Source=" + other + ";Mode=Create"));
    // One call carries two statements, and next_result steps through both until nothing is left.
    for (auto rs = c->execute("CREATE TABLE o (k INTEGER); INSERT INTO o VALUES (7)");
         rs->next_result();) {
    }
  }
  auto w = std::make_unique<CChildFrameADC>(nullptr);
  const std::string cs = "Provider=SQLite;Data Source=" + db_;
  auto c = connect(ConnectionString::parse(cs));
  // The file is attached before the window gets the connection, so its first list already shows
  // it. The result lives only as long as the loop and is gone before the connection is moved away.
  for (auto rs = c->execute("ATTACH DATABASE ? AS other", {other}); rs->next_result();) {
  }
  w->Attach(std::move(c), cs);
  w->show();
  QComboBox* box = w->databaseBox();
  auto entries = [&] {
    QStringList e;
    for (int i = 0; i < box->count(); ++i) e << box->itemText(i);
    return e;
  };
  // The main database is listed under its file's name, w for w.db, and the other under the name it
  // was attached as. The last entry is a command, not a database.
  EXPECT_EQ(entries(), QStringList({"w", "other", "<Refresh>"}));
  EXPECT_TRUE(box->isEnabled());
  EXPECT_EQ(box->currentText(), "w");
  // The attached file becomes the main one: its tables answer unqualified.
  box->setCurrentIndex(1);
  // Setting the index by code is not a user's choice, so the handler is called directly after it.
  w->OnChangeDatabase();
  EXPECT_EQ(w->currentDatabase(), "other");
  EXPECT_EQ(QString::fromStdString(w->connection()->info().data_source),
            QString::fromStdString(other));
  EXPECT_TRUE(w->connectionString().contains("other.db"));
  w->queryView()->setPlainText("select k from o");
  w->OnExecuteSelection();
  ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
  EXPECT_EQ(cell(*w, 1, 1), "7") << w->batch()->messages();
  // The last entry reads the list again. The database switched to is now the main one and comes
  // first, so the order of the two is reversed.
  box->setCurrentIndex(box->count() - 1);
  w->OnChangeDatabase();
  EXPECT_EQ(entries(), QStringList({"other", "w", "<Refresh>"}));
  EXPECT_EQ(box->currentText(), "other");
  // An unknown name is refused with the driver's message; the current one stays.
  box->addItem("nowhere");
  box->setCurrentIndex(box->count() - 1);
  w->OnChangeDatabase();
  // A refused switch must leave the current database as it was, although the box had already moved
  // to the other entry.
  EXPECT_EQ(w->currentDatabase(), "other");
  ASSERT_FALSE(questions_.isEmpty());
  EXPECT_TRUE(questions_.last().contains("nowhere")) << questions_.last().toStdString();
}

TEST_F(QueryWindowTest, GoToMovesTheCaretByLineNextAndPrevious) {
  auto w = window();
  QPlainTextEdit* q = w->queryView();
  q->setPlainText("l1\nl2\nl3\nl4\nl5");
  q->setFocus();
  // The dialog is given a function that finds the window, not the window itself, so the target can
  // change or be absent while the dialog exists.
  CGoToDlg d([&] { return w.get(); });
  auto caret_line = [&] { return q->textCursor().blockNumber() + 1; };
  // The result is false here too, with a window at hand, so it does not tell whether there is one.
  // The edit still takes the caret's line, 1.
  EXPECT_FALSE(d.RefreshFromActiveView());
  EXPECT_EQ(d.lineEdit()->text(), "1");
  struct Case {
    const char* typed;
    int line;
    const char* shown;
  } cases[] = {{"3", 3, "3"}, {"0", 1, "1"}, {"99", 5, "5"}, {"2", 2, "2"}};
  for (const Case& c : cases) {
    d.lineEdit()->setText(c.typed);
    d.OnGoTo();
    EXPECT_EQ(caret_line(), c.line) << c.typed;
    EXPECT_EQ(d.lineEdit()->text(), c.shown) << c.typed;
    EXPECT_EQ(w->positionText(), QString("Ln %1, Col 1").arg(c.line));
  }
  // An empty number turns Go To into Next; Previous goes back one line.
  d.lineEdit()->setText("");
  EXPECT_EQ(d.goButton()->text(), "&Next");
  EXPECT_TRUE(d.previousButton()->isEnabled());
  d.OnGoTo();
  EXPECT_EQ(caret_line(), 3);
  d.OnPrevious();
  EXPECT_EQ(caret_line(), 2);
  d.lineEdit()->setText("4");
  EXPECT_EQ(d.goButton()->text(), "&Go To");
  EXPECT_FALSE(d.previousButton()->isEnabled());
  // With no query window there is nothing to go to.
  CGoToDlg none([] { return static_cast<CChildFrameADC*>(nullptr); });
  EXPECT_FALSE(none.RefreshFromActiveView());
  EXPECT_FALSE(none.goButton()->isEnabled());
}

TEST_F(QueryWindowTest, AddToWorkspaceKeepsTheConnectionAndSnapshotAddsTheData) {
  auto w = window();
  // Records what the window hands to the workspace; items added without a connection leave the
  // last three fields empty.
  struct Added {
    QString location, title, type, connection, display, sql;
  };
  std::vector<Added> added;
  // A workspace made of callbacks alone: it always has a file and always saves, and it finds an
  // item again by its location in the list above.
  vk::fe::WorkspaceItems ws;
  ws.has_file = [] { return true; };
  ws.save_workspace = [] { return true; };
  ws.contains_location = [&](const QString& l) {
    for (const Added& a : added)
      if (a.location == l) return true;
    return false;
  };
  ws.contains_title = [](const QString&) { return false; };
  ws.add_item = [&](const QString& l, const QString& t, const QString& type, int) {
    added.push_back({l, t, type, {}, {}, {}});
  };
  ws.add_connection = [&](const QString& l, const QString& t, const QString& c, const QString& d,
                          const QString& sql) {
    added.push_back({l, t, "Connection", c, d, sql});
  };
  // Turns a name into a file in the temporary folder, which is why the paths checked below end in
  // w.vkd and w_1.vkd.
  ws.item_location = [&](const QString& name) { return dir_.filePath(name + ".vkd"); };
  w->workspace = ws;
  EXPECT_FALSE(w->canAddToWorkspace()) << "no result yet";
  w->queryView()->setPlainText("select a from t order by a");
  w->OnExecuteSelection();
  ASSERT_TRUE(wait_for([&] { return !w->batch()->running(); }));
  ASSERT_TRUE(w->canAddToWorkspace());
  ASSERT_TRUE(w->addToWorkspaceCommand());
  ASSERT_EQ(added.size(), 1u);
  // Named after the database file; the string, the source and the query kept.
  EXPECT_EQ(added[0].location, dir_.filePath("w.vkd"));
  EXPECT_EQ(added[0].title, "w.vkd");
  EXPECT_EQ(added[0].connection.toStdString(), "Provider=SQLite;Data Source=" + db_);
  EXPECT_EQ(added[0].display.toStdString(), db_);
  EXPECT_EQ(added[0].sql, "select a from t order by a");
  // The item is more than an entry in the list: the rows must already be in the file at its
  // location.
  const vk::fe::DatasetLoad load = vk::fe::LoadDataset(added[0].location);
  ASSERT_TRUE(load.error.isEmpty()) << load.error.toStdString();
  EXPECT_EQ(load.data.rowCount(), 2u);
  // A snapshot is a numbered copy beside the document's file, a Data item.
  w->OnSnapshot();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1].location, dir_.filePath("w_1.vkd"));
  EXPECT_EQ(added[1].type, "Data");
  // The snapshot must not become the file that a later save writes to.
  EXPECT_EQ(w->pathName(), dir_.filePath("w.vkd")) << "the document keeps its own file";
}

TEST(ProgressBar, StandsAfterItsMessageAndLeavesReadyBehind) {
  const QRect pane(0, 0, 400, 20);
  struct Case {
    // The width of the message and the share, in percent, of the room to the right that the bar
    // may take. A blank is 5 wide here, so a message of 50 puts the left edge at 50 + 4 * 5 = 70.
    // Both corners of these rectangles belong to them, so 0 to 399 is the full width of 400.
    int message_width, size;
    QRect expected;
  } cases[] = {
      {0, 100, QRect(QPoint(0, 2), QPoint(399, 17))},    // no message: the whole pane
      {50, 100, QRect(QPoint(70, 2), QPoint(399, 17))},  // after the message and four blanks
      {0, 50, QRect(QPoint(0, 2), QPoint(200, 17))},     // half of what is left
      {50, 0, QRect(QPoint(70, 2), QPoint(70, 17))},     // never past its left edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(vk::fe::ProgressBarRect(pane, c.message_width, 5, c.size), c.expected)
        << c.message_width << " " << c.size;

  QMainWindow main;
  main.statusBar()->showMessage("Reading...");
  main.resize(600, 300);
  main.show();
  {
    // The bar lives as long as this object: the end of the braces removes it and sets the message
    // to "Ready".
    vk::fe::CProgressBar bar(main.statusBar(), "Progress", 100, 10, true);
    ASSERT_TRUE(bar.created());
    bar.SetPos(4);
    EXPECT_EQ(bar.control()->value(), 4);
    EXPECT_TRUE(bar.control()->isVisible());
    bar.SetText("Rows");
    EXPECT_EQ(bar.text(), "Rows");
  }
  EXPECT_EQ(main.statusBar()->currentMessage(), "Ready");
  // The bar must be gone at once, not at some later turn of the event loop, as no events are
  // handled in between.
  EXPECT_EQ(main.statusBar()->findChild<QProgressBar*>("Progress"), nullptr);
  // Without a status bar nothing is made and nothing fails.
  vk::fe::CProgressBar none(nullptr, "Progress", 100, 10, true);
  EXPECT_FALSE(none.created());
  none.SetPos(3);
}

TEST(TreePropSheet, CaptionsBecomeTreeLevels) {
  struct Case {
    // Backslashes are doubled in the source, so the third caption reads X\::Y::Z. The escape is
    // undone in the levels that a "::" ends, while the last level is taken as it stands, which is
    // why Q keeps both of its backslashes.
    const char* caption;
    std::vector<std::string> levels;
  } cases[] = {
      {"Data::Import", {"Data", "Import"}}, {"D", {"D"}},
      {"X\\::Y::Z", {"X::Y", "Z"}},    // an escaped "::" does not split
      {"A\\\\::B", {"A\\", "B"}},      // an escaped backslash does
      {"P::Q\\\\R", {"P", "Q\\\\R"}},  // the last level keeps its backslashes
  };
  for (const Case& c : cases) EXPECT_EQ(vk::fe::CaptionPath(c.caption), c.levels) << c.caption;
}

TEST(TreePropSheet, PagesInATreeOrTabsUnderTheHeader) {
  vk::fe::CTreePropSheet sheet("Sheet");
  // Declared after the sheet and so destroyed before it. A page the sheet has taken as a child
  // then leaves its parent first; in the reverse order Qt would delete an object that lives on the
  // stack.
  QWidget b, c, d;
  sheet.AddPage(&b, "A::B");
  sheet.AddPage(&c, "A::C");
  sheet.AddPage(&d, "D");
  sheet.SetEmptyPageText("Select a page under %1");
  sheet.show();
  EXPECT_FALSE(sheet.SetTreeViewMode(false)) << "too late once shown";
  EXPECT_EQ(sheet.headerTitle()->text(), "VOSKET Options");
  EXPECT_EQ(sheet.headerDescription()->text(),
            "Edit all global VOSKET Options.  Environment changes come into effect when windows "
            "are next used.");
  QTreeWidget* tree = sheet.tree();
  ASSERT_NE(tree, nullptr);
  // Pages whose captions begin alike share one node, so three pages give two items at the top, A
  // with two children and D.
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "A");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "D");
  // The index counts pages in the order they were added, not tree items: the first page is B,
  // although the item A stands above it.
  EXPECT_EQ(sheet.activeIndex(), 0);
  // An item without a page: the frame says so.
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_EQ(sheet.activeIndex(), -1);
  // The caption of the chosen item replaces %1 in the text set before.
  EXPECT_EQ(sheet.emptyPageMessage(), "Select a page under A");
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(sheet.activeIndex(), 2);
  // A page that refuses to be left keeps the tree where it was.
  sheet.can_leave = [](QWidget*) { return false; };
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  // The page and the tree must agree: the refusal keeps page 2 active and also sets the selection
  // back to D.
  EXPECT_EQ(sheet.activeIndex(), 2);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
  // Lifted again, as it would refuse the moves that follow too.
  sheet.can_leave = nullptr;
  // Ctrl+Tab walks the tree depth first and wraps.
  sheet.NextPage(true);
  // The order is A, B, C, D, and items without a page count as stops, so the step after D lands on
  // A. The step back from A then ends on D.
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  sheet.NextPage(false);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));

  // Tab mode: the tab row under the header; Ctrl+Tab on the last page wraps.
  vk::fe::CTreePropSheet tabs("Tabs");
  // The mode is accepted here because the sheet has not been shown yet.
  ASSERT_TRUE(tabs.SetTreeViewMode(false));
  QWidget p1, p2;
  tabs.AddPage(&p1, "One");
  tabs.AddPage(&p2, "Two");
  tabs.show();
  ASSERT_NE(tabs.tabs(), nullptr);
  EXPECT_EQ(tabs.tree(), nullptr);
  tabs.SetActivePage(1);
  tabs.NextPage(true);
  EXPECT_EQ(tabs.activeIndex(), 0);
  // The position is mapped into the sheet's coordinates first, since y() alone would be relative
  // to the direct parent.
  EXPECT_GE(tabs.tabs()->mapTo(&tabs, QPoint(0, 0)).y(), vk::fe::CTreePropSheet::kHeaderHeight);
}

}  // namespace
}  // namespace vk::sql

int main(int argc, char** argv) {
  // Widgets need a QApplication, so it is made before the tests and, as a local of main, outlives
  // them all. It and InitGoogleTest each take the arguments meant for them out of argv.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
