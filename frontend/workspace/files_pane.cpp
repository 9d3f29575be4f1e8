/*
 * Shows the workspace as a tree and turns clicks, keys, menu choices and drops into calls on the
 * workspace object. The workspace text is the master copy: a command changes it first, and the
 * tree follows, either directly once the call has succeeded or through the view callbacks that
 * reload it, add an entry or change a picture. Entries are known to the workspace by their label
 * and their folder's label, not by pointer. The pane also reads and sets the start-up mode in the
 * shared run state, and signals after commands so that enable states can be refreshed.
 */
#include "frontend/workspace/files_pane.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

#include "frontend/base/action_registry.hpp"
#include "frontend/base/callback_messages.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe {

namespace {

// The picture number is kept beside the icon because an icon can't be turned back into it. Code
// that must tell folders from items reads it through imageOf.
constexpr int kImageRole = Qt::UserRole + 1;

// The workspace layer holds its text as local 8-bit strings and the widgets hold QString, so text
// crosses between them through q and s.
QString q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string s(const QString& q) { return q.toLocal8Bit().toStdString(); }

QIcon icon_for(int image) {
  QStyle* st = QApplication::style();
  switch (image) {
    case ws::kImageRoot:
      return st->standardIcon(QStyle::SP_DirHomeIcon);
    case ws::kImageFolder:
    case ws::kImageFolderOpen:
      return st->standardIcon(QStyle::SP_DirIcon);
    case ws::kImageInvalid:
      return st->standardIcon(QStyle::SP_MessageBoxCritical);
    case ws::kImageInput:
    case ws::kImageProcedure:
      return st->standardIcon(QStyle::SP_FileDialogContentsView);
    case ws::kImageDataOn:
    case ws::kImageSheetOn:
    case ws::kImageConnectionOn:
      return st->standardIcon(QStyle::SP_MediaPlay);
    case ws::kImageData:
    case ws::kImageSheet:
    case ws::kImageConnection:
      return st->standardIcon(QStyle::SP_DriveHDIcon);
    case ws::kImageGraph:
      return st->standardIcon(QStyle::SP_FileDialogDetailedView);
    case ws::kImageAnalytics:
      return st->standardIcon(QStyle::SP_FileDialogInfoView);
    default:
      return st->standardIcon(QStyle::SP_FileIcon);
  }
}

QMessageBox::Icon box_icon(int icon) {
  switch (icon) {
    case kIconExclamation:
      return QMessageBox::Warning;
    case kIconStop:
      return QMessageBox::Critical;
    default:
      return QMessageBox::Information;
  }
}

// Label edits go through the workspace: the editor opens only where a
// rename is allowed, and its text renames the item instead of the label.
class LabelDelegate : public QStyledItemDelegate {
 public:
  LabelDelegate(CFilesPane& pane, QObject* parent) : QStyledItemDelegate(parent), pane_(pane) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // A null editor tells Qt to open none, so a click or the edit key on a fixed entry does
    // nothing. The rule looks at the current selection, not at index.
    if (!pane_.renamable()) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  // The model argument is left unused on purpose: the label keeps its old text until renameItem
  // has the workspace's consent, so a refused rename needs no undoing.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    QTreeWidgetItem* item = pane_.tree()->itemFromIndex(index);
    const QString text = line->text();
    // The rename may ask questions: it runs once the editor has closed.
    QMetaObject::invokeMethod(
        &pane_, [this, item, text] { pane_.renameItem(item, text); }, Qt::QueuedConnection);
  }

 private:
  CFilesPane& pane_;
};

}  // namespace

CFilesTree::CFilesTree(CFilesPane& pane, QWidget* parent) : QTreeWidget(parent), pane_(pane) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Double click is left out of the edit triggers because the pane uses it to open an item.
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAcceptDrops(true);
  // Where a file is dropped plays no part, since only the paths are passed on, so no drop position
  // is drawn.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DropOnly);
  setItemDelegate(new LabelDelegate(pane, this));
  setFrameShape(QFrame::NoFrame);
}

