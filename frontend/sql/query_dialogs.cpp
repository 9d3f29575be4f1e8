/*
 * Builds the Qt dialogs around a query window: choosing a connection, picking tables or
 * procedures, dumping provider properties, jumping to a line and setting query options. The
 * constructors fill the widgets and accept() checks or collects the input for the caller, while Go
 * To acts at once on the active window. The two pickers share their helpers: fill() reads the
 * catalog into a tree, TreeRows lets the list sorter work on that tree, and each row carries its
 * bare catalog name beside the shown text. Refused input or a driver error is shown in a message
 * box and leaves the dialog open. The tables picker and the options sheet keep their settings in a
 * profile, which may be null.
 */
#include "frontend/sql/query_dialogs.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/sql/data_source.hpp"
#include "frontend/sql/query_text.hpp"
#include "frontend/sql/query_window.hpp"
#include "frontend/sql/value_texts.hpp"

namespace vk::sql {

using vk::fe::show_message;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A cursor that waits while the scope lasts.
struct WaitCursor {
  // Qt keeps override cursors as a stack, so this push needs exactly the one pop in the
  // destructor. Scopes may nest: the tables constructor holds one while fill() adds and drops its
  // own, and the pointer stays a wait cursor until the outer scope ends. The destructor also
  // covers early returns and exceptions.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- Connection dialog -----------------------------------------------------

CConnectionDialog::CConnectionDialog(const ConnectionForm& form, QWidget* parent)
    : QDialog(parent) {
  setObjectName("ConnectionDialog");
  setWindowTitle(tr("Data Connection"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  kind_ = new QComboBox(this);
  // The order of these entries must match the SourceKind values and the order of the pages added
  // below. The index is cast to SourceKind in form() and back at the end of the constructor, and
  // it also selects the page, so a new kind needs the same position in all three.
  kind_->addItems({tr("SQLite database file"), tr("PostgreSQL server"), tr("ODBC data source")});
  top->addRow(tr("&Connect to:"), kind_);
  layout->addLayout(top);
  pages_ = new QStackedWidget(this);

  auto* sqlite = new QWidget(pages_);
  auto* sf = new QFormLayout(sqlite);
  auto* file_row = new QHBoxLayout;
  file_ = new QLineEdit(sqlite);
  auto* browse = new QPushButton(tr("..."), sqlite);
  file_row->addWidget(file_, 1);
  file_row->addWidget(browse);
  auto* file_label = new QLabel(tr("Database &file:"), sqlite);
  file_label->setBuddy(file_);
  sf->addRow(file_label, file_row);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString p = QFileDialog::getOpenFileName(
        this, tr("Database file"), file_->text(),
        tr("SQLite databases (*.db *.sqlite *.sqlite3);;All Files (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    // An empty path means the file picker was cancelled; the typed name then stays.
    if (!p.isEmpty()) file_->setText(p);
  });

  auto* pg = new QWidget(pages_);
  auto* pf = new QFormLayout(pg);
  host_ = new QLineEdit(pg);
  port_ = new QLineEdit(pg);
  // Bounds the length, not the value: 99999 can be typed here, and so can nothing at all. Judging
  // the finished form is left to validate() in accept().
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), port_));
  database_ = new QLineEdit(pg);
  user_ = new QLineEdit(pg);
  password_ = new QLineEdit(pg);
  password_->setEchoMode(QLineEdit::Password);
  pf->addRow(tr("&Host:"), host_);
  pf->addRow(tr("P&ort:"), port_);
  pf->addRow(tr("&Database:"), database_);
  pf->addRow(tr("&User name:"), user_);
  pf->addRow(tr("&Password:"), password_);

