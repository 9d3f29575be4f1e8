/*
 * Commands from the toolbar, context menu and main program first change the script through state_,
 * which hands back the arguments for a render; RenderAndReload passes these to the services'
 * renderer and then reads the PNG again. Services have to be set before a document is opened,
 * because opening takes the current size, font size and line thickness from them. Three paths are
 * kept: the script that is rendered, its picture, and document_path_, the file the window stands
 * for. The last can move to a saved copy while rendering goes on with the first script.
 */
#include "frontend/graphs/graph_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"
#include "frontend/graphs/gnuplot_script.hpp"
#include "frontend/graphs/graph_properties.hpp"
#include "frontend/graphs/graph_properties_sheet.hpp"
#include "frontend/graphs/graph_render.hpp"
#include "frontend/graphs/graph_source_dialog.hpp"

namespace vk::fe {

namespace {
// The plain names go to state_ and the texts with mnemonics to the menu. One index serves both
// arrays of a pair, so their order must stay the same.
const char* const kSizeNames[] = {"Very Small", "Small", "Medium", "Large", "Very Large"};
const char* const kSizeTexts[] = {"&Very Small", "&Small", "&Medium", "&Large", "Very Lar&ge"};
const char* const kFontNames[] = {"Tiny", "Small", "Medium", "Large"};
const char* const kFontTexts[] = {"&Tiny", "&Small", "&Medium", "&Large"};
}  // namespace

CGraphView::CGraphView(QWidget* parent)
    : QWidget(parent),
      toolbar_(new QToolBar(this)),
      scroll_(new QScrollArea(this)),
      image_(new QLabel) {
  // The label has no parent here; setWidget makes the scroll area its owner.
  image_->setAlignment(Qt::AlignCenter);
  image_->setBackgroundRole(QPalette::Base);
  // The label receives the mouse events over the picture, so double-clicks are caught by a filter
  // on it.
  image_->installEventFilter(this);
  scroll_->setWidget(image_);
  // The label grows to fill the view, which keeps a small picture or the error text centred, while
  // a picture larger than the view still gets scroll bars.
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setFrameShape(QFrame::NoFrame);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar_->addAction(tr("Graph Properties"), this, &CGraphView::OnGraphProperties);
  toolbar_->addSeparator();
  toolbar_->addAction(tr("Edit Graph Source"), this, &CGraphView::OnEditGraphSource);
  toolbar_->addAction(tr("Edit Source Data"), this, &CGraphView::OnEditSourceData);
  toolbar_->addSeparator();
  toolbar_->addAction(tr("Refresh Graph"), this, &CGraphView::OnRefresh);
  toolbar_->addSeparator();
  border_action_ = toolbar_->addAction(tr("Border"), this, &CGraphView::OnBorder);
  key_action_ = toolbar_->addAction(tr("Key"), this, &CGraphView::OnKey);
  grid_action_ = toolbar_->addAction(tr("Grid"), this, &CGraphView::OnGrid);
  for (QAction* a : {border_action_, key_action_, grid_action_}) a->setCheckable(true);
  toolbar_->addSeparator();
  toolbar_->addAction(tr("Create Snapshot"), this, &CGraphView::OnCreateSnapshot);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  layout->addWidget(scroll_);
}

// Opening does not render: it shows the PNG already beside the script. The state must be filled
// before updateChecks reads the switches, and picture_ must be set before Reload. Since add starts
// at 0 and the flags are locals, the result of InitialUpdate is not used.
bool CGraphView::OnOpenDocument(const QString& script, bool opened_from_file) {
  int from_file = opened_from_file ? 1 : 0, add = 0;
  state_.InitialUpdate(script, services_.current_size, services_.current_font_size,
                       services_.line_thickness, from_file, add);
  document_path_ = script;
  picture_ = GraphPicturePath(script);
  updateChecks();
  return Reload();
}

bool CGraphView::Reload() {
  QImageReader reader(picture_);
  const QImage img = reader.read();
  // A missing or unreadable file clears the old pixmap as well as showing the message, so
  // hasPicture() turns false and copy, print and preview are disabled with it.
  if (img.isNull()) {
    image_->setPixmap({});
    image_->setText(tr("The graph could not be drawn."));
    return false;
  }
  image_->setPixmap(QPixmap::fromImage(img));
  return true;
}

void CGraphView::setTitle(const QString& t) {
  title_ = t;
  setWindowTitle(t);
  // The parent gets the same title, so a frame around the view shows it too.
  if (parentWidget()) parentWidget()->setWindowTitle(t);
}

// setChecked does not emit triggered, the signal the toolbar handlers are connected to, so this
// cannot start another toggle.
void CGraphView::updateChecks() {
  grid_action_->setChecked(state_.grid());
  key_action_->setChecked(state_.key());
  border_action_->setChecked(state_.border());
}

// An unset renderer counts as a failed render. After a failure the previous picture stays on
// screen. The result tells whether the render worked, not whether the PNG could be read
// afterwards.
bool CGraphView::RenderAndReload(const GraphRenderArgs& args) {
  const bool ok = services_.render ? services_.render(state_.scriptPath(), args) : false;
  if (ok) Reload();
  return ok;
}

// A click has already flipped the button by itself; updateChecks then sets it from state_,
// whatever the render gave. If Grid was off and the render fails, the switch and button are on
// while the old picture remains.
void CGraphView::OnGrid() {
  RenderAndReload(state_.ToggleGrid());
  updateChecks();
}

void CGraphView::OnKey() {
  RenderAndReload(state_.ToggleKey());
  updateChecks();
}

void CGraphView::OnBorder() {
  RenderAndReload(state_.ToggleBorder());
  updateChecks();
}

// The render gets the new name as an argument, and state_ takes it afterwards without looking at
// the result.
void CGraphView::OnSizePreset(const QString& name) {
  RenderAndReload(state_.SizePresetArgs(name));
  state_.TakeSize(name);
}

void CGraphView::OnFontPreset(const QString& name) {
  RenderAndReload(state_.FontPresetArgs(name));
  state_.TakeFontSize(name);
}

void CGraphView::OnRefresh() { RenderAndReload(state_.RefreshArgs()); }

// The callback runs while the dialog is still open and renders each time it is called. After OK
// the text goes through ApplySource instead, which asks for a render only if the text changed.
void CGraphView::OnEditGraphSource() {
  CGraphSource dialog(
      state_.text(),
      [this](const std::string& text) {
        state_.SaveText(text);
        RenderAndReload(state_.CurrentArgs());
      },
      services_.program_folder, this);
  if (run_modal_dialog(dialog) != QDialog::Accepted) return;
  if (state_.ApplySource(dialog.source())) RenderAndReload(state_.CurrentArgs());
}

void CGraphView::OnGraphProperties() {
  // This is a copy, not a reference, because it must survive later changes to the state's text: it
  // is what a cancelled sheet is rolled back to.
  const std::string opening = state_.ReloadText();
  GraphViewValues view;
  view.grid = state_.grid();
  view.border = state_.border();
  view.key = state_.key();
  view.font_size_name = state_.fontSizeName();
  view.line_width = state_.lineWidth();
  view.background_option = services_.background;
  view.area_option = services_.area;
  const GraphPropertyValues values = ReadGraphProperties(opening, view);
  const QString size = GraphViewState::PixelsOfSizeName(state_.sizeName());
  CGraphProperties sheet(
      values, opening,
      [this, size](const std::string& text, const QString& font, int width) {
        // Apply writes straight to the file and leaves state_ alone, so state_ still holds the
        // opening values if the sheet is cancelled. Font and width come from the sheet, the size
        // from the window.
        GnuplotScript::Save(state_.scriptPath(), text);
        return RenderAndReload({font, state_.sizeName(), width});
      },
      this);
  // On OK the file and picture are already up to date; only state_ and the buttons have to catch
  // up.
  if (run_modal_dialog(sheet) == QDialog::Accepted) {
    const GraphPropertyValues v = sheet.values();
    state_.TakeProperties(sheet.scriptText(), v.show_grid, v.show_border, v.show_key,
                          sheet.fontSizeName(), sheet.lineWidth());
    updateChecks();
    return;
  }
  // Every Apply made in the sheet is undone.
  state_.SaveText(opening);
  // An Apply may have replaced the PNG, so restoring the text alone would leave the wrong picture.
  // This render also runs when nothing was applied.
  RenderAndReload(state_.CurrentArgs());
}

void CGraphView::OnEditSourceData() {
  QStringList references;
  // The two lists run in parallel: entry i of references is the script's own wording for paths[i]
  // and becomes the title of its data window.
  const QStringList paths = state_.DataFiles(&references);
  for (int i = 0; i < paths.size(); ++i)
    if (services_.open_data) services_.open_data(paths[i], references[i]);
}

void CGraphView::OnCreateSnapshot() {
  const QString path = GraphViewState::SnapshotPath(state_.scriptPath());
  // The item's location and title are taken from the returned path, not the requested one, since a
  // unique name is asked for. An empty result means no copy, and the workspace is left alone. The
  // window itself goes on with its own script and document path.
  const QString written = GnuplotScript::CopyWithDataTo(state_.scriptPath(), path, true);
  if (written.isEmpty()) return;
  if (services_.workspace.add_item)
    services_.workspace.add_item(written, QFileInfo(written).fileName(), "Graph", 0);
}

bool CGraphView::canAddToWorkspace() const {
  // Without a busy callback the program counts as idle. Busy is passed on as a pending action of
  // 1, which CanAddToWorkspace refuses.
  const bool busy = services_.busy && services_.busy();
  return services_.workspace.usable() && state_.CanAddToWorkspace(busy ? 1 : 0);
}

// Both paths are looked up because document_path_ may name a saved copy while the rendered script
// is itself an item.
bool CGraphView::keptInWorkspace() const {
  if (state_.inWorkspace() == 1) return true;
  return services_.workspace.contains_location &&
         (services_.workspace.contains_location(document_path_) ||
          services_.workspace.contains_location(state_.scriptPath()));
}

// The path is settled and both duplicate checks are made before anything is copied, so a refusal
// leaves no new file behind. A graph that already has its own file skips the question and the
// copy.
bool CGraphView::OnAddToWorkspace() {
  if (!canAddToWorkspace() || !services_.workspace.ensureFile()) return false;
  const WorkspaceItems& ws = services_.workspace;
  QString path = document_path_;
  if (!state_.ownFile()) {
    const QString filter = tr("VOSKET Graphs (*.gnu)");
    const QString title = tr("Enter a name for the Graph file.");
    path = services_.ask_save_path ? services_.ask_save_path(title, filter)
                                   : ask_save_file_name(this, title, QString(), filter);
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // An extension other than .gnu is replaced, not extended: "plot.txt" becomes "plot.gnu" and
    // "a.b.txt" becomes "a.b.gnu". "plot.GNU" is kept.
    if (info.suffix().compare("gnu", Qt::CaseInsensitive) != 0)
      path = QDir(info.path()).filePath(info.completeBaseName() + ".gnu");
  }
  const QString name = QFileInfo(path).fileName();
  if (ws.contains_location(path)) {
    show_message(this, QMessageBox::Warning, tr("This item already exists in the Workspace."));
    return false;
  }
  // The title is the bare file name, so a file of the same name in another folder is refused as
  // well.
  if (ws.contains_title(name)) {
    show_message(this, QMessageBox::Warning,
                 tr("An item with this name already exists in the Workspace.  Please save with a "
                    "different file name and add to the Workspace again."));
    return false;
  }
  if (!state_.ownFile()) {
    // The window goes on rendering its own script; the copy is the item.
    // An item whose file was never written would be of no use.
    if (!state_.CopyScriptTo(document_path_, path, false)) {
      show_message(this, QMessageBox::Warning,
                   tr("The graph could not be written to %1.").arg(QDir::toNativeSeparators(path)));
      return false;
    }
    // These changes wait until the copy has worked; after a failure the window keeps its old path
    // and title and the command can be tried again.
    state_.MarkOwnFile();
    document_path_ = path;
    setTitle(name);
    if (services_.add_recent) services_.add_recent(path);
    Reload();
  }
  ws.add_item(path, name, "Graph", 0);
  // From here on CanAddToWorkspace refuses, which makes the command work once per window.
  state_.MarkInWorkspace();
  return true;
}

bool CGraphView::saveAsCommand() {
  OnSaveAs(false);
  return true;
}

void CGraphView::OnSaveAs(bool make_unique) {
  QString filter;
  const QString gnu = tr("VOSKET Graphs (*.gnu)"), png = tr("PNG Format (*.png)");
  QString path = ask_save_file_name(this, tr("Save As..."), QString(), gnu + ";;" + png, &filter);
  if (path.isEmpty()) return;
  // The chosen filter's extension replaces any other, except that a name
  // typed with the other filter's extension keeps it.
  const QString ext = filter == png ? "png" : "gnu";
  const QFileInfo info(path);
  const QString typed = info.suffix().toLower();
  // With the script filter chosen, "a.dat" becomes "a.gnu", but "a.png" stays and makes SaveTo
  // copy the picture instead of the script.
  if (typed != ext && typed != "png" && typed != "gnu")
    path = QDir(info.path()).filePath(info.completeBaseName() + "." + ext);
  SaveTo(path, make_unique);
}

bool CGraphView::SaveTo(const QString& path, bool make_unique) {
  if (QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0) {
    // Saving the picture onto itself has to stop here, because the next step would delete the only
    // source of the copy.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(picture_).absoluteFilePath()) return true;
    // QFile::copy does not overwrite, so an existing target is removed first.
    QFile::remove(path);
    return QFile::copy(picture_, path);
  }
  const int copied = state_.CopyScriptTo(state_.scriptPath(), path, make_unique);
  state_.MarkOwnFile();
  // The graph now stands for the file it was saved as (Add to Workspace adds
  // that file, not the one the window renders).
  if (copied == 1 && !make_unique) document_path_ = path;
  Reload();
  return copied == 1;
}

void CGraphView::copyCommand() { QApplication::clipboard()->setImage(picture()); }

bool CGraphView::printCommand(const QString& title) {
  QPrinter printer;
  printer.setDocName(title.isEmpty() ? title_ : title);
  // Landscape is set before the dialog opens, so it is the starting choice and the user can still
  // change it.
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  if (run_modal_dialog(dialog) != QDialog::Accepted) return false;
  PrintTo(printer);
  return true;
}

void CGraphView::PrintTo(QPrinter& printer) const {
  QPainter p(&printer);
  const QPixmap pm = image_->pixmap();
  const QRect page = p.viewport();
  // The picture is scaled by the tighter side. On a 6000 by 4000 page an 800 by 600 picture
  // becomes 5333 by 4000, placed at the top left.
  const QSize s = pm.size().scaled(page.size(), Qt::KeepAspectRatio);
  p.setViewport(page.x(), page.y(), s.width(), s.height());
  // With the window set to the pixmap's own rectangle, drawing at 0,0 in picture pixels fills the
  // whole scaled viewport.
  p.setWindow(pm.rect());
  p.drawPixmap(0, 0, pm);
}

void CGraphView::printPreviewCommand() {
  QPrinter printer;
  printer.setDocName(title_);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(tr("Print Preview"));
  // The preview asks for its pages whenever it needs them, through the printer it passes in. The
  // dialog is modal, so the local printer and preview outlive these calls.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* target) { PrintTo(*target); });
  run_modal_dialog(preview);
}

// The menu is built anew for each opening, so its enabled and checked items match the state at
// that moment. The caller arranges for its deletion.
QMenu* CGraphView::buildContextMenu() {
  auto* menu = new QMenu(this);
  menu->addAction(tr("&Copy\tCtrl+C"), this, [this] { copyCommand(); })->setEnabled(hasPicture());
  menu->addSeparator();
  menu->addAction(tr("&Save\tCtrl+S"), this, [] {});
  menu->addAction(tr("Save &As..."), this, [this] { OnSaveAs(false); });
  menu->addSeparator();
  QMenu* sizes = menu->addMenu(tr("Graph Si&ze"));
  const int size_command = state_.SizeCommand();
  for (int i = 0; i < 5; ++i) {
    QAction* a =
        sizes->addAction(tr(kSizeTexts[i]), this, [this, i] { OnSizePreset(kSizeNames[i]); });
    a->setCheckable(true);
    // The size commands are compared as consecutive ids in the order of kSizeNames: Medium, at
    // index 2, is checked for 55110. A command of 0 checks nothing.
    a->setChecked(size_command == 55108 + i);
  }
  QMenu* fonts = menu->addMenu(tr("Font Si&ze"));
  for (int i = 0; i < 4; ++i) {
    QAction* a =
        fonts->addAction(tr(kFontTexts[i]), this, [this, i] { OnFontPreset(kFontNames[i]); });
    a->setCheckable(true);
    a->setChecked(state_.fontSizeName() == kFontNames[i]);
  }
  menu->addSeparator();
  menu->addAction(tr("&Print...\tCtrl+P"), this, [this] { printCommand(title_); });
  menu->addSeparator();
  menu->addAction(tr("Edit Graph &Source..."), this, &CGraphView::OnEditGraphSource);
  menu->addAction(tr("Edit Source &Data..."), this, &CGraphView::OnEditSourceData);
  menu->addAction(tr("&Refresh Graph"), this, &CGraphView::OnRefresh);
  menu->addSeparator();
  menu->addAction(tr("&Export Graph..."), this, [this] { OnSaveAs(true); });
  menu->addSeparator();
  menu->addAction(tr("&Graph Properties..."), this, &CGraphView::OnGraphProperties);
  return menu;
}

void CGraphView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = buildContextMenu();
  // popup returns at once, so the menu must outlive this function; it deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool CGraphView::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on the picture opens the properties sheet and goes no further; other events
  // pass to the base class.
  if (watched == image_ && event->type() == QEvent::MouseButtonDblClick) {
    OnGraphProperties();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vk::fe