void CFilesTree::keyPressEvent(QKeyEvent* event) {
  // Delete removes the selected item at once, also while the engine runs.
  if (event->key() == Qt::Key_Delete) pane_.OnRemoveItem();
  QTreeWidget::keyPressEvent(event);
}

void CFilesTree::contextMenuEvent(QContextMenuEvent* event) {
  // A menu opened by the keyboard has no useful mouse position, so the centre of the current entry
  // picks the item instead.
  QTreeWidgetItem* item =
      itemAt(event->reason() == QContextMenuEvent::Mouse ? event->pos()
                                                         : visualItemRect(currentItem()).center());
  if (!item) return;
  // Must come before the menu is filled: the enable rules and the commands act on the current
  // item, which would otherwise still be the one selected before the right click.
  setCurrentItem(item);
  QMenu menu(this);
  auto add = [&menu](const QString& text, bool enabled, std::function<void()> fn) {
    QAction* a = menu.addAction(text, fn);
    a->setEnabled(enabled);
    return a;
  };
  QAction* open = add(tr("Open"), pane_.itemSelected(), [this] { pane_.OpenItem(); });
  QFont bold = open->font();
  bold.setBold(true);
  open->setFont(bold);
  menu.setDefaultAction(open);
  add(tr("Run"), pane_.analyticsItemSelected(), [this] { pane_.RunAnalyticsItem(); });
  add(tr("Create Script"), pane_.analyticsItemSelected(), [this] { pane_.EditAnalyticsItem(); });
  menu.addSeparator();
  add(tr("Add &File(s) to Workspace..."), true, [this] { pane_.AddFiles(0); });
  add(tr("&Rename Item..."), pane_.renamable(), [this] { pane_.OnRenameItem(); });
  add(tr("Re&move Item"), pane_.renamable(), [this] { pane_.OnRemoveItem(); });
  add(tr("Toggle &Automatic READ"), pane_.dataItemSelected(), [this] { pane_.OnToggleAutoRead(); });
  menu.addSeparator();
  add(tr("&Save Workspace..."), pane_.usable(), [this] { pane_.SaveWorkspace(); });
  add(tr("&Export Workspace..."), pane_.usable(), [this] { pane_.OnExportWorkspace(); });
  menu.exec(event->globalPos());
}

void CFilesTree::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    QTreeWidget::dragEnterEvent(event);
}

// Qt asks again on each move, and the base class judges by the mime types of the tree's own model,
// so file URLs have to be accepted here as well as on entry.
void CFilesTree::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    QTreeWidget::dragMoveEvent(event);
}

void CFilesTree::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return QTreeWidget::dropEvent(event);
  QStringList paths;
  // URLs that name no local file are left out. If none remain, dropFiles gets an empty list and
  // returns false.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  // The drop may ask for a workspace name: it is handled once the drag has ended.
  QMetaObject::invokeMethod(
      &pane_, [this, paths] { pane_.dropFiles(paths); }, Qt::QueuedConnection);
}

CFilesPane::CFilesPane(WindowContext& ctx, ws::Workspace& workspace, FilesPaneHooks hooks,
                       QWidget* parent)
    : QWidget(parent), ctx_(ctx), ws_(workspace), hooks_(std::move(hooks)) {
  setObjectName("FilesPane");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QToolBar(tr("Workspace"), this);
  toolbar_->setIconSize(QSize(16, 16));
  // A 0 stands for a separator. An id that has no registered action is left out of the toolbar.
  for (int id : {cmd::NewWorkspace, cmd::RenameItem, 0, cmd::RemoveItem, 0, cmd::ExportWorkspace, 0,
                 cmd::ToggleAutoRead, 0, cmd::AddFilesToWorkspace}) {
    if (id == 0) {
      toolbar_->addSeparator();
    } else if (QAction* a = ctx_.actions.action(id)) {
      toolbar_->addAction(a);
    }
  }
  layout->addWidget(toolbar_);
  tree_ = new CFilesTree(*this, this);
  tree_->setObjectName("WorkspaceTree");
  layout->addWidget(tree_);
  setFocusProxy(tree_);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // An entry with children keeps Qt's own double click, which expands or collapses it; one
    // without children opens.
    if (item->childCount() == 0) OpenItem();
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { emit commandStateChanged(); });
  // Done last, once the tree exists, because the view callbacks use tree_ without checking it.
  ws_.setView(this);
}