  auto* odbc = new QWidget(pages_);
  auto* of = new QFormLayout(odbc);
  dsn_ = new QComboBox(odbc);
  // Editable, so a source that is not listed can still be typed. That is why form() reads the
  // current text and not an index.
  dsn_->setEditable(true);
  for (const std::string& name : odbc_data_sources()) dsn_->addItem(q(name));
  odbc_user_ = new QLineEdit(odbc);
  odbc_password_ = new QLineEdit(odbc);
  odbc_password_->setEchoMode(QLineEdit::Password);
  of->addRow(tr("Data &source name:"), dsn_);
  of->addRow(tr("&User name:"), odbc_user_);
  of->addRow(tr("&Password:"), odbc_password_);

  pages_->addWidget(sqlite);
  pages_->addWidget(pg);
  pages_->addWidget(odbc);
  layout->addWidget(pages_);
  auto* note = new QLabel(tr("The password is used for this connection only; it is never "
                             "stored."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(kind_, &QComboBox::currentIndexChanged, pages_, &QStackedWidget::setCurrentIndex);

  kind_->setCurrentIndex(static_cast<int>(form.kind));
  // The signal connected above moves the page only when the combo box index changes. Setting the
  // page here as well makes it right without relying on that signal.
  pages_->setCurrentIndex(static_cast<int>(form.kind));
  file_->setText(q(form.file));
  host_->setText(q(form.host));
  port_->setText(q(form.port));
  database_->setText(q(form.database));
  // The form has one user name and one password, shown on both the PostgreSQL and the ODBC page,
  // so switching the kind starts from the same values. After that the two pairs are edited apart,
  // and form() takes only one of them.
  user_->setText(q(form.user));
  odbc_user_->setText(q(form.user));
  dsn_->setEditText(q(form.dsn));
  password_->setText(q(form.password));
  odbc_password_->setText(q(form.password));
}

// Reads the fields of every page, whichever is shown, so values typed for another kind are
// returned too. User name and password come from the ODBC page for that kind and from the
// PostgreSQL page for the other two, SQLite included.
ConnectionForm CConnectionDialog::form() const {
  ConnectionForm f;
  f.kind = static_cast<SourceKind>(kind_->currentIndex());
  f.file = file_->text().toStdString();
  f.host = host_->text().toStdString();
  f.port = port_->text().toStdString();
  f.database = database_->text().toStdString();
  f.dsn = dsn_->currentText().toStdString();
  const bool odbc = f.kind == SourceKind::ODBC;
  f.user = (odbc ? odbc_user_ : user_)->text().toStdString();
  f.password = (odbc ? odbc_password_ : password_)->text().toStdString();
  return f;
}

// validate() answers with the text to show, and an empty text means the form is acceptable.
// Otherwise the dialog stays open with what was typed.
void CConnectionDialog::accept() {
  const std::string message = form().validate();
  if (!message.empty()) {
    show_message(this, QMessageBox::Warning, q(message));
    return;
  }
  QDialog::accept();
}

// --- List rows of the pickers ----------------------------------------------

namespace {
// Both roles live on column 0 of a row and must stay distinct: the sorter rewrites the datum
// through set_datum(), while the entry name has to survive sorting because accept() reads it.
constexpr int kDatumRole = Qt::UserRole + 7;
constexpr int kEntryRole = Qt::UserRole + 8;  // the name as the catalog has it

// The first row whose name starts with the typed text becomes the only
// selected one and is scrolled into view.
void select_first_starting_with(QTreeWidget* list, const QString& text) {
  // An empty text is a prefix of everything, so clearing the box selects the first row. When no
  // row matches, the loop ends and the selection stays as it was. The old selection is cleared
  // first because the tables list may have several rows selected.
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->text(0).startsWith(text, Qt::CaseInsensitive)) {
      list->clearSelection();
      list->setCurrentItem(item);
      item->setSelected(true);
      list->scrollToItem(item);
      return;
    }
  }
}

// A click on a column's header sorts the rows by it, each click the other way.
void sort_rows_by(QTreeWidget* list, int column, bool& ascending) {
  WaitCursor wait;
  // The direction turns before the sort, so the flag afterwards tells how the rows now stand.
  // There is one flag per dialog and not one per column: a click on another header also turns it.
  ascending = !ascending;
  TreeRows rows(list);
  CSortColumn sorter(rows, column, false);
  sorter.Sort(ascending);
}
}  // namespace

int TreeRows::count() const { return tree_->topLevelItemCount(); }

std::string TreeRows::text(int row, int column) const {
  return tree_->topLevelItem(row)->text(column).toStdString();
}

// The datum is kept as qulonglong, a type QVariant holds directly and wide enough for a uintptr_t.
// A row without one gives 0.
std::uintptr_t TreeRows::datum(int row) const {
  return tree_->topLevelItem(row)->data(0, kDatumRole).value<qulonglong>();
}

void TreeRows::set_datum(int row, std::uintptr_t d) {
  tree_->topLevelItem(row)->setData(0, kDatumRole, qulonglong(d));
}

// Takes every row out of the tree, orders the pointers by their datum and puts the same items
// back, so cell texts and the entry name travel with the row. While they are out the tree does not
// own them and count() is 0, so compare must work from the two data alone and must not throw.
void TreeRows::sort(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare) {
  QList<QTreeWidgetItem*> items;
  while (tree_->topLevelItemCount() > 0) items << tree_->takeTopLevelItem(0);
  // compare is three-way: below zero puts a first. Rows that compare equal keep their earlier
  // order, so sorting by type after sorting by name leaves the names ordered within each type, as
  // long as compare returns 0 for equal types.
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return compare(a->data(0, kDatumRole).value<qulonglong>(),
                   b->data(0, kDatumRole).value<qulonglong>()) < 0;
  });
  tree_->addTopLevelItems(items);
}

