// The data windows' wiring into the program: new datasets and matrices, the
// grid commands of the Data menu, and the services of a data window (a new
// graph from its columns opens in a graph window; saves enter the recent-file
// list).
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include "frontend/app/area_windows.hpp"
#include "frontend/app/document_kinds.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/workspace_items.hpp"
#include "frontend/data/data_menu.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/xml_stream_view.hpp"
#include "frontend/graphs/graph_render.hpp"
#include "frontend/graphs/graph_window.hpp"

namespace vk::fe {

// Builds the services first and hands them over in one step. The lambdas hold app and view by
// reference: view keeps the services, so app must outlive it.
void SetUpGridWindow(CVOSKETWApp& app, CGridView& view) {
  GridWindowServices s;
  s.open_graph = [&app](const QString& script, bool add_to_workspace) {
    // The program wrote this script: no question before it is drawn.
    const QString title = GraphWindowTitle(app.RenderGraph(script, {}, {}, -1, true));
    // After a failed render this returns before a window is opened, so nothing reaches the
    // workspace either.
    if (app.GraphRenderFailed) return;
    // The flag is raised just around the one open call and lowered straight after it, so a
    // document opened later is not affected by this script.
    app.SkipNextRecentFile = true;
    QWidget* opened = app.OpenDocumentByKind(title, kKindGraph, script);
    app.SkipNextRecentFile = false;
    // The cast gives null when the open returned nothing or another kind of window, and the add to
    // the workspace is then skipped.
    if (auto* graph = qobject_cast<CGraphView*>(opened); graph && add_to_workspace)
      graph->OnAddToWorkspace();
  };
  s.add_recent = [&app](const QString& path) { AddToRecentFileList(app.profile(), path); };
  s.workspace = WorkspaceItemsOf(app);
  // Returns true to let the import go on. A stored 1 answers without a box; a missing setting
  // reads as 0 and so asks.
  s.confirm_import = [&app, &view] {
    if (app.profile().getInt("Options\\Other", "OpenExcelWarningMessage", 0) == 1) return true;
    QApplication::beep();
    bool dont_show = false;
    // Yes goes on with the import, No ends it.
    const auto answer = ask_yes_no_once(
        &view, QMessageBox::Critical,
        "Please ensure that the data contained in the selected file is columnwise with variable "
        "names on the first line and that the remaining data is numeric.\r\n\r\nIf you "
        "experience trouble using this method try the 'Data Connector' on the 'Data' "
        "menu.\r\n\r\nDo you want to continue?",
        dont_show);
    // The tick is stored apart from the answer. From the next import on, the test at the top of
    // this lambda returns true at once.
    if (dont_show) app.profile().setInt("Options\\Other", "OpenExcelWarningMessage", 1);
    return answer == QMessageBox::Yes;
  };
  // Both name warnings answer to one switch, which either box turns off.
  s.show_once = [&app](const QString& section, const QString& name, const QString& text) {
    app.ShowMessageOnce(section, name, text, app.mutableOptions().NameTruncationWarningOff);
  };
  view.setServices(std::move(s));
}

namespace {

// The Dimension dialog: columns and rows, each from 1 to 1,000,000; false
// when cancelled.
bool ask_dimensions(QWidget* parent, long long& columns, long long& rows) {
  // The dialog lives on the stack and its handlers capture locals by reference, which holds
  // because it runs modally inside this function. The caller's columns and rows may be overwritten
  // even when a value is refused, so they count only after a true result.
  QDialog d(parent);
  d.setWindowTitle(QObject::tr("Dimension"));
  auto* layout = new QVBoxLayout(&d);
  auto* size = new QGroupBox(QObject::tr("Table size"), &d);
  auto* form = new QFormLayout(size);
  auto* c = new QLineEdit("1", size);
  auto* r = new QLineEdit("1", size);
  c->setObjectName("columns");
  r->setObjectName("rows");
  form->addRow(QObject::tr("Number of &columns:"), c);
  form->addRow(QObject::tr("Number of &rows:"), r);
  layout->addWidget(size);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  // OK does not close the dialog by itself: the values are checked first, and accept() is reached
  // only when the check returns an empty message.
  QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
    bool ok_c = false, ok_r = false;
    columns = c->text().trimmed().toLongLong(&ok_c);
    rows = r->text().trimmed().toLongLong(&ok_r);
    // Text that is no whole number, or too large for a long long, is passed as 0. That lies below
    // the minimum of 1, so the range check turns it down too: "abc" or "1.5" gives the same
    // warning as 0, and the dialog stays open for a correction.
    const QString m = CheckDatasetDimensions(ok_c ? columns : 0, ok_r ? rows : 0);
    if (!m.isEmpty()) {
      show_message(&d, QMessageBox::Warning, m);
      return;
    }
    d.accept();
  });
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(box);
  return run_modal_dialog(d) == QDialog::Accepted;
}