// The pane only refers to the workspace, which can outlive it; taking the view away keeps later
// callbacks from reaching a destroyed pane.
CFilesPane::~CFilesPane() { ws_.setView(nullptr); }

// An installed chooseFiles hook replaces both dialogs. Saving yields one path in a list, opening
// may yield several, and an empty list means cancelled; callers that want a single file take the
// first.
QStringList CFilesPane::choose(bool save, const QString& title, const QString& name,
                               const QString& filter) {
  if (hooks_.chooseFiles) return hooks_.chooseFiles(save, title, name, filter);
  if (save) {
    const QString path = ask_save_file_name(this, title, name, filter);
    return path.isEmpty() ? QStringList() : QStringList{path};
  }
  QFileDialog dialog(this, title, QString(), filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
  if (!name.isEmpty()) dialog.selectFile(name);
  if (run_modal_dialog(dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

namespace {
const QString kWorkspaceFilter = QStringLiteral("VOSKET Workspace (*.vkw)");
// Only a name without a suffix is completed: "study" becomes "study.vkw", while "study.v2" already
// has the suffix "v2" and stays as it is.
QString with_vkw(QString path) {
  if (QFileInfo(path).suffix().isEmpty()) path += ".vkw";
  return path;
}
}  // namespace

bool CFilesPane::NewWorkspace() {
  const QStringList chosen =
      choose(true, tr("Select a name for the New Workspace..."), QString(), kWorkspaceFilter);
  if (chosen.isEmpty()) return false;
  const QString path = with_vkw(chosen.front());
  ws_.NewWorkspace(s(path), s(QFileInfo(path).completeBaseName()));
  if (hooks_.newScript) hooks_.newScript();
  // The start-up mode 1 stays until the engine has greeted (its banner is read under it).
  if (ctx_.run.state().StartupMode > 1) ctx_.run.state().StartupMode = 0;
  emit commandStateChanged();
  return true;
}

bool CFilesPane::OpenWorkspace() {
  const QStringList chosen = choose(false, tr("Open a Workspace..."), QString(), kWorkspaceFilter);
  if (chosen.isEmpty()) return false;
  return OpenWorkspaceFile(chosen.front());
}

bool CFilesPane::OpenWorkspaceFile(const QString& path) {
  // completeBaseName drops just the last suffix, so "my.study.vkw" gives the root text "Workspace:
  // 'my.study'".
  const std::string root = "Workspace: '" + s(QFileInfo(path).completeBaseName()) + "'";
  const int ok = ws_.OpenWorkspace(s(path), root);
  emit commandStateChanged();
  return ok != 0;
}

bool CFilesPane::SaveWorkspace() {
  QString path = q(ws_.WorkspacePath);
  // A workspace that already has a path is saved there without asking; the dialog comes up only
  // for an untitled one, and cancelling it returns false with nothing written.
  if (path.isEmpty()) {
    const QStringList chosen =
        choose(true, tr("Select a name for the Workspace..."), "Workspace", kWorkspaceFilter);
    if (chosen.isEmpty()) return false;
    path = with_vkw(chosen.front());
  }
  // Has to be read before the save, which may create the file itself; afterwards a file that was
  // there before could not be told from a half-written new one.
  const bool existed = QFileInfo::exists(path);
  if (ws_.SaveWorkspace(s(path))) {
    emit commandStateChanged();
    return true;
  }
  show_message(this, QMessageBox::Warning,
               "Unable to save Workspace.  Workspace file may be read only");
  // A file the failed save began is removed; one it could not open stays.
  if (!existed) QFile::remove(path);
  return false;
}

void CFilesPane::OnCloseWorkspace() {
  // Events still waiting, a queued rename or drop among them, are handled while the workspace is
  // still open rather than against the emptied one.
  QCoreApplication::processEvents();
  ws_.WorkspacePath.clear();
  ws_.WorkspaceText.clear();
  ws_.NewWorkspace("", "");
  emit commandStateChanged();
}

void CFilesPane::OnExportWorkspace() {
  const QStringList chosen =
      choose(true, tr("Select a name for the New Workspace..."), "Export.vkw", kWorkspaceFilter);
  if (chosen.isEmpty()) return;
  const QString path = with_vkw(chosen.front());
  const bool existed = QFileInfo::exists(path);
  if (ws_.ExportWorkspace(s(path))) {
    show_message(this, QMessageBox::Warning, "Export of Workspace completed.");
    return;
  }
  show_message(this, QMessageBox::Warning,
               "Unable to export Workspace.  Please ensure all files in the Workspace are not "
               "open in other applications and that the Workspace file does not already exist as "
               "a read only file.");
  if (!existed) QFile::remove(path);
}

void CFilesPane::AddFiles(int auto_read) {
  const QStringList chosen = choose(false, tr("Select one or more files to add to the Workspace"),
                                    QString(), q(FileDialogFilters(1)));
  std::vector<std::string> paths;
  for (const QString& p : chosen) paths.push_back(s(p));
  paths = ws::FilesToAdd(paths);
  if (!paths.empty()) ws_.AddFilesToWorkspace(paths, auto_read);
  emit commandStateChanged();
}

bool CFilesPane::dropFiles(const QStringList& dropped) {
  std::vector<std::string> paths;
  // Folders and paths that no longer exist are dropped here, before FilesToAdd makes its own
  // choice. The result tells whether files were left to offer, not whether the workspace took
  // them.
  for (const QString& p : dropped)
    if (QFileInfo(p).isFile()) paths.push_back(s(QFileInfo(p).absoluteFilePath()));
  paths = ws::FilesToAdd(paths);
  if (paths.empty()) return false;
  ws_.AddFilesToWorkspace(paths, 0);
  emit commandStateChanged();
  return true;
}

// With no current item the default Selection goes back unchanged. The parent text stays empty for
// a top-level entry, so the root can be told from an item in a folder.
ws::Selection CFilesPane::selection() const {
  ws::Selection sel;
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return sel;
  sel.none = false;
  sel.text = s(item->text(0));
  if (item->parent()) sel.parent = s(item->parent()->text(0));
  return sel;
}

bool CFilesPane::hasChildrenSelected() const {
  return tree_->currentItem() && tree_->currentItem()->childCount() > 0;
}

bool CFilesPane::idle() const { return ws::Idle(ctx_.run.state()); }
bool CFilesPane::usable() const { return ws::Usable(ctx_.run.state()); }
bool CFilesPane::itemSelected() const { return ws::ItemSelected(ctx_.run.state(), selection()); }
bool CFilesPane::renamable() const { return ws::Renamable(ctx_.run.state(), selection()); }
bool CFilesPane::dataItemSelected() const {
  return ws::DataItemSelected(ctx_.run.state(), selection());
}
bool CFilesPane::analyticsItemSelected() const { return ws::AnalyticsItemSelected(selection()); }
bool CFilesPane::workspacePresent() const {
  return ws::WorkspacePresent(ctx_.run.state(), ws_.WorkspaceText);
}

void CFilesPane::OnRenameItem() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !ws::CanEditLabel(s(item->text(0)), ctx_.run.state().StartupMode)) return;
  tree_->setFocus();
  // Opens the editor through LabelDelegate, whose end queues renameItem; the rename itself is not
  // yet done when this returns.
  tree_->editItem(item, 0);
}

bool CFilesPane::renameItem(QTreeWidgetItem* item, const QString& new_text) {
  // The rule is tested again because the queued call runs later than the test that let the editor
  // open, and the start-up mode may have changed since.
  if (!item || !ws::CanEditLabel(s(item->text(0)), ctx_.run.state().StartupMode)) return false;
  const std::string old_name = s(item->text(0)), new_name = s(new_text);
  if (old_name == new_name) return false;
  // The plan is worked through in order: a blank name ends quietly, a questionable extension is
  // put to the user, and a duplicate is refused with a message. Only then is the workspace
  // changed, and the label last, so that the two stay in step.
  const ws::RenamePlan plan = ws::PlanRename(ws_, old_name, new_name);
  if (plan.blank) return false;
  if (plan.ask_extension && show_message(this, QMessageBox::Warning, ws::kExtensionQuestion,
                                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  if (plan.duplicate) {
    show_message(this, QMessageBox::Critical, ws::kDuplicateTitle);
    return false;
  }
  if (!ws_.RenameItem(old_name, new_name, plan.folder, plan.folder)) return false;
  item->setText(0, new_text);
  emit commandStateChanged();
  return true;
}

void CFilesPane::OnRemoveItem() {
  QTreeWidgetItem* item = tree_->currentItem();
  // The root and the folders have the lowest picture numbers, up to kImageFolderOpen, so this one
  // comparison keeps them from being removed. An entry without a parent is refused too, as its
  // folder's label is needed below.
  if (!item || imageOf(item) <= ws::kImageFolderOpen || !item->parent()) return;
  if (ctx_.run.state().StartupMode == 4 || ctx_.run.state().StartupMode == 5) return;
  // Deleting a QTreeWidgetItem also takes it out of the tree. It happens only when the workspace
  // has let the item go; otherwise the entry stays.
  if (ws_.RemoveItem(s(item->text(0)), s(item->parent()->text(0)))) delete item;
  emit commandStateChanged();
}

void CFilesPane::OnToggleAutoRead() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent()) return;
  // Nothing is redrawn here: an entry gets a new picture only through itemImageChanged or a reload
  // of the tree.
  ws_.ToggleAutoRead(s(item->text(0)), s(item->parent()->text(0)));
  emit commandStateChanged();
}

void CFilesPane::OpenItem() {
  const ws::Selection sel = selection();
  const ws::OpenPlan plan = ws::PlanOpenItem(ws_, sel, hasChildrenSelected());
  switch (plan.action) {
    case ws::OpenPlan::Nothing:
      return;
    case ws::OpenPlan::Missing:
      show_message(this, QMessageBox::Warning, q(plan.message));
      return;
    case ws::OpenPlan::Unreadable:
      show_message(this, QMessageBox::Critical, q(plan.message));
      return;
    case ws::OpenPlan::Analytics:
      // A saved analysis opens as its script.
      EditAnalyticsItem();
      return;
    case ws::OpenPlan::Connection:
      if (hooks_.openConnection) {
        // The stored parameters go to the hook in its order: param1 as connection string, param2
        // as display name and param3 as SQL.
        auto attribute = [&](const char* name) {
          return q(ws::FindItemAttribute(ws_.WorkspaceText, sel.text, name));
        };
        hooks_.openConnection(q(sel.text), attribute("param1"), attribute("param2"),
                              attribute("param3"));
      }
      return;
    case ws::OpenPlan::OpenFile:
      if (hooks_.openFile) hooks_.openFile(q(plan.location), q(sel.text));
      return;
  }
}

void CFilesPane::RunAnalyticsItem() {
  if (!analyticsItemSelected()) return;
  const ws::AnalyticsItem a = ws::GetAnalyticsItem(ws_, selection().text);
  // The script runs as stored, with param2 as the title from which the output window is named.
  // EditAnalyticsItem instead passes the script through AnalyticsScriptText before showing it.
  if (hooks_.runScript) hooks_.runScript(q(a.script), q(a.param2));
}

void CFilesPane::EditAnalyticsItem() {
  const ws::Selection sel = selection();
  if (sel.none) return;
  const ws::AnalyticsItem a = ws::GetAnalyticsItem(ws_, sel.text);
  if (hooks_.newScriptWithText) hooks_.newScriptWithText(q(ws::AnalyticsScriptText(a.script)));
}

int CFilesPane::imageOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kImageRole).toInt() : -1;
}