// Inserts one row from a text with its cells parted by "|" and returns where it really went, or -1
// when there are no cells. Callers need that position to attach the entry name to the new item.
int TreeRows::InsertListRow(const std::string& text, int index) {
  const std::vector<std::string> cells = split_list_row(text);
  if (cells.empty()) return -1;
  auto* item = new QTreeWidgetItem;
  for (std::size_t i = 0; i < cells.size(); ++i) item->setText(int(i), q(cells[i]));
  // With three rows, an index of 10 becomes 3 and the row is appended; a negative index becomes 0.
  // The tree owns the item once it is inserted.
  index = std::clamp(index, 0, count());
  tree_->insertTopLevelItem(index, item);
  return index;
}

// --- Tables picker ---------------------------------------------------------

CSelectTables::CSelectTables(Connection& connection, vk::fe::Profile* profile, QWidget* parent)
    : QDialog(parent), connection_(connection), profile_(profile) {
  setObjectName("SelectTables");
  setWindowTitle(tr("Data Tables"));
  WaitCursor wait;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(tr("Type the name of the table or select the from the list:"), this));
  name_ = new QLineEdit(this);
  layout->addWidget(name_);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);  // whole rows selected
  list_->setHeaderLabels({tr("Name"), tr("Type"), tr("Schema"), tr("Location")});
  list_->header()->setSectionsClickable(true);
  list_->header()->setSortIndicatorShown(false);
  layout->addWidget(list_, 1);
  system_ = new QCheckBox(tr("&System Tables (check this box if your tables is not listed)"), this);
  views_ = new QCheckBox(tr("&Show Database Views"), this);
  text_only_box_ = new QCheckBox(tr("Output &Text only"), this);
  layout->addWidget(system_);
  layout->addWidget(views_);
  layout->addWidget(text_only_box_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  ok_->setDefault(true);
  layout->addWidget(buttons);
  // accept() is virtual, so naming QDialog::accept here still reaches the override of this class,
  // which builds the statement.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(560, 380);

  // The boxes get their saved state before any of their signals are connected, so the catalog is
  // read once by the fill() below and not once per box. Without a profile the values are the same
  // as the defaults: system tables on, views and text only off.
  system_->setChecked(profile_ ? profile_->getInt("Tables", "SystemTables", 1) != 0 : true);
  views_->setChecked(profile_ && profile_->getInt("Tables", "Views", 0) != 0);
  text_only_box_->setChecked(profile_ && profile_->getInt("Tables", "TextOnly", 0) != 0);
  text_only_box_->setEnabled(views_->isChecked());
  // filled_ remembers whether the catalog could be read. An empty list still counts as success;
  // only an exception makes it false.
  filled_ = fill();
  if (filled_) textOnlyRule();

  // The catalog request depends on this box and on the views box, so each toggle reads the list
  // anew instead of filtering the rows at hand.
  connect(system_, &QCheckBox::toggled, this, [this] { fill(); });
  // Text only has a meaning for views, so its box is enabled with this one. When it gets disabled
  // it keeps its check mark, which is why the selection mode is given back here directly and not
  // through textOnlyRule(), which looks at the mark.
  connect(views_, &QCheckBox::toggled, this, [this] {
    fill();
    text_only_box_->setEnabled(views_->isChecked());
    if (text_only_box_->isEnabled())
      textOnlyRule();
    else if (connection_.info().multiple_results)
      list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  });
  connect(text_only_box_, &QCheckBox::toggled, this, &CSelectTables::textOnlyRule);
  // textEdited is sent for the user's typing only, not when code sets the text.
  connect(name_, &QLineEdit::textEdited, this, &CSelectTables::findTyped);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &CSelectTables::sortBy);
  // A double click counts as OK, but only while OK itself is allowed.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ok_->isEnabled()) accept();
  });
}