void new_grid(CMainFrame& frame, bool matrix) {
  long long columns = 0, rows = 0;
  if (!ask_dimensions(&frame, columns, rows)) return;
  CGridView* view = frame.NewGridWindow();
  // Narrowing to int loses nothing, since the dialog accepts at most 1,000,000 for either value.
  // Rows come first here, while ask_dimensions takes columns first.
  view->NewDocument(int(rows), int(columns), matrix);
  // One counter serves both kinds for the life of the program: a dataset followed by a matrix
  // become Dataset1 and Matrix2. A cancelled dialog returns earlier and uses up no number.
  static int count = 0;
  view->setTitle(QString(matrix ? "Matrix%1" : "Dataset%1").arg(++count));
}

// Null when no document is active or the active one is not a data window; callers test for that
// before they act.
CGridView* active_grid(CMainFrame& frame) {
  return dynamic_cast<CGridView*>(frame.activeDocument());
}

}  // namespace

// Registers both commands under their ids as well as placing them in the menu. The Data menu's
// copies reach them through those ids.
void AddNewDatasetCommands(CMainFrame& frame, CVOSKETWApp&, QMenu* file) {
  ActionRegistry& a = frame.actions();
  auto* menu = file->addMenu(QObject::tr("New &Data"));
  menu->addAction(
      a.add(cmd::NewDataset, QObject::tr("&Dataset..."), {}, [&frame] { new_grid(frame, false); }));
  menu->addAction(
      a.add(cmd::NewMatrix, QObject::tr("&Matrix..."), {}, [&frame] { new_grid(frame, true); }));
}

void AddNewDatasetToDataMenu(CMainFrame& frame, QMenu* data) {
  ActionRegistry& a = frame.actions();
  // Triggers the registered command by id, so the File menu and the Data menu share one handler.
  // These two items carry no dataCommand property, so the enabling pass below leaves them alone.
  data->addAction(QObject::tr("New Datase&t..."), &frame, [&a] { a.trigger(cmd::NewDataset); });
  data->addAction(QObject::tr("New Matri&x..."), &frame, [&a] { a.trigger(cmd::NewMatrix); });
}

void SaveModifiedGrids(CMainFrame& frame) {
  for (QMdiSubWindow* sub : frame.documentArea()->subWindowList())
    if (auto* g = qobject_cast<CGridView*>(sub->widget())) {
      // The result is not looked at, so a No or an unsaved grid does not stop the loop from going
      // on to the next window.
      g->SaveModified();
      // Asked once: the window's own close asks no more.
      g->grid()->model()->setModified(false);
    }
}

