/*
 * Shows the program's local HTML help and a tree of resources read from an index file. Every page
 * opened through setSource, whether from a link, Home or the tree, goes through doSetSource, which
 * either loads it, refuses it or hands it to a hook. The tree keeps the raw index text beside its
 * items and looks the selected title up there when a leaf is opened. Pages then go to the view
 * that the helpView hook returns, other files to the openFile hook. Hooks are copied into each
 * object and tested before each call, so an unset one does nothing.
 */
#include "frontend/workspace/help_windows.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"
#include "frontend/workspace/resource_index.hpp"

namespace vk::fe {

namespace {

// Holds the node's image number on the item, so the expand and collapse handlers can choose the
// icon again without the index.
constexpr int kResourceImageRole = Qt::UserRole + 1;

QIcon resource_icon(int image) {
  QStyle* s = QApplication::style();
  switch (image) {
    case ws::kResError:
      return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case ws::kResBook:
    case ws::kResSection:
      return s->standardIcon(QStyle::SP_DirClosedIcon);
    case ws::kResBookOpen:
    case ws::kResSectionOpen:
      return s->standardIcon(QStyle::SP_DirOpenIcon);
    case ws::kResInput:
      return s->standardIcon(QStyle::SP_FileDialogContentsView);
    case ws::kResProcedure:
      return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    default:
      return s->standardIcon(QStyle::SP_FileIcon);
  }
}

// Adds the nodes in order, each followed by its whole subtree through recursion. A null parent
// makes top-level items; in both cases the new item belongs to the tree and is deleted with it.
void add_resource_items(QTreeWidget* tree, QTreeWidgetItem* parent,
                        const std::vector<ws::ResourceNode>& nodes) {
  for (const ws::ResourceNode& n : nodes) {
    const QStringList text{QString::fromLocal8Bit(n.title.c_str())};
    auto* item = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(tree, text);
    item->setData(0, kResourceImageRole, n.image);
    item->setIcon(0, resource_icon(n.image));
    if (n.bold) {
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
    }
    add_resource_items(tree, item, n.children);
  }
}

void show_missing_resource(QWidget* parent) {
  show_message(parent, QMessageBox::Warning, QString::fromStdString(ws::ResourceMissingMessage()));
}

}  // namespace

// ---------------------------------------------------------------- CHelpView

CHelpView::CHelpView(const HelpHooks& hooks, QWidget* parent)
    : QTextBrowser(parent), hooks_(hooks) {
  setObjectName("HelpView");
  setFrameShape(QFrame::NoFrame);
  setOpenLinks(true);
  setOpenExternalLinks(false);
  // The unzoomed size, read before any zoom is applied; setZoom scales from it each time.
  base_point_size_ = document()->defaultFont().pointSizeF();
  // These flags follow the browser's history signals, and createHelpMenu reads them to enable Back
  // and Forward.
  connect(this, &QTextBrowser::backwardAvailable, this, [this](bool on) { back_ = on; });
  connect(this, &QTextBrowser::forwardAvailable, this, [this](bool on) { forward_ = on; });
}

QUrl CHelpView::homeUrl() const {
  return QUrl::fromLocalFile(QDir(hooks_.program_folder).filePath(ws::kHelpHomePage));
}

void CHelpView::OnHome() { setSource(homeUrl()); }

// Zooms do not compound because the size comes from the base: with a base of 10 points, 150 and
// then 200 percent gives 20 points, not 30.
void CHelpView::setZoom(int percent) {
  zoom_ = percent;
  QFont f = document()->defaultFont();
  f.setPointSizeF(base_point_size_ * percent / 100.0);
  document()->setDefaultFont(f);
}

void CHelpView::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  const QUrl url = source().isValid() ? source().resolved(name) : name;
  const ws::HelpLink link = ws::DecideHelpLink(url.toString(QUrl::FullyEncoded).toStdString());
  if (link.path.empty()) {
    // A web page leaves the program for the user's browser.
    if (hooks_.openWeb) hooks_.openWeb(url.toString());
    return;
  }
  // Only Go reaches the base class. The other cases return first, so the current page and the
  // history stay as they were.
  switch (link.action) {
    case ws::HelpLink::Missing:
      show_missing_resource(this);
      return;
    case ws::HelpLink::OpenInProgram:
      if (hooks_.openFile) hooks_.openFile(QString::fromLocal8Bit(link.path.c_str()));
      return;
    case ws::HelpLink::Go:
      break;
  }
  QTextBrowser::doSetSource(url, type);
  // The chosen zoom is applied again after the load, so it carries over from page to page.
  setZoom(zoom_);
}