// Reads the catalog into the emptied list and sets the buttons to match. Errors are shown here and
// reported as false, so no exception leaves the function and callers need no handling of their
// own.
bool CSelectTables::fill() {
  WaitCursor wait;
  list_->clear();
  bool ok = true;
  try {
    TreeRows rows(list_);
    for (const TableEntry& t : connection_.tables(views_->isChecked(), system_->isChecked())) {
      const std::string name = statement_name(connection_, t.name);
      const int at = rows.InsertListRow(
          name + "|" + t.type + "|" + t.schema + "|" + t.catalog + "|", rows.count());
      // Column 0 holds the name as a statement writes it, which can differ from the catalog's
      // name. The bare one is kept on the item for accept(), which passes it to the functions that
      // build the statements.
      if (at >= 0) list_->topLevelItem(at)->setData(0, kEntryRole, QString::fromStdString(t.name));
    }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  } catch (const DriverError& e) {
    show_message(this, QMessageBox::NoIcon, q(GetConnectionErrors(e.messages())));
    ok = false;
  } catch (const std::bad_alloc&) {
    show_message(this, QMessageBox::NoIcon, "Out-of-memory.");
    ok = false;
  } catch (...) {
    show_message(this, QMessageBox::NoIcon,
                 "Unspecified Errors occurred when populating the list of tables");
    ok = false;
  }
  // The buttons follow the rows, not the outcome: without a row there is nothing to accept, so OK
  // is disabled and the other button reads Close.
  const bool any = list_->topLevelItemCount() > 0;
  ok_->setEnabled(any);
  cancel_->setText(any ? tr("Cancel") : tr("&Close"));
  return ok;
}

// Text only allows a single row, since accept() then requests the text of just the first chosen
// view. Otherwise several rows may be selected if the connection can return several result sets;
// if it cannot, the mode is left alone.
void CSelectTables::textOnlyRule() {
  if (text_only_box_->isChecked())
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
  else if (connection_.info().multiple_results)
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setFocus();
}

void CSelectTables::findTyped(const QString& text) { select_first_starting_with(list_, text); }

void CSelectTables::sortBy(int column) { sort_rows_by(list_, column, ascending_); }

// --- Procedures picker -----------------------------------------------------