void AddGridCommands(CMainFrame& frame, QMenu* data) {
  // Each item runs the command of the active data window's grid, by its
  // place in the grid's command list.
  auto add = [&frame](QMenu* menu, const QString& text, int index) {
    // The active grid is looked up at the click, not when the menu is built, so one menu serves
    // whichever data window is in front. Without one the click does nothing.
    QAction* a = menu->addAction(text, &frame, [&frame, index] {
      if (CGridView* g = active_grid(frame)) g->grid()->commandActions()[index]->trigger();
    });
    // Index picks both the action to trigger and the id that decides its enabling, so
    // kGridCommandIds and commandActions() must keep the same order. A command inserted into one
    // list alone would enable one item by another's rule.
    a->setProperty("dataCommand", kGridCommandIds[index]);
    return a;
  };
  data->addSeparator();
  QMenu* insert = data->addMenu(QObject::tr("&Insert"));
  // The numbers are places in the grid's command list, not in this menu: Select uses 15 and 16
  // although it stands before Sort, which uses 8 to 11. Inserting a command into that list shifts
  // every later number here.
  add(insert, QObject::tr("&Cell..."), 0);
  add(insert, QObject::tr("Column to the &Left"), 1);
  add(insert, QObject::tr("Column to the &Right"), 2);
  add(insert, QObject::tr("Row &Above"), 3);
  add(insert, QObject::tr("Row &Below"), 4);
  QMenu* remove = data->addMenu(QObject::tr("&Delete"));
  add(remove, QObject::tr("&Cell..."), 5);
  add(remove, QObject::tr("C&olumn"), 6);
  add(remove, QObject::tr("&Row"), 7);
  QMenu* select = data->addMenu(QObject::tr("&Select"));
  add(select, QObject::tr("&Column"), 15);
  add(select, QObject::tr("&Row"), 16);
  QMenu* resize = data->addMenu(QObject::tr("Resi&ze"));
  add(resize, QObject::tr("Set Column &Width..."), 17);
  add(resize, QObject::tr("Set Row &Height..."), 18);
  add(resize, QObject::tr("&AutoSize All"), 19);
  add(resize, QObject::tr("Autosize &Columns"), 20);
  add(resize, QObject::tr("Autosize &Rows"), 21);
  QMenu* sort = data->addMenu(QObject::tr("S&ort Grid by Column"));
  add(sort, QObject::tr("&Ascending"), 8);
  add(sort, QObject::tr("&Descending"), 9);
  add(sort, QObject::tr("&Reset Sort"), 10);
  add(sort, QObject::tr("&Lock Sort Order"), 11);
  add(data, QObject::tr("Rename &Variable..."), 12);
  add(data, QObject::tr("Rename &Multiple Variables..."), 13);
  add(data, QObject::tr("Set Selected Row as &Header Row..."), 14);
  // Commands the active grid carries out itself.
  auto on_grid = [&frame, data](const QString& text, auto member, int id) {
    // Member is a pointer to a CGridView method, called on the grid active at the click. The id is
    // set on the action addAction returns, so the enabling pass covers these items as well.
    data->addAction(text, &frame,
                    [&frame, member] {
                      if (CGridView* g = active_grid(frame)) (g->*member)();
                    })
        ->setProperty("dataCommand", id);
  };
  on_grid(QObject::tr("&Create New Graph..."), &CGridView::OnCreateNewGraph,
          datacmd::CreateNewGraph);
  on_grid(QObject::tr("&Load data immediately"), &CGridView::LoadIntoEngine,
          datacmd::LoadImmediately);
  on_grid(QObject::tr("&Generate New Variable..."), &CGridView::GenerateVariable,
          datacmd::GenerateVariable);
  on_grid(QObject::tr("Create S&napshot"), &CGridView::TakeSnapshot, datacmd::CreateSnapshot);
  // Each opening of the menu or of one of its sub-menus enables the grid
  // commands by the active window, its current cell and the run state.
  const auto update = [&frame](QMenu* menu) {
    const CGridView* g = active_grid(frame);
    // Without an active data window a default-built state is used, so the items are still
    // re-evaluated instead of keeping what the last grid left.
    const DataMenuState state = g ? g->menuState() : DataMenuState{};
    // Looks at this menu's direct actions only. Separators and sub-menu titles have no
    // dataCommand, give an invalid QVariant and are left as they are.
    for (QAction* a : menu->actions())
      if (const QVariant id = a->property("dataCommand"); id.isValid())
        a->setEnabled(DataCommandEnabled(id.toInt(), state));
  };
  // Each sub-menu is connected separately because aboutToShow comes from the menu being opened,
  // and the update does not descend into sub-menus. The lambda is copied into each connection, so
  // it may outlive this function.
  for (QMenu* m : {data, insert, remove, select, resize, sort})
    QObject::connect(m, &QMenu::aboutToShow, &frame, [update, m] { update(m); });
}

}  // namespace vk::fe