// The text must match exactly, letter case included. Where two folders hold items of the same
// title, the one higher in the tree is returned.
QTreeWidgetItem* CFilesPane::findItem(const QString& text) const {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

// Number, icon and tool tip are set together so that they can't disagree; the tip is cleared again
// when a picture without automatic reading replaces one with it.
void CFilesPane::setImage(QTreeWidgetItem* item, int image) {
  item->setData(0, kImageRole, image);
  item->setIcon(0, icon_for(image));
  const bool on =
      image == ws::kImageDataOn || image == ws::kImageSheetOn || image == ws::kImageConnectionOn;
  item->setToolTip(0, on ? tr("Read automatically before a run") : QString());
}

QTreeWidgetItem* CFilesPane::addEntry(QTreeWidgetItem* parent, const QString& text, int image,
                                      bool bold) {
  // The constructor appends the new entry to its parent, or to the top level when there is none,
  // and the tree then owns it.
  auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree_, {text});
  setImage(item, image);
  if (bold) {
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
  }
  // Items rename through a label edit; the root and the folders never do.
  if (image > ws::kImageFolderOpen && image != ws::kImageInvalid)
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  return item;
}

void CFilesPane::treeReloaded(const std::string& root_text) {
  tree_->clear();
  // clear has just deleted the entry root_ pointed to. For an invalid workspace it stays null,
  // which makes itemAdded and rootTextChanged do nothing.
  root_ = nullptr;
  const ws::WorkspaceTree t = ws::BuildWorkspaceTree(ws_.WorkspaceText, root_text);
  RunState& st = ctx_.run.state();
  if (t.invalid) {
    st.StartupMode = 3;
    addEntry(nullptr, q(t.entries.front().text), t.entries.front().image, false);
    return;
  }
  // Mode 3 marks an invalid workspace, so a valid one lifts it; other modes are left alone.
  if (st.StartupMode == 3) st.StartupMode = 0;
  // Holds the entries by their index in t.entries, so a parent must come before its children. With
  // the root (-1), a folder (0) and an item (1), the item finds its folder as made[1]. The list
  // needs at least one entry, since the first becomes the root.
  std::vector<QTreeWidgetItem*> made;
  for (const ws::TreeEntry& e : t.entries)
    made.push_back(addEntry(e.parent < 0 ? nullptr : made[e.parent], q(e.text), e.image, e.bold));
  root_ = made.front();
  tree_->expandAll();
  emit commandStateChanged();
}