CProceduresDlg::CProceduresDlg(Connection& connection, QWidget* parent)
    : QDialog(parent), connection_(connection) {
  setObjectName("Procedures");
  setWindowTitle(tr("Procedures"));
  WaitCursor wait;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Type name or select from the list:"), this));
  name_ = new QLineEdit(this);
  layout->addWidget(name_);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setHeaderLabels({tr("Name"), tr("Schema"), tr("Catalog")});
  list_->header()->setSectionsClickable(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(list_, 1);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  ok_->setDefault(true);
  layout->addWidget(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(480, 340);
  filled_ = fill();
  connect(name_, &QLineEdit::textEdited, this, &CProceduresDlg::findTyped);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &CProceduresDlg::sortBy);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ok_->isEnabled()) accept();
  });
}

bool CProceduresDlg::fill() {
  list_->clear();
  bool ok = true;
  try {
    TreeRows rows(list_);
    for (const ProcedureEntry& p : connection_.procedures()) {
      // A version suffix (";1") is not part of the name; a blank asks for brackets.
      std::string name = procedure_display_name(p.name);
      // Taken before the brackets are added. A procedure "my proc" is shown as "[my proc]", while
      // its entry stays "my proc"; accept() hands out both, as chosen_name and chosen_entry.
      const std::string entry = name;
      if (name.find(' ') != std::string::npos) name = "[" + name + "]";
      const int at =
          rows.InsertListRow(name + "|" + p.schema + "|" + p.catalog + "|", rows.count());
      if (at >= 0) list_->topLevelItem(at)->setData(0, kEntryRole, q(entry));
    }
    if (list_->topLevelItemCount() > 0) {
      list_->setCurrentItem(list_->topLevelItem(0));
      list_->topLevelItem(0)->setSelected(true);
    }
  } catch (const DriverError& e) {
    show_message(this, QMessageBox::NoIcon, q(GetConnectionErrors(e.messages())));
    ok = false;
  } catch (...) {
    show_message(this, QMessageBox::NoIcon,
                 "Unspecified Errors occurred when populating the list of Procedures");
    ok = false;
  }
  const bool any = list_->topLevelItemCount() > 0;
  ok_->setEnabled(any);
  cancel_->setText(any ? tr("Cancel") : tr("&Close"));
  return ok;
}

void CProceduresDlg::findTyped(const QString& text) { select_first_starting_with(list_, text); }

void CProceduresDlg::sortBy(int column) { sort_rows_by(list_, column, ascending_); }

// The results are stored before the base class closes the dialog, so the caller can read them as
// soon as it returns. Without a current row nothing happens and the dialog stays open.
void CProceduresDlg::accept() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item) return;
  chosen_name = item->text(0).toStdString();
  chosen_schema = item->text(1).toStdString();
  chosen_entry = item->data(0, kEntryRole).toString().toStdString();
  QDialog::accept();
}

// --- Provider properties -----------------------------------------------------

CDumpProviderProperties::CDumpProviderProperties(CChildFrameADC& owner, QWidget* parent)
    : QDialog(parent), owner_(owner) {
  setObjectName("ProviderProperties");
  setWindowTitle(tr("Provider Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(tr("Properties of the provider can be returned using a valid query "
                              "that will return a minimum of one column or one record:"),
                           this);
  label->setWordWrap(true);
  layout->addWidget(label);
  statement_ = new QPlainTextEdit(this);
  statement_->setPlainText("SELECT 2*3");
  layout->addWidget(statement_, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* go = buttons->addButton(tr("Go..."), QDialogButtonBox::AcceptRole);
  QPushButton* close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
  go->setDefault(true);
  connect(go, &QPushButton::clicked, this, &CDumpProviderProperties::accept);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 260);
  // A replaceable hook: accept() calls it with the path of the dump and takes false as a failure
  // to open it. The default hands the file to the desktop's program for its type.
  open_file = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  };
}