// The enabled and checked states are taken once, while the menu is built, so a menu must be made
// afresh for each showing. The actions work on this view, whatever parent the menu is given.
QMenu* CHelpView::createHelpMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  auto add = [&](QMenu* m, const QString& text, bool enabled, auto fn) {
    QAction* a = m->addAction(text, this, fn);
    a->setEnabled(enabled);
    return a;
  };
  add(menu, tr("&Back"), back_, [this] { backward(); });
  add(menu, tr("&Forward"), forward_, [this] { forward(); });
  menu->addSeparator();
  add(menu, tr("&Home"), true, [this] { OnHome(); });
  menu->addSeparator();
  add(menu, tr("Select All\tCtrl+A"), !document()->isEmpty(), [this] { selectAll(); });
  add(menu, tr("&Copy\tCtrl+C"), textCursor().hasSelection(), [this] { copy(); });
  menu->addSeparator();
  QMenu* zoom = menu->addMenu(tr("&Zoom"));
  for (const HelpZoom& z : kHelpZooms) {
    QAction* a = add(zoom, tr(z.text), true, [this, p = z.percent] { setZoom(p); });
    a->setCheckable(true);
    // Matches the exact percent, so a zoom outside kHelpZooms leaves no entry checked.
    a->setChecked(zoom_ == z.percent);
  }
  menu->addSeparator();
  add(menu, tr("P&rint Setup..."), !document()->isEmpty(), [this] {
    QPrinter printer;
    QPageSetupDialog(&printer, this).exec();
  });
  add(menu, tr("Print Pre&view"), true, [this] {
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    // The preview may ask for painting more than once, as when its page settings change; each
    // request prints the whole document to the printer passed in.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { document()->print(p); });
    preview.exec();
  });
  add(menu, tr("&Print...\tCtrl+P"), true, [this] {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) document()->print(&printer);
  });
  return menu;
}

void CHelpView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createHelpMenu(this);
  // exec returns only once the menu is closed, so it can be deleted right after.
  menu->exec(event->globalPos());
  delete menu;
}

// ---------------------------------------------------------------- CHelpFrame

