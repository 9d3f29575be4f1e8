#include "frontend/data/grid_view.hpp"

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
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "frontend/app/callback_messages.hpp"
#include "frontend/app/message_box.hpp"
#include "frontend/app/run_controller.hpp"
#include "frontend/app/settings.hpp"
#include "frontend/app/utility.hpp"
#include "frontend/app/window_context.hpp"
#include "frontend/data/dataset_engine.hpp"
#include "frontend/data/dataset_files.hpp"

namespace vk::fe {

namespace {
// The new-graph files of this run: W00, W01, ... (files of an earlier run are
// written over).
int g_new_graph_counter = 0;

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
  connect(grid_->model(), &DatasetModel::modifiedChanged, this,
          [this](bool modified) { show_document_title(this, title_, modified); });
  // The engine's state changes without telling the window: the commands that
  // depend on it are checked a few times a second.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &CGridView::updateCommands);
  timer->start(400);
}

bool CGridView::OnOpenDocument(const QString& path, bool matrix) {
  LoadOptions options;
  options.matrix_mode = matrix;
  options.names = FirstRowNames::Auto;
  DatasetLoad load = LoadDataset(path, options);
  error_ = load.error;
  if (!error_.isEmpty()) {
    load_failed_ = true;
    return false;
  }
  if (matrix) load.data.matrix_mode = true;
  path_ = path;
  grid_->model()->reset(std::move(load.data));
  if (grid_->model()->rowCount() && grid_->model()->columnCount())
    grid_->setCurrentIndex(grid_->model()->index(0, 0));
  updateCommands();
  return true;
}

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

void CGridView::updateCommands() {
  const bool names = !isMatrix();
  graph_action_->setEnabled(rowCount() >= 2);
  graph_action_->setVisible(names);
  snapshot_action_->setVisible(names);
  for (int i : {12, 13}) grid_->commandActions()[i]->setVisible(names);
  load_action_->setVisible(names);
  load_action_->setEnabled(CanLoadIntoEngine());
  generate_action_->setVisible(names);
  generate_action_->setEnabled(CanGenerateVariable());
}

bool CGridView::CanLoadIntoEngine() const {
  if (isMatrix() || rowCount() < 2 || !context_) return false;
  const RunState& st = context_->run.state();
  return st.RunMode == RunMode::None && st.EngineState == EngineState::Idle;
}

QString CGridView::askSavePath(bool alternative) {
  const QString filter = isMatrix()    ? tr("VOSKET Matrix Files (*.mtx)")
                         : alternative ? tr("VOSKET Data Files (*.vkd *.dat *.txt)")
                                       : tr("VOSKET Data Files (*.vkd *.dat *.txt);;CSV Files "
                                            "(*.csv);;Excel Workbooks (*.xlsx);;All Files (*)");
  return QFileDialog::getSaveFileName(this, tr("Save As..."), path_, filter);
}

bool CGridView::SaveToFile(const QString& path_in, bool alternative, bool keep_name) {
  QString path = path_in;
  // A workbook that can only be read is saved under a new name.
  if (path.isEmpty()) path = askSavePath(alternative);
  if (path.isEmpty()) return false;
  Dataset& data = grid_->model()->mutableDataset();
  const QString failed = SaveDataset(data, path);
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
  if (services_.add_to_workspace)
    services_.add_to_workspace(snapshot, QFileInfo(snapshot).fileName(), "Data");
  return snapshot;
}

void CGridView::LoadIntoEngine() {
  if (!context_ || !CanLoadIntoEngine()) return;
  grid_->commitPendingEdit();
  Dataset& data = grid_->model()->mutableDataset();
  const DatasetCommand cmd = vk::fe::LoadIntoEngine(data, context_->folders.TempFolder,
                                                    context_->run.state(), context_->host);
  if (!cmd.ok()) {
    show_message(this, icon_of(cmd.icon), cmd.message);
    return;
  }
  if (cmd.show_running) context_->host.setEngineStatus("Running...");
}

bool CGridView::CanGenerateVariable() const {
  return CanLoadIntoEngine() && context_->run.state().PendingAction != PendingAction::ConsoleOpen;
}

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
  auto* name_edit = new QLineEdit(name, group);
  name_edit->setObjectName("name");
  name_edit->setMaxLength(8);
  auto* begin_edit = new QSpinBox(group);
  auto* end_edit = new QSpinBox(group);
  begin_edit->setObjectName("beginning");
  end_edit->setObjectName("end");
  for (QSpinBox* b : {begin_edit, end_edit}) b->setRange(1, 1000000);
  begin_edit->setValue(first);
  end_edit->setValue(last);
  auto* equation_edit = new QLineEdit(equation, group);
  equation_edit->setObjectName("equation");
  form->addRow(QObject::tr("&Name for new variable:"), name_edit);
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
  gen.output.clear();
  context_->run.state().GenerateOutput.clear();
  const QString refused = CheckGenerateColumns(grid_->dataset());
  if (!refused.isEmpty()) {
    show_message(this, QMessageBox::Information, refused);
    return;
  }
  QString name = gen.name, equation = gen.equation;
  int first = 1, last = rowCount();
  RunState& st = context_->run.state();
  if (!ask_generate(this, isMatrix(), name, equation, first, last)) {
    st.setRunMode(RunMode::None);
    return;
  }
  Dataset& data = grid_->model()->mutableDataset();
  DatasetCommand cmd = AcceptGenerateDialog(data, gen, name, equation, first, last);
  if (cmd.ok() && (first > last || last > rowCount())) {
    // The engine would read rows the grid does not have.
    cmd.message =
        tr("The end must not be before the beginning nor after the last row (%1).").arg(rowCount());
  }
  if (!cmd.ok()) {
    show_message(this, icon_of(cmd.icon), cmd.message);
    return;
  }
  cmd = WriteGenerateScript(data, gen, st, context_->host, context_->folders.TempFolder);
  if (!cmd.ok()) {
    st.setRunMode(RunMode::None);
    show_message(this, icon_of(cmd.icon), cmd.message);
  }
}