void CDumpProviderProperties::accept() {
  Connection* connection = owner_.connection();
  if (!connection) return;
  bool done = false;
  {
    WaitCursor wait;
    owner_.setStatusText("Dumping provider properties...");
    // Lets the status text be painted before the long call below blocks this thread. User input is
    // held back, so a second click on Go cannot enter accept() again from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::string path, message;
    bool dumped = false;
    try {
      dumped = DumpProviderProperties(*connection, statement_->toPlainText().toStdString(),
                                      QDir::tempPath().toStdString(), path, message);
    } catch (...) {
      // Anything but the driver's own errors ends the dialog.
      show_message(this, QMessageBox::NoIcon,
                   "Unspecified Errors occurred when dumping the Properties of the Provider.");
      owner_.setStatusText(QString());
      QDialog::reject();
      return;
    }
    // A false result brings its text in message. The dialog stays open with the focus in the
    // statement, ready for another query.
    if (!dumped) {
      show_message(this, QMessageBox::NoIcon, q(message));
      statement_->setFocus();
    } else {
      path_ = q(path);
      if (!open_file || !open_file(path_))
        show_message(this, QMessageBox::NoIcon, "Error dumping provider properties.");
      else
        done = true;
    }
    owner_.setStatusText(QString());
  }
  // Closing waits until the block above has ended, so the normal cursor is back first. done is
  // true only when the dump was written and also opened.
  if (done) QDialog::accept();
}

// --- Go To -----------------------------------------------------------------