CHelpFrame::CHelpFrame(const HelpHooks& hooks, QWidget* parent) : QWidget(parent) {
  setObjectName("HelpFrame");
  setWindowTitle("Help");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QToolBar(this);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  view_ = new CHelpView(hooks, this);
  QStyle* s = style();
  // The hooks are captured by value, since the button outlives the constructor's reference.
  QAction* a = toolbar_->addAction(s->standardIcon(QStyle::SP_FileIcon), tr("New"), this, [hooks] {
    if (hooks.newHelpWindow) hooks.newHelpWindow();
  });
  a->setToolTip(tr("Open new help document"));
  toolbar_->addSeparator();
  QAction* back = toolbar_->addAction(s->standardIcon(QStyle::SP_ArrowBack), tr("Back"), view_,
                                      &QTextBrowser::backward);
  back->setToolTip(tr("Previous help document"));
  QAction* fwd = toolbar_->addAction(s->standardIcon(QStyle::SP_ArrowForward), tr("Forward"), view_,
                                     &QTextBrowser::forward);
  fwd->setToolTip(tr("Next help document"));
  // Both start disabled, as a new view has no history; the signals connected next keep them
  // current.
  back->setEnabled(false);
  fwd->setEnabled(false);
  connect(view_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(view_, &QTextBrowser::forwardAvailable, fwd, &QAction::setEnabled);
  toolbar_->addSeparator();
  a = toolbar_->addAction(s->standardIcon(QStyle::SP_DirHomeIcon), tr("Home"), view_,
                          &CHelpView::OnHome);
  a->setToolTip(tr("Go to help home"));
  toolbar_->addSeparator();
  toolbar_->addAction(tr("Ask a Question"), this, [hooks] {
    if (hooks.openWeb) hooks.openWeb(QString("https://%1/community/ask").arg(ws::kWebAddress));
  });
  toolbar_->addSeparator();
  toolbar_->addAction(tr("Search or Answer Questions"), this, [hooks] {
    if (hooks.openWeb) hooks.openWeb(QString("https://%1/community").arg(ws::kWebAddress));
  });
  layout->addWidget(toolbar_);
  layout->addWidget(view_);
  // Loaded last, so the history signals are already connected when the first page arrives.
  view_->OnHome();
  setWindowTitle("Help");
}

// ------------------------------------------------------------ CResourcesTree

CResourcesTree::CResourcesTree(const HelpHooks& hooks, QWidget* parent)
    : QTreeWidget(parent), hooks_(hooks) {
  setObjectName("ResourcesTree");
  setHeaderHidden(true);
  setColumnCount(1);
  setFrameShape(QFrame::NoFrame);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(true);
  // Double-clicking an item with children only expands or collapses it; leaves are opened.
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->childCount() == 0) OpenSelected();
  });
  // Relies on each open image being numbered one above its closed one. The stored number stays the
  // closed one, so collapsing can restore it.
  connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
    const int image = item->data(0, kResourceImageRole).toInt();
    if (image == ws::kResBook || image == ws::kResSection)
      item->setIcon(0, resource_icon(image + 1));
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
    const int image = item->data(0, kResourceImageRole).toInt();
    if (image == ws::kResBook || image == ws::kResSection) item->setIcon(0, resource_icon(image));
  });
  // Comes after the connections, because loading expands the first item and its icon must change
  // too.
  LoadResourceIndex();
}

void CResourcesTree::LoadResourceIndex() {
  clear();
  QFile f(QDir(hooks_.program_folder).filePath(ws::kResourceIndexFile));
  // An unreadable file gives an empty text, and the tree is built from that.
  index_text_ = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  add_resource_items(this, nullptr, ws::BuildResourceTree(index_text_));
  if (topLevelItemCount() > 0) topLevelItem(0)->setExpanded(true);
}

bool CResourcesTree::OpenSelected() {
  QTreeWidgetItem* item = currentItem();
  if (!item || item->childCount() > 0) return false;
  // The lookup key is the leaf's title with its parent's, which is empty for a top-level item.
  // Both go back to the local 8-bit encoding the index text is in.
  const std::string parent =
      item->parent() ? item->parent()->text(0).toLocal8Bit().toStdString() : std::string();
  const ws::ResourceLookup r =
      ws::FindResource(index_text_, parent, item->text(0).toLocal8Bit().toStdString());
  if (r.kind == ws::ResourceLookup::Corrupt) {
    show_message(this, QMessageBox::Warning, QString::fromStdString(r.message));
    return false;
  }
  if (r.kind == ws::ResourceLookup::None) return false;
  // Qt paths use forward slashes, so a location such as help\a.html becomes help/a.html before it
  // is joined to the program folder.
  std::string location = r.location;
  for (char& c : location)
    if (c == '\\') c = '/';
  const QString path =
      QDir(hooks_.program_folder).filePath(QString::fromLocal8Bit(location.c_str()));
  // Checked before the helpView hook is called, so a missing file brings only the message and no
  // help window.
  if (!QFileInfo::exists(path)) {
    show_missing_resource(this);
    return false;
  }
  if (r.kind == ws::ResourceLookup::Page) {
    CHelpView* view = hooks_.helpView ? hooks_.helpView() : nullptr;
    if (!view) return false;
    view->setSource(QUrl::fromLocalFile(path));
    return true;
  }
  return hooks_.openFile && hooks_.openFile(path);
}

}  // namespace vk::fe