void CGridView::ReadGeneratedVariable() {
  grid_->commitPendingEdit();
  std::optional<std::size_t> focus;
  if (grid_->HasCurrentCell()) focus = std::size_t(grid_->currentIndex().column());
  RunState fallback;
  RunState& st = context_ ? context_->run.state() : fallback;
  const QString folder = context_ ? context_->folders.TempFolder : QDir::tempPath() + '/';
  const ReadBack back = vk::fe::ReadGeneratedVariable(
      grid_->model()->mutableDataset(), generateState(), st, focus, folder + kGenerateOutputFile);
  grid_->model()->refresh();
  grid_->model()->setModified(true);
  if (!back.message.isEmpty()) show_message(this, QMessageBox::Critical, back.message);
}

void CGridView::OnCreateNewGraph() {
  if (rowCount() < 2) return;
  grid_->commitPendingEdit();
  NewGraphAnswers answers;
  answers.graph_type = 1;
  answers.line_style = 2;
  answers.add_to_workspace = false;
  for (std::size_t c : grid_->SelectedColumns()) {
    const QString name = grid_->dataset().name(c).trimmed();
    if (!name.isEmpty()) answers.chosen << name;
  }
  const QString refused =
      CheckNewGraphAnswers(answers, "1", QString::number(rowCount()), rowCount());
  if (!refused.isEmpty()) {
    show_message(this, QMessageBox::Information, refused);
    return;
  }
  const QString folder = context_ ? context_->folders.TempFolder : QDir::tempPath() + '/';
  QString error;
  const QString script =
      WriteNewGraphFiles(grid_->dataset(), answers, folder, g_new_graph_counter++, error);
  if (script.isEmpty()) {
    show_message(this, QMessageBox::Critical, error);
    return;
  }
  if (services_.open_graph) services_.open_graph(script);
}

bool CGridView::canCopy() const { return grid_->selectionModel()->hasSelection(); }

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