CGoToDlg::CGoToDlg(std::function<CChildFrameADC*()> active, QWidget* parent)
    : QDialog(parent), active_(std::move(active)) {
  setObjectName("GoTo");
  setWindowTitle(tr("Go To"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(tr("Line Number:"), this);
  line_ = new QLineEdit(this);
  // The validator accepts an empty box as an intermediate state, and typed() gives that state its
  // own meaning: step to the next or previous line.
  line_->setValidator(new QIntValidator(0, 999999999, line_));
  label->setBuddy(line_);
  row->addWidget(label);
  row->addWidget(line_, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  go_ = new QPushButton(tr("&Go To"), this);
  previous_ = new QPushButton(tr("&Previous"), this);
  close_ = new QPushButton(tr("Close"), this);
  go_->setDefault(true);
  previous_->setEnabled(false);
  buttons->addStretch(1);
  buttons->addWidget(go_);
  buttons->addWidget(previous_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  connect(line_, &QLineEdit::textChanged, this, &CGoToDlg::typed);
  connect(go_, &QPushButton::clicked, this, &CGoToDlg::OnGoTo);
  connect(previous_, &QPushButton::clicked, this, &CGoToDlg::OnPrevious);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
}

// An empty box turns Go To into Next and enables Previous; with a number in it only Go To is left.
// Connected to textChanged, so it also runs when code writes into the box.
void CGoToDlg::typed() {
  const bool empty = line_->text().trimmed().isEmpty();
  previous_->setEnabled(empty);
  go_->setText(empty ? tr("&Next") : tr("&Go To"));
  next_mode_ = empty;
}

// Loads the box from the active window. True means a grid is shown, whose row is displayed but
// cannot be changed; false means either a text view or no window at all, which the caller tells
// apart by whether the box is enabled.
bool CGoToDlg::RefreshFromActiveView() {
  CChildFrameADC* w = active_ ? active_() : nullptr;
  if (!w) {
    line_->clear();
    line_->setEnabled(false);
    go_->setEnabled(false);
    // Must come after clear(): emptying the box runs typed(), which enables Previous.
    previous_->setEnabled(false);
    close_->setFocus();
    return false;
  }
  QPlainTextEdit* view = w->activeTextView();
  if (!view) {
    line_->setText(QString::number(w->gridRow()));
    line_->setEnabled(false);
    go_->setEnabled(false);
    return true;
  }
  const QTextCursor c = view->textCursor();
  // Block numbers count from 0 and the box from 1. With several lines selected, the line where the
  // selection starts is shown.
  line_->setText(
      QString::number(view->document()->findBlock(c.selectionStart()).blockNumber() + 1));
  line_->setEnabled(true);
  go_->setEnabled(true);
  return false;
}

bool CGoToDlg::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) {
    const bool grid = RefreshFromActiveView();
    // The base class handles the activation first and the focus is set afterwards, so the choice
    // made here is the one that lasts. Close gets it when there is no line to type.
    const bool handled = QDialog::event(e);
    if (grid || !line_->isEnabled())
      close_->setFocus();
    else
      line_->setFocus();
    return handled;
  }
  return QDialog::event(e);
}

void CGoToDlg::OnGoTo() {
  const int value = line_->text().trimmed().toInt();
  CChildFrameADC* w = active_ ? active_() : nullptr;
  QPlainTextEdit* view = w ? w->activeTextView() : nullptr;
  if (view) {
    const int lines = view->document()->blockCount();
    const int current =
        view->document()->findBlock(view->textCursor().selectionStart()).blockNumber();
    int target = previous_flag_ ? current : next_mode_ ? current + 2 : value;
    if (target > lines || target < 0) {
      target = lines;
      line_->setText(QString::number(target));
    } else if (target == 0) {
      target = 1;
      line_->setText("1");
    }
    QTextCursor c(view->document()->findBlockByNumber(target - 1));
    view->setTextCursor(c);
    view->ensureCursorVisible();
    w->showPosition();
  }
  line_->setFocus();
}

void CGoToDlg::OnPrevious() {
  // Tells OnGoTo() to step back; it must be reset afterwards or the next press of Go To would step
  // back as well.
  previous_flag_ = true;
  OnGoTo();
  previous_flag_ = false;
}

void CSelectTables::accept() {
  // The chosen rows in list order: the first selected one and those after it.
  QList<QTreeWidgetItem*> chosen;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) chosen << list_->topLevelItem(i);
  // The current row stands in when no row is selected; with neither, the dialog stays open.
  if (chosen.isEmpty() && list_->currentItem()) chosen << list_->currentItem();
  if (chosen.isEmpty()) return;
  // The enabled state counts too, because the box keeps its check mark while views are hidden.
  text_only = text_only_box_->isEnabled() && text_only_box_->isChecked();
  chosen_type = chosen.first()->text(1).toStdString();
  std::string out;
  params.clear();
  view_name.clear();
  // The list shows names as statements write them; the catalog wants them bare.
  auto bare = [](QTreeWidgetItem* item) {
    return TableEntry{item->data(0, kEntryRole).toString().toStdString(),
                      item->text(1).toStdString(), item->text(2).toStdString(),
                      item->text(3).toStdString()};
  };
  try {
    // compare() returns 0 for equal texts, so this branch is for everything except the text of a
    // view. With text only on, a chosen table still gets an ordinary select statement.
    if (!text_only || QString::fromStdString(chosen_type).compare("VIEW", Qt::CaseInsensitive)) {
      // Several statements run as one batch: our drivers need each ended by ";".
      for (QTreeWidgetItem* item : chosen) {
        std::string sql = select_statement(connection_, bare(item));
        // Two rows whose statements are A and B give "A;", a line break and "B;". A single
        // statement is left as it is, and one that already ends in ";" gets no second.
        if (chosen.size() > 1 && sql.back() != ';') sql += ';';
        out += sql + "\r\n";
      }
    } else {
      const TableEntry t = bare(chosen.first());
      const BoundStatement b = view_text_request(connection_, t.name);
      // An empty request means the view's text cannot be had on this connection; the statement
      // then becomes a note with the view's name. params stays filled only on this path, as the
      // select statements carry no bound values.
      out = (b.sql.empty() ? t.name + " // View text not supported" : b.sql) + "\r\n";
      params = b.params;
      view_name = t.name;
    }
  } catch (const DriverError& e) {
    show_message(this, QMessageBox::NoIcon, q(GetConnectionErrors(e.messages())));
    return;
  } catch (...) {
    show_message(this, QMessageBox::NoIcon, "Unspecified Errors occurred when Selecting tables.");
    return;
  }
  // Cuts the last line break. Both branches end with one, so out has at least two characters here.
  out.resize(out.size() - 2);
  statement = out;
  // Reached only when the statement was built, so a cancelled or failed choice does not change the
  // saved settings.
  if (profile_) {
    profile_->setInt("Tables", "Views", views_->isChecked() ? 1 : 0);
    profile_->setInt("Tables", "SystemTables", system_->isChecked() ? 1 : 0);
    profile_->setInt("Tables", "TextOnly", text_only_box_->isChecked() ? 1 : 0);
  }
  QDialog::accept();
}

// --- Configure -------------------------------------------------------------

COptionsSheet::COptionsSheet(vk::fe::Profile* profile, QWidget* parent)
    : vk::fe::CTreePropSheet(tr("Configure"), parent), profile_(profile) {
  setObjectName("QueryOptions");
  QVBoxLayout* layout = contentLayout();
  auto* general = new QWidget(this);
  general->setObjectName("General");
  auto* form = new QFormLayout(general);
  form->addRow(new QLabel(tr("Data Source"), general));
  timeout_ = new QLineEdit(general);
  timeout_->setMaxLength(5);
  timeout_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), timeout_));
  cache_ = new QLineEdit(general);
  cache_->setMaxLength(6);
  cache_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), cache_));
  form->addRow(tr("Set Query Timeout (secs):"), timeout_);
  form->addRow(tr("Set Cache Size:"), cache_);
  form->addRow(new QLabel(tr("Other"), general));
  priority_ = new QComboBox(general);
  for (const std::string& p : priority_names()) priority_->addItem(q(p));
  form->addRow(tr("Query execution thread priority:"), priority_);
  auto* reset = new QPushButton(tr("&Reset All"), general);
  form->addRow(reset);
  AddPage(general, tr("General"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // page holds the values being edited: show_page() copies it to the widgets and accept() copies
  // them back. Without a profile it starts from the same fallbacks, timeout 0, cache size 100 and
  // an empty priority name.
  page.load(profile_ ? profile_->getInt("Configure", "QueryTimeOut", 0) : 0,
            profile_ ? profile_->getInt("Configure", "CacheSize", 100) : 100,
            profile_ ? profile_->getString("Configure", "ThreadPriority").toStdString() : "");
  show_page();
  // Resets the page and its display only; the profile changes when the sheet is accepted.
  connect(reset, &QPushButton::clicked, this, [this] {
    page.reset();
    show_page();
  });
  // activated is sent for the user's choice only, so neither show_page() nor the fallback below
  // asks the question again. Any choice but "Lowest" must be confirmed, and anything other than
  // Yes falls back to "Lowest".
  connect(priority_, &QComboBox::activated, this, [this](int index) {
    const QString name = priority_->itemText(index);
    if (name.compare("Lowest", Qt::CaseInsensitive) != 0 &&
        show_message(this, QMessageBox::Question, QString::fromLatin1(kPriorityWarning),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      priority_->setCurrentText("Lowest");
    page.priority = priority_->currentText().toStdString();
  });
}

void COptionsSheet::show_page() {
  timeout_->setText(q(page.timeout_text));
  cache_->setText(q(page.cache_text));
  priority_->setCurrentText(q(page.priority));
}

void COptionsSheet::accept() {
  WaitCursor wait;
  page.timeout_text = timeout_->text().toStdString();
  page.cache_text = cache_->text().toStdString();
  page.priority = priority_->currentText().toStdString();
  std::string message;
  int field = 0;
  // validate() also reports which field it refused, and that decides which box gets the focus.
  // Nothing is written to the profile until both numbers pass, so the saved settings are not left
  // half changed.
  if (!page.validate(message, field)) {
    show_message(this, QMessageBox::NoIcon, q(message));
    (field == 1056 ? timeout_ : cache_)->setFocus();
    return;
  }
  if (profile_) {
    profile_->setInt("Configure", "QueryTimeOut", page.timeout);
    profile_->setInt("Configure", "CacheSize", page.cache_size);
    profile_->setString("Configure", "ThreadPriority", q(page.priority));
  }
  QDialog::accept();
}

}  // namespace vk::sql
