/*
 * Holds a data grid with its toolbar and carries out the window's commands: open, save, snapshot,
 * print, load into the engine, generate a variable and create a graph. The dataset itself lives in
 * the grid's model, while path_ and title_ here say which file the window stands for. Hooks in
 * services_, where set, take the place of dialogs or link to the main window. Printing, graphs and
 * engine commands first commit the cell being edited, so that its text is included. Generating a
 * variable runs in two halves: GenerateVariable() hands a script to the engine, and a callback
 * later leads to ReadGeneratedVariable().
 */
#include "frontend/data/grid_view.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/progress_bar.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/data/dataset_engine.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/graphs/new_graph_wizard.hpp"

namespace vk::fe {

namespace {
// The new-graph files of this run: W00, W01, ... (files of an earlier run are
// written over).
int g_new_graph_counter = 0;

// A number that is neither of the two named icons shows as information.
QMessageBox::Icon icon_of(int icon) {
  return icon == kIconStop          ? QMessageBox::Critical
         : icon == kIconExclamation ? QMessageBox::Warning
                                    : QMessageBox::Information;
}
}  // namespace

CGridView::CGridView(WindowContext* context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      grid_(new CGridCtrlSH(this)),
      toolbar_(new QToolBar(this)) {
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The actions are picked by their place in the grid's list, so reordering that list puts other
  // commands on these buttons. updateCommands() counts on places 12 and 13 as well.
  const QList<QAction*> a = grid_->commandActions();
  // Rename | insert columns | insert rows | delete | graph | snapshot | load.
  toolbar_->addAction(a[12]);
  toolbar_->addAction(a[13]);
  toolbar_->addSeparator();
  toolbar_->addAction(a[1]);
  toolbar_->addAction(a[2]);
  toolbar_->addSeparator();
  toolbar_->addAction(a[3]);
  toolbar_->addAction(a[4]);
  toolbar_->addSeparator();
  toolbar_->addAction(a[6]);
  toolbar_->addAction(a[7]);
  toolbar_->addSeparator();
  graph_action_ = toolbar_->addAction(tr("Create New Graph"), this, &CGridView::OnCreateNewGraph);
  toolbar_->addSeparator();
  snapshot_action_ = toolbar_->addAction(tr("Create Snapshot"), this, [this] { TakeSnapshot(); });
  load_action_ = toolbar_->addAction(tr("Load data immediately"), this, &CGridView::LoadIntoEngine);
  generate_action_ =
      toolbar_->addAction(tr("Generate New Variable"), this, &CGridView::GenerateVariable);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  layout->addWidget(grid_);
  // Reads title_ when the signal arrives, so a title set later by setTitle() is the one shown with
  // the new modified mark.
  connect(grid_->model(), &DatasetModel::modifiedChanged, this,
          [this](bool modified) { show_document_title(this, title_, modified); });
  // The engine's state changes without telling the window: the commands that
  // depend on it are checked a few times a second.
  auto* timer = new QTimer(this);
  // The timer is a child of the window and ends with it, so updateCommands() cannot be called on a
  // destroyed view.
  connect(timer, &QTimer::timeout, this, &CGridView::updateCommands);
  timer->start(400);
}

// The two result arguments are written only on acceptance; after a cancel they keep the caller's
// values.
bool ChooseWorkbookSheet(QWidget* parent, const QStringList& sheets, int& sheet,
                         bool& first_row_names) {
  QDialog d(parent);
  d.setWindowTitle(QObject::tr("Select Excel Table"));
  d.setObjectName("SelectExcelTable");
  auto* top = new QVBoxLayout(&d);
  auto* list = new QListWidget(&d);
  list->setObjectName("sheets");
  list->addItems(sheets);
  if (!sheets.isEmpty()) list->setCurrentRow(0);
  auto* names = new QCheckBox(QObject::tr("First row contains variable names"), &d);
  names->setObjectName("firstRowNames");
  names->setChecked(true);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  top->addWidget(list);
  top->addWidget(names);
  top->addWidget(box);
  QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
  // With an empty sheet list no row is current and currentRow() is -1, so even OK counts as a
  // cancel and no invalid sheet number gets out.
  if (run_modal_dialog(d) != QDialog::Accepted || list->currentRow() < 0) return false;
  sheet = list->currentRow();
  first_row_names = names->isChecked();
  return true;
}

// Loads into a local DatasetLoad and touches path_ and the grid only once everything has
// succeeded, so a failed or abandoned open leaves the window's present data in place. The title is
// not set here.
bool CGridView::OnOpenDocument(const QString& path, bool matrix) {
  LoadOptions options;
  options.matrix_mode = matrix;
  options.names = FirstRowNames::Auto;
  const bool workbook = IsSpreadsheetPath(path);
  if (workbook) options.names = FirstRowNames::Yes;
  // The user is asked before the file is read. A refusal sets load_failed_ but clears error_,
  // which lets a caller tell it from a read failure, where error_ holds the reason.
  if (workbook && services_.confirm_import && !services_.confirm_import()) {
    error_.clear();
    load_failed_ = true;
    return false;
  }
  // Declared outside the inner block because the progress bar must end with that block, before the
  // sheet question below, while the result lives on.
  DatasetLoad load;
  {
    // The main window's status bar shows the load until the grid has it.
    CProgressBar progress(MainStatusBar(), QStringLiteral("Progress"), 100, 0, true);
    load = LoadDataset(path, options);
  }
  if (workbook && load.error.isEmpty()) {
    // The user picks the sheet and says whether its first row holds names;
    // the first sheet with names is what was read already.
    int sheet = 0;
    bool names = true;
    const bool chosen = services_.choose_sheet
                            ? services_.choose_sheet(load.sheet_names, sheet, names)
                            : ChooseWorkbookSheet(this, load.sheet_names, sheet, names);
    if (!chosen) {
      error_.clear();
      load_failed_ = true;
      return false;
    }
    // The first read used sheet 0 with names, so only another answer costs a second read. Choosing
    // the third sheet without names reads again with sheet 2 and FirstRowNames::No. The new result
    // replaces the old one whole, and the error test below therefore covers both reads.
    if (sheet != 0 || !names) {
      options.sheet = std::size_t(sheet);
      options.names = names ? FirstRowNames::Yes : FirstRowNames::No;
      load = LoadDataset(path, options);
    }
  }
  error_ = load.error;
  if (!error_.isEmpty()) {
    load_failed_ = true;
    return false;
  }
  if (matrix) load.data.matrix_mode = true;
  // Each repeated name makes its own call, but all of them share one profile value; only the name
  // put into the text differs.
  if (services_.show_once) {
    if (load.names_cut)
      services_.show_once("Options\\Data", "DataNameTruncationWarning", kNameTruncationMessage);
    for (const QString& name : load.repeated)
      services_.show_once("Options\\Data", "DataNameUniqueWarning",
                          QString(kNameNotUniqueMessage).arg(name));
  }
  if (!load.notes.isEmpty()) show_message(this, QMessageBox::Warning, load.notes.join("\n\n"));
  path_ = path;
  grid_->model()->reset(std::move(load.data));
  // A dataset without rows or columns has no cell (0, 0) to make current.
  if (grid_->model()->rowCount() && grid_->model()->columnCount())
    grid_->setCurrentIndex(grid_->model()->index(0, 0));
  updateCommands();
  return true;
}

// Counts below 1 are raised to 1, so that a cell exists to become current. A matrix has no
// variable names; its columns are headed by their numbers, 1, 2, 3 for three columns.
void CGridView::NewDocument(int rows, int columns, bool matrix) {
  Dataset d(std::size_t(std::max(rows, 1)), std::size_t(std::max(columns, 1)));
  d.matrix_mode = matrix;
  if (matrix)
    for (int c = 0; c < columns; ++c) d.setName(std::size_t(c), QString::number(c + 1));
  grid_->model()->reset(std::move(d));
  grid_->setCurrentIndex(grid_->model()->index(0, 0));
  updateCommands();
}

void CGridView::setTitle(const QString& t) {
  title_ = t;
  show_document_title(this, t, grid_->model()->isModified());
}

// Matrix windows hide the commands that work on named variables, while the enabled state follows
// the engine. It runs from the timer and also right after a load or a new grid, so the toolbar
// need not wait for the next tick.
void CGridView::updateCommands() {
  const bool names = !isMatrix();
  graph_action_->setEnabled(DataCommandEnabled(datacmd::CreateNewGraph, menuState()));
  snapshot_action_->setEnabled(DataCommandEnabled(datacmd::CreateSnapshot, menuState()));
  graph_action_->setVisible(names);
  snapshot_action_->setVisible(names);
  for (int i : {12, 13}) grid_->commandActions()[i]->setVisible(names);
  load_action_->setVisible(names);
  load_action_->setEnabled(CanLoadIntoEngine());
  generate_action_->setVisible(names);
  generate_action_->setEnabled(CanGenerateVariable());
}

// Collects what DataCommandEnabled() decides on. Without a context the engine fields keep the
// defaults of DataMenuState.
DataMenuState CGridView::menuState() const {
  DataMenuState m;
  m.data_window = true;
  m.current_cell = grid_->HasCurrentCell();
  m.matrix = isMatrix();
  m.data_rows = rowCount();
  if (context_) {
    const RunState& st = context_->run.state();
    m.run_mode = st.RunMode;
    m.engine_state = st.EngineState;
    m.pending_action = st.PendingAction;
  }
  return m;
}

bool CGridView::CanLoadIntoEngine() const {
  return context_ && DataCommandEnabled(datacmd::LoadImmediately, menuState());
}

// The hook takes the filter before the start path, ask_save_file_name() the other way round;
// swapping them would still compile, as both are strings.
QString CGridView::askPath(const QString& title, const QString& filter, const QString& start) {
  return services_.ask_save_path ? services_.ask_save_path(title, filter, start)
                                 : ask_save_file_name(this, title, start, filter);
}

// A matrix gets its own filter whatever alternative says. Otherwise alternative narrows the choice
// to the data file types, leaving out csv and workbooks, as adding to the workspace needs.
QString CGridView::askSavePath(bool alternative) {
  const QString filter = isMatrix()    ? tr("VOSKET Matrix Files (*.mtx)")
                         : alternative ? tr("VOSKET Data Files (*.vkd *.dat *.txt)")
                                       : tr("VOSKET Data Files (*.vkd *.dat *.txt);;CSV Files "
                                            "(*.csv);;Excel Workbooks (*.xlsx);;All Files (*)");
  return askPath(tr("Save As..."), filter, path_);
}

// An empty path asks for one, and cancelling that question returns false with nothing written.
// With keep_name the file is written, but path_, the title and the recent list stay as they are.
bool CGridView::SaveToFile(const QString& path_in, bool alternative, bool keep_name) {
  QString path = path_in;
  // A workbook that can only be read is saved under a new name.
  if (path.isEmpty()) path = askSavePath(alternative);
  if (path.isEmpty()) return false;
  Dataset& data = grid_->model()->mutableDataset();
  const QString failed = SaveDataset(data, path);
  // Looks like setting the flag to itself, but SaveDataset() has changed it behind the model's
  // back. Going through setModified() is what emits modifiedChanged and takes the modified mark
  // off the title.
  grid_->model()->setModified(data.modified);
  if (!failed.isEmpty()) {
    show_message(this, QMessageBox::Warning, failed);
    return false;
  }
  if (!keep_name) {
    path_ = path;
    setTitle(QFileInfo(path).fileName());
    if (services_.add_recent) services_.add_recent(path);
  }
  return true;
}

bool CGridView::SaveDocumentAs() {
  const QString path = askSavePath(false);
  if (path.isEmpty()) return false;
  return SaveToFile(path, false, false);
}

// Returns the path of the copy, or an empty string when no free name was found or the write
// failed; no message is shown. The name is derived from the window's file, or from a default in
// the working folder for a grid not saved yet.
QString CGridView::TakeSnapshot() {
  QString base = path_;
  if (base.isEmpty()) {
    const QString folder =
        context_ ? context_->folders.GetWorkingFolder({}) : QDir::currentPath() + '/';
    base = folder + (isMatrix() ? "Snapshot.mtx" : "Snapshot.vkd");
  }
  QStringList used;
  const QString snapshot = MakeUniqueFileName(base, true, used);
  if (snapshot.isEmpty()) return {};
  // The window keeps its own file, title and modified state.
  Dataset copy = grid_->dataset();
  if (!SaveDataset(copy, snapshot).isEmpty()) return {};
  // Reached only after a successful write, so the workspace does not list a snapshot that was
  // never made.
  if (services_.workspace.add_item)
    services_.workspace.add_item(snapshot, QFileInfo(snapshot).fileName(), "Data", 0);
  return snapshot;
}

bool CGridView::canAddToWorkspace() const {
  return services_.workspace.usable() && DataCommandEnabled(datacmd::CreateSnapshot, menuState());
}

// The order matters: a duplicate is refused before anything is written, then the open edit is
// committed, then the data goes to a file the engine can read, and only a saved file is listed.
bool CGridView::OnAddToWorkspace() {
  if (!canAddToWorkspace() || !services_.workspace.ensureFile()) return false;
  const WorkspaceItems& ws = services_.workspace;
  if (!path_.isEmpty() && ws.contains_location(path_)) {
    show_message(this, QMessageBox::Warning, tr("This item already exists in the workspace"));
    return false;
  }
  grid_->commitPendingEdit();
  // Data without plain separators first gets a new file name from ImportDataFile(), which changes
  // path_; the save on the next line then writes to that name.
  if (!grid_->dataset().plain_separators && !ImportDataFile(path_)) return false;
  if (!SaveToFile(path_, true, false)) return false;
  // Tested again because path_ may have changed since the first test, through the import or the
  // save dialog. A file already listed is saved but not added twice.
  if (!ws.contains_location(path_)) ws.add_item(path_, title_, "Data", 1);
  return true;
}

// Settles the name only and writes nothing, so the caller has to save afterwards. Cancelling
// returns false and leaves path_ as it was.
bool CGridView::ImportDataFile(const QString& path) {
  // A csv or prn file keeps its commas or its layout: the engine's READ
  // wants the data file format.
  const std::string ext = PathExtension(path.toLower().toStdString());
  // The csv and prn tests stand apart from the data test, so such a file goes on to the question
  // even if IsDataExtension() would accept it. An empty path, a grid never saved, is asked about
  // too.
  if (!path.isEmpty() && !IsCsvExtension(ext) && !IsPrnExtension(ext) &&
      (isMatrix() ? IsMatrixExtension(ext) : IsDataExtension(ext)))
    return true;
  const QString chosen =
      askPath(tr("Import to VOSKET data file format..."),
              isMatrix() ? tr("VOSKET Matrix Files (*.mtx)") : tr("VOSKET Data Files (*.vkd)"), {});
  if (chosen.isEmpty()) return false;
  path_ = chosen;
  setTitle(QFileInfo(chosen).fileName());
  if (services_.add_recent) services_.add_recent(chosen);
  return true;
}

namespace {

// Column widths for printing: the heading and the first rows' texts.
int print_width(const Dataset& d, std::size_t c, const QFontMetrics& fm, int limit) {
  // At most 1000 rows are measured, which bounds the work on a long table; a wider text further
  // down does not widen the column. Two average characters are added as margin, and the limit
  // keeps a single column from outgrowing the page.
  int w = fm.horizontalAdvance(d.name(c));
  const std::size_t rows = std::min<std::size_t>(d.rowCount(), 1000);
  for (std::size_t r = 0; r < rows; ++r) w = std::max(w, fm.horizontalAdvance(d.text(r, c)));
  return std::min(w + fm.averageCharWidth() * 2, limit);
}

}  // namespace

// Returns the number of pages printed, and 0 when the printer cannot be started or there are no
// columns. Also serves the preview, which passes its own printer.
int CGridView::PrintTo(QPrinter& printer) {
  grid_->commitPendingEdit();
  const Dataset& d = grid_->dataset();
  QPainter p;
  if (!p.begin(&printer)) return 0;
  QFont font("Sans Serif", 9);
  p.setFont(font);
  const QFontMetrics fm(font, &printer);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  // Starts at (0, 0) because the painter's origin is already the corner of the printable area;
  // adding the margins again would shift the table.
  const QRect area(0, 0, page.width(), page.height());
  const int row_h = fm.height() * 3 / 2;
  const int rows = rowCount(), cols = columnCount();
  // Wide enough for the largest row number: with 1000 rows, the width of "1000" plus two average
  // characters.
  const int number_w =
      fm.horizontalAdvance(QString::number(std::max(rows, 1))) + fm.averageCharWidth() * 2;
  // Columns in bands that fit across a page, rows in pages down.
  std::vector<std::pair<int, int>> bands;
  std::vector<int> widths(std::size_t(std::max(cols, 0)));
  // The floor of four characters keeps the room positive on a page narrower than the row numbers
  // need.
  const int room = std::max(area.width() - number_w, fm.averageCharWidth() * 4);
  // A column that no longer fits opens a new band. With room 500 and three columns of 200, the
  // first two fill 400, the third would make 600, and the bands become {0, 1} and {2, 2}. The test
  // for an empty list makes sure that back() has a band to refer to.
  for (int c = 0, used = 0; c < cols; ++c) {
    widths[std::size_t(c)] = print_width(d, std::size_t(c), fm, room);
    if (bands.empty() || used + widths[std::size_t(c)] > room) {
      bands.push_back({c, c});
      used = 0;
    }
    bands.back().second = c;
    used += widths[std::size_t(c)];
  }
  // One row of each page goes to the headings: an area 1000 high with rows of 30 holds 33, so 32
  // data rows. At least one is kept, or the loop over top would never advance.
  const int per_page = std::max(1, area.height() / row_h - 1);
  int pages = 0;
  QFont bold = font;
  bold.setBold(true);
  // All rows of one band are printed before the next band starts. With 80 rows, 32 to a page and
  // two bands, top runs 0, 32, 64 in each band, which makes 6 pages. A grid without rows still
  // prints its headings, as the loop runs at least once.
  for (const auto& [first, last] : bands)
    for (int top = 0; top < std::max(rows, 1); top += per_page) {
      // The first page exists already, so newPage() is called from the second on. The count has
      // been raised by then, so a failure on the third page returns 2, the pages that were
      // finished.
      if (pages++ && !printer.newPage()) return pages - 1;
      int x = 0, y = 0;
      p.setFont(bold);
      p.drawRect(0, 0, number_w, row_h);
      x = number_w;
      for (int c = first; c <= last; ++c) {
        const QRect cell(x, y, widths[std::size_t(c)], row_h);
        p.drawRect(cell);
        p.drawText(cell.adjusted(fm.averageCharWidth(), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   d.name(std::size_t(c)));
        x += widths[std::size_t(c)];
      }
      for (int r = top; r < std::min(rows, top + per_page); ++r) {
        y += row_h;
        p.setFont(bold);
        const QRect number(0, y, number_w, row_h);
        p.drawRect(number);
        p.drawText(number, Qt::AlignCenter, QString::number(r + 1));
        p.setFont(font);
        x = number_w;
        for (int c = first; c <= last; ++c) {
          const QRect cell(x, y, widths[std::size_t(c)], row_h);
          p.drawRect(cell);
          p.drawText(cell.adjusted(0, 0, -fm.averageCharWidth(), 0),
                     Qt::AlignVCenter | Qt::AlignRight, d.text(std::size_t(r), std::size_t(c)));
          x += widths[std::size_t(c)];
        }
      }
    }
  p.end();
  return pages;
}

// False when the dialog is cancelled and also when not a single page came out. An empty title
// falls back to the window's own as the name of the print job.
bool CGridView::printCommand(const QString& title) {
  QPrinter printer;
  printer.setDocName(title.isEmpty() ? title_ : title);
  QPrintDialog dialog(&printer, this);
  if (run_modal_dialog(dialog) != QDialog::Accepted) return false;
  return PrintTo(printer) > 0;
}

void CGridView::PrintPreview() {
  QPrintPreviewDialog preview(this);
  preview.setWindowTitle(tr("Print Preview"));
  // Qt asks again whenever the page setup changes in the preview, so the layout is worked out
  // afresh for each printer state.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { PrintTo(*printer); });
  run_modal_dialog(preview);
}

// Tests the condition again although the button is disabled when it fails: the button's state may
// be up to 400 ms old.
void CGridView::LoadIntoEngine() {
  if (!context_ || !CanLoadIntoEngine()) return;
  grid_->commitPendingEdit();
  Dataset& data = grid_->model()->mutableDataset();
  // The qualified name is needed, since the member function of the same name hides the free one in
  // here.
  const DatasetCommand cmd =
      vk::fe::LoadIntoEngine(data, context_->folders.TempFolder, context_->run, context_->host);
  if (!cmd.ok()) {
    show_message(this, icon_of(cmd.icon), cmd.message);
    return;
  }
  if (cmd.show_running) context_->host.setEngineStatus("Running...");
}

// CanLoadIntoEngine() is false without a context, so the right side never follows a null pointer.
// An engine waiting with its console open takes a load but no generation.
bool CGridView::CanGenerateVariable() const {
  return CanLoadIntoEngine() && context_->run.state().PendingAction != PendingAction::ConsoleOpen;
}

// A single state shared by all grid windows, so the name and equation offered in one window are
// the last ones accepted in any of them.
GenerateState& CGridView::generateState() {
  static GenerateState state;
  return state;
}

namespace {

// The Generate Variable dialog: false when cancelled.
bool ask_generate(QWidget* parent, bool no_name, QString& name, QString& equation, int& first,
                  int& last) {
  QDialog d(parent);
  d.setWindowTitle(QObject::tr("Generate Variable"));
  auto* top = new QVBoxLayout(&d);
  auto* group = new QGroupBox(QObject::tr("New Variable"), &d);
  auto* form = new QFormLayout(group);
  // The arguments carry values both ways: they fill the fields here and are overwritten only after
  // OK.
  auto* name_edit = new QLineEdit(name, group);
  name_edit->setObjectName("name");
  name_edit->setMaxLength(8);
  auto* begin_edit = new QSpinBox(group);
  auto* end_edit = new QSpinBox(group);
  begin_edit->setObjectName("beginning");
  end_edit->setObjectName("end");
  // The range has to come before setValue(): a spin box starts with 0 to 99 and would cut an end
  // row of 500 to 99.
  for (QSpinBox* b : {begin_edit, end_edit}) b->setRange(1, 1000000);
  begin_edit->setValue(first);
  end_edit->setValue(last);
  auto* equation_edit = new QLineEdit(equation, group);
  equation_edit->setObjectName("equation");
  form->addRow(QObject::tr("&Name for new variable:"), name_edit);
  // A matrix takes no variable name, so the field and its label are both hidden; name then comes
  // back as it went in.
  if (no_name) {
    name_edit->hide();
    form->labelForField(name_edit)->hide();
  }
  form->addRow(QObject::tr("&Beginning:"), begin_edit);
  form->addRow(QObject::tr("&End:"), end_edit);
  form->addRow(new QLabel(QObject::tr("Enter equation:"), group));
  form->addRow(equation_edit);
  form->addRow(new QLabel(QObject::tr("e.g.  ABS(LAG(Consume) - Income - 1)"), group));
  form->addRow(new QLabel(
      QObject::tr("where Consume and Income are existing variables in this data grid."), group));
  top->addWidget(group);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  top->addWidget(box);
  if (run_modal_dialog(d) != QDialog::Accepted) return false;
  name = name_edit->text();
  equation = equation_edit->text();
  first = begin_edit->value();
  last = end_edit->value();
  return true;
}

}  // namespace

void CGridView::GenerateVariable() {
  if (!context_ || !CanGenerateVariable()) return;
  grid_->commitPendingEdit();
  GenerateState& gen = generateState();
  // Output left from an earlier generation is dropped in both places before a new one starts, even
  // if the dialog is then cancelled.
  gen.output.clear();
  context_->run.state().GenerateOutput.clear();
  const QString refused = CheckGenerateColumns(grid_->dataset());
  if (!refused.isEmpty()) {
    show_message(this, QMessageBox::Information, refused);
    return;
  }
  // Copies, so that cancelling the dialog leaves the shared state alone. The rows offered are the
  // whole grid, not those used last time.
  QString name = gen.name, equation = gen.equation;
  int first = 1, last = rowCount();
  if (!ask_generate(this, isMatrix(), name, equation, first, last)) return;
  Dataset& data = grid_->model()->mutableDataset();
  DatasetCommand cmd = AcceptGenerateDialog(data, gen, name, equation, first, last);
  // Runs only when AcceptGenerateDialog() had no objection, so its message is not overwritten. The
  // dialog allows ends up to 1000000: on a grid of 100 rows, an end of 120 is caught here.
  if (cmd.ok() && (first > last || last > rowCount())) {
    // The engine would read rows the grid does not have.
    cmd.message =
        tr("The end must not be before the beginning nor after the last row (%1).").arg(rowCount());
  }
  if (!cmd.ok()) {
    show_message(this, icon_of(cmd.icon), cmd.message);
    return;
  }
  // The engine's end of the generation comes back to this window, whichever
  // is active then; it is handled once the engine's line is answered.
  auto ended = [grid = QPointer<CGridView>(this)](bool syntax_error) {
    // The window may be closed while the engine works; the QPointer is then null and the result is
    // dropped.
    if (!grid) return;
    // A zero timer puts the work off until control is back in the event loop, so no dialog opens
    // inside the engine's callback. The pointer is tested again inside, as the window can go away
    // in between.
    QTimer::singleShot(0, grid.data(), [grid, syntax_error] {
      if (!grid) return;
      // After a syntax error the dialog opens again, filled from the shared state, so the equation
      // can be corrected instead of typed anew.
      if (syntax_error)
        grid->GenerateVariable();
      else
        grid->ReadGeneratedVariable();
    });
  };
  cmd = WriteGenerateScript(data, gen, context_->run, context_->host, context_->folders.TempFolder,
                            ended);
  if (!cmd.ok()) show_message(this, icon_of(cmd.icon), cmd.message);
}

void CGridView::ReadGeneratedVariable() {
  grid_->commitPendingEdit();
  // Stays empty when no cell is current, which keeps an invalid index, whose column is -1, from
  // being cast to a huge position.
  std::optional<std::size_t> focus;
  if (grid_->HasCurrentCell()) focus = std::size_t(grid_->currentIndex().column());
  // Stands in for the run state when the window has no context, so the call below has an object to
  // refer to.
  RunState fallback;
  RunState& st = context_ ? context_->run.state() : fallback;
  const QString folder = context_ ? context_->folders.TempFolder : QDir::tempPath() + '/';
  const ReadBack back = vk::fe::ReadGeneratedVariable(
      grid_->model()->mutableDataset(), generateState(), st, focus, folder + kGenerateOutputFile);
  // Comes after the read back, which still works on the run's state.
  if (context_) context_->run.endGeneration();
  // The new variable went in through mutableDataset(), which signals nothing, so the views have to
  // be told of the new shape before the title is marked.
  grid_->model()->refresh();
  grid_->model()->setModified(true);
  if (!back.message.isEmpty()) show_message(this, QMessageBox::Critical, back.message);
}

// Offers the grid's names in the wizard, writes the chosen columns and rows as a data file with a
// script, and passes the script to open_graph. Cancelling the wizard writes nothing.
void CGridView::OnCreateNewGraph() {
  if (!DataCommandEnabled(datacmd::CreateNewGraph, menuState())) return;
  grid_->commitPendingEdit();
  CWizardGraphNew wizard(this);
  const Dataset& d = grid_->dataset();
  // The wizard takes the names as one text, one per line. Blank headings are left out, because the
  // chosen columns are later found again by heading.
  for (std::size_t c = 0; c < d.columnCount(); ++c) {
    const QString name = d.name(c).trimmed();
    if (!name.isEmpty()) wizard.data.m_strAvailable += name + "\n";
  }
  // The selected columns are offered selected, ready to be added.
  for (std::size_t c : grid_->SelectedColumns()) wizard.data.preselected << d.name(c).trimmed();
  // Rows count from 1 with both ends included, as WriteNewGraphFiles() compares them: a grid of 50
  // rows offers 1 to 50.
  wizard.data.m_nBegin = 1;
  wizard.data.m_nEnd = rowCount();
  wizard.m_nMaxObservations = rowCount();
  wizard.data.m_bAddToWorkspace = 1;
  if (run_modal_dialog(wizard) != QDialog::Accepted) return;
  const NewGraphAnswers answers = wizard.answers();
  const QString folder = context_ ? context_->folders.TempFolder : QDir::tempPath() + '/';
  QString error;
  // The counter goes up on each attempt, failed ones too, so a later graph does not write over the
  // files of one still open in this run.
  const QString script =
      WriteNewGraphFiles(grid_->dataset(), answers, folder, g_new_graph_counter++, error);
  if (script.isEmpty()) {
    show_message(this, QMessageBox::Critical, error);
    return;
  }
  if (services_.open_graph) services_.open_graph(script, answers.add_to_workspace);
}

bool CGridView::canCopy() const { return grid_->selectionModel()->hasSelection(); }

// An unmodified grid is not asked about. The question offers Yes and No without a Cancel, and the
// result is true on each path.
bool CGridView::SaveModified() {
  if (!grid_->model()->isModified()) return true;
  if (show_message(this, QMessageBox::NoIcon, tr("Save changes to: %1").arg(title_),
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    SaveDocument();
  return true;
}

void CGridView::closeEvent(QCloseEvent* event) {
  SaveModified();
  event->accept();
}

}  // namespace vk::fe