// An empty parent puts the entry straight under the root. Otherwise the folder is looked for among
// the root's direct children only and is created, in bold, when it isn't there yet.
void CFilesPane::itemAdded(const std::string& parent, const std::string& title, int image) {
  if (!root_) return;
  QTreeWidgetItem* node = root_;
  if (!parent.empty()) {
    node = nullptr;
    for (int i = 0; i < root_->childCount() && !node; ++i) {
      QTreeWidgetItem* c = root_->child(i);
      // The picture is compared as well as the text, so that an item with the same label as the
      // folder isn't taken for it.
      if (c->text(0) == q(parent) && imageOf(c) == ws::kImageFolder) node = c;
    }
    if (!node) node = addEntry(root_, q(parent), ws::kImageFolder, true);
  }
  QTreeWidgetItem* item = addEntry(node, q(title), image, false);
  node->setExpanded(true);
  root_->setExpanded(true);
  tree_->scrollToItem(item);
}

// Entries with a root or folder picture are passed over, so an item titled like its folder is
// still found. Only the first match changes.
void CFilesPane::itemImageChanged(const std::string& title, int image) {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->text(0) == q(title) && imageOf(*it) > ws::kImageFolderOpen) {
      setImage(*it, image);
      return;
    }
}

void CFilesPane::rootTextChanged(const std::string& root_text) {
  if (root_) root_->setText(0, q(root_text));
}

void CFilesPane::messageBox(int icon, const std::string& text) {
  show_message(this, box_icon(icon), q(text));
}

bool CFilesPane::askYesNo(const std::string& question) {
  return show_message(this, QMessageBox::Warning, q(question),
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

ws::ReuseAnswer CFilesPane::askReuseDataset(const std::string& text) {
  ws::ReuseAnswer a;
  // One box gives both answers: the button is the return value, and the state of the tick box
  // comes back through a.ticked.
  a.yes = ask_yes_no_with_box(this, QMessageBox::Information, q(text),
                              "Always reuse last saved dataset when connection fails.",
                              a.ticked) == QMessageBox::Yes;
  return a;
}

void CFilesPane::beep() { QApplication::beep(); }

}  // namespace vk::fe
