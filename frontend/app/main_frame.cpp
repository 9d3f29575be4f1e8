#include "frontend/app/main_frame.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <tuple>

#include "frontend/app/message_box.hpp"
#include "frontend/app/trace_log.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/editor_print.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"

namespace vk::fe {

namespace {

class CloseGuard : public QObject {
 public:
  explicit CloseGuard(CMainFrame* frame, bool* closing) : QObject(frame), closing_(closing) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close || *closing_) return false;
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    auto* child = sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
    if (child && !child->queryClose()) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  bool* closing_;
};

QIcon icon_for(int cls) {
  auto* s = QApplication::style();
  switch (cls) {
    case 1:
      return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case 2:
      return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case 3:
      return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
      return {};
  }
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("VOSKET");
  setObjectName("CMainFrame");
  mdi_ = new QMdiArea(this);
  mdi_->setViewMode(QMdiArea::TabbedView);
  mdi_->setTabsClosable(true);
  mdi_->setTabsMovable(true);
  mdi_->setDocumentMode(true);
  setCentralWidget(mdi_);

  messages_dock_ = new QDockWidget(tr("Messages"), this);
  messages_dock_->setObjectName("MessagesPane");
  messages_dock_->setToolTip(tr("VOSKET Messages"));
  messages_ = new QTreeWidget(messages_dock_);
  messages_->setColumnCount(3);
  messages_->setHeaderLabels({" ", tr("Line"), tr("Message")});
  messages_->setRootIsDecorated(false);
  messages_->setUniformRowHeights(true);
  messages_->header()->setStretchLastSection(true);
  messages_->setColumnWidth(0, 28);
  messages_->setColumnWidth(1, 48);
  QFont mono(QStringLiteral("Courier New"), 9);
  mono.setStyleHint(QFont::TypeWriter);
  messages_->setFont(mono);
  connect(messages_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Shows the script line a message belongs to.
    bool ok = false;
    const int line = item->text(1).trimmed().toInt(&ok);
    auto* app = CVOSKETWApp::instance();
    if (!ok || line <= 0 || !app->RunningView) return;
    app->RunningView->markerDeleteAll(CScintillaView::kMessageLine);
    app->RunningView->markerAdd(line - 1, CScintillaView::kMessageLine);
    app->RunningView->ensureLineVisible(line - 1);
    app->RunningView->setCursorPosition(line - 1, 0);
  });
  messages_dock_->setWidget(messages_);
  addDockWidget(Qt::BottomDockWidgetArea, messages_dock_);
  resizeDocks({messages_dock_}, {175}, Qt::Vertical);

  status1_ = new QLabel(QStringLiteral("VOSKET 11.5.0"), this);
  status2_ = new QLabel(this);
  status2_->setMinimumWidth(100);
  statusBar()->addPermanentWidget(status1_, 1);
  statusBar()->addPermanentWidget(status2_);
  statusBar()->showMessage(tr("Ready"));

  createMenus();

  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &CMainFrame::updateCommandUI);
  timer->start(150);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::createMenus() {
  auto* file = menuBar()->addMenu(tr("&File"));
  file->addAction(style()->standardIcon(QStyle::SP_FileIcon), tr("&New Script"), QKeySequence::New,
                  this, [this] { OnFileNewScript(); });
  file->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), tr("&Open..."),
                  QKeySequence::Open, this, &CMainFrame::openFile);
  file->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), tr("&Save"),
                  QKeySequence::Save, this, [this] {
                    if (auto* f = activeScriptFrame()) f->view()->Save();
                  });
  file->addAction(tr("Save &As..."), this, [this] {
    if (auto* f = activeScriptFrame()) f->view()->SaveAs();
  });
  file->addSeparator();
  file->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), tr("&Print..."),
                  QKeySequence::Print, this, [this] {
                    if (auto* f = activeScriptFrame()) {
                      auto* sub = mdi_->activeSubWindow();
                      const QString title =
                          sub && sub->widget() == f ? sub->windowTitle() : QString();
                      PrintScript(f->view(), true, title, f->view()->path());
                    }
                  });
  file->addSeparator();
  file->addAction(tr("&Close"), QKeySequence::Close, this,
                  [this] { mdi_->closeActiveSubWindow(); });
  file->addSeparator();
  auto* recent = file->addMenu(tr("Recent &Files"));
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    recent->clear();
    const QStringList files = RecentFiles(CVOSKETWApp::instance()->profile());
    for (int i = 0; i < files.size(); ++i) {
      const QString path = files[i];
      recent->addAction(QString("&%1 %2").arg(i + 1).arg(path), this, [this, path] {
        if (OpenScript(path))
          AddToRecentFileList(CVOSKETWApp::instance()->profile(), path);
        else
          show_message(this, QMessageBox::Warning, tr("Could not open %1.").arg(path));
      });
    }
    recent->setEnabled(!files.isEmpty());
  });
  file->addSeparator();
  file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

  auto* edit = menuBar()->addMenu(tr("&Edit"));
  auto on_view = [this](auto fn) {
    return [this, fn] {
      if (auto* f = activeScriptFrame()) fn(f->view());
    };
  };
  edit->addAction(tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), this,
                  on_view([](CScintillaView* v) { v->undo(); }));
  edit->addAction(tr("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), this,
                  on_view([](CScintillaView* v) { v->redo(); }));
  edit->addSeparator();
  edit->addAction(tr("Cu&t"), QKeySequence::Cut, this,
                  on_view([](CScintillaView* v) { v->cut(); }));
  edit->addAction(tr("&Copy"), QKeySequence::Copy, this,
                  on_view([](CScintillaView* v) { v->copy(); }));
  edit->addAction(tr("&Paste"), QKeySequence::Paste, this,
                  on_view([](CScintillaView* v) { v->paste(); }));
  edit->addAction(tr("Select &All"), QKeySequence::SelectAll, this,
                  on_view([](CScintillaView* v) { v->selectAll(); }));
  edit->addAction(tr("C&lear All"), this, on_view([](CScintillaView* v) { v->clear(); }));
  edit->addSeparator();
  auto* advanced = edit->addMenu(tr("Ad&vanced"));
  advanced->addAction(tr("Comment &Out"), this,
                      on_view([](CScintillaView* v) { v->CommentOut(); }));
  advanced->addAction(tr("Comment &In"), this, on_view([](CScintillaView* v) { v->CommentIn(); }));
  advanced->addAction(
      tr("Make Selection &Uppercase"), QKeySequence(Qt::CTRL | Qt::Key_U), this,
      on_view([](CScintillaView* v) { v->SendScintilla(QsciScintillaBase::SCI_UPPERCASE); }));
  advanced->addAction(
      tr("Make Selection &Lowercase"), QKeySequence(Qt::CTRL | Qt::Key_L), this,
      on_view([](CScintillaView* v) { v->SendScintilla(QsciScintillaBase::SCI_LOWERCASE); }));
  auto* editor_view = edit->addMenu(tr("&View"));
  struct MarginItem {
    const char* text;
    int margin, width;
  };
  for (const MarginItem& m :
       {MarginItem{"Line Numbers", 0, 36}, MarginItem{"Folding Margin", 2, 14},
        MarginItem{"Breakpoint Margin", 1, 18}}) {
    auto* a = editor_view->addAction(
        tr(m.text), this, on_view([m](CScintillaView* v) { v->toggleMargin(m.margin, m.width); }));
    a->setCheckable(true);
    connect(editor_view, &QMenu::aboutToShow, a, [this, a, m] {
      auto* f = activeScriptFrame();
      a->setChecked(f && f->view()->marginShown(m.margin));
    });
  }
  auto* ws = editor_view->addAction(
      tr("Whitespace"), this, on_view([](CScintillaView* v) {
        v->setWhitespaceVisibility(v->whitespaceVisibility() == QsciScintilla::WsInvisible
                                       ? QsciScintilla::WsVisible
                                       : QsciScintilla::WsInvisible);
      }));
  ws->setCheckable(true);
  connect(editor_view, &QMenu::aboutToShow, ws, [this, ws] {
    auto* f = activeScriptFrame();
    ws->setChecked(f && f->view()->whitespaceVisibility() != QsciScintilla::WsInvisible);
  });

  auto* run = menuBar()->addMenu(tr("&Run"));
  run_action_ =
      run->addAction(style()->standardIcon(QStyle::SP_MediaPlay), tr("&Run"), this, [this] {
        if (auto* f = activeScriptFrame()) f->OnRun();
      });
  stop_action_ =
      run->addAction(style()->standardIcon(QStyle::SP_MediaStop), tr("&Stop"), this, [this] {
        if (auto* f = activeScriptFrame()) f->OnStop();
      });
  run->addAction(tr("Step &Into"), this, [this] {
    if (auto* f = activeScriptFrame()) f->OnStepInto();
  });

  auto* view = menuBar()->addMenu(tr("&View"));
  view->addAction(messages_dock_->toggleViewAction());

  auto* window = menuBar()->addMenu(tr("&Window"));
  window->addAction(tr("&Cascade"), mdi_, &QMdiArea::cascadeSubWindows);
  window->addAction(tr("&Tile"), mdi_, &QMdiArea::tileSubWindows);
  window->addAction(tr("&Next"), QKeySequence::NextChild, mdi_, &QMdiArea::activateNextSubWindow);

  auto* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(tr("&About VOSKET"), this, [this] {
    show_message(this, QMessageBox::Information,
                 tr("VOSKET 11.5.0\nStatistics and econometrics.\n\nEngine: %1")
                     .arg(CVOSKETWApp::instance()->EngineType == 5 ? "binary128" : "binary64"));
  });
}

void CMainFrame::updateCommandUI() {
  auto* app = CVOSKETWApp::instance();
  if (!app) return;
  const auto& st = app->state();
  auto* frame = activeScriptFrame();
  run_action_->setEnabled(frame && (st.EngineState == 1 || st.PendingAction == 2));
  stop_action_->setEnabled(frame &&
                           (st.EngineState == 2 || st.PendingAction == 2 || st.RunMode == 3));
  for (auto* sub : mdi_->subWindowList())
    if (auto* c = qobject_cast<CChildFrame*>(sub->widget())) c->updateCommands();
  if (st.EngineState == 2 && status2_->text().isEmpty()) status2_->setText("Running...");
}

QMdiSubWindow* CMainFrame::addDocument(QWidget* widget, const QString& title) {
  auto* sub = mdi_->addSubWindow(widget);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(title);
  sub->installEventFilter(new CloseGuard(this, &closing_));
  sub->show();
  return sub;
}

CChildFrame* CMainFrame::OnFileNewScript() {
  auto* child = new CChildFrame;
  child->view()->setTitle(QString("Script%1").arg(++new_script_count_));
  addDocument(child, child->view()->windowTitle());
  child->view()->setFocus();
  return child;
}

CChildFrame* CMainFrame::OpenScript(const QString& path) {
  auto* child = new CChildFrame;
  if (!child->view()->OnOpenDocument(path)) {
    delete child;
    return nullptr;
  }
  addDocument(child, child->view()->windowTitle());
  child->view()->setFocus();
  return child;
}

void CMainFrame::openFile() {
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Open"), QString(),
      tr("VOSKET Script (*.vka *.vkz *.prc *.proc *.pro);;All files (*)"));
  if (path.isEmpty()) return;
  if (!OpenScript(path))
    show_message(this, QMessageBox::Warning, tr("Could not open %1.").arg(path));
  else
    AddToRecentFileList(CVOSKETWApp::instance()->profile(), path);
}

CVOSKETWOutView* CMainFrame::NewTextOutputWindow() {
  auto* out = new CVOSKETWOutView;
  auto* current = mdi_->activeSubWindow();
  addDocument(out, "Output:  ");
  // Output appears beside the script: keep the script in front in tabbed mode.
  if (current) mdi_->setActiveSubWindow(current);
  return out;
}

CChildFrame* CMainFrame::activeScriptFrame() const {
  auto* sub = mdi_->activeSubWindow();
  if (sub)
    if (auto* c = qobject_cast<CChildFrame*>(sub->widget())) return c;
  auto* app = CVOSKETWApp::instance();
  if (app && app->RunningView) return qobject_cast<CChildFrame*>(app->RunningView->parentWidget());
  return nullptr;
}

void CMainFrame::outputViewDestroyed(CVOSKETWOutView* view) {
  auto* app = CVOSKETWApp::instance();
  if (closing_ || !app) return;
  for (auto* sub : mdi_->subWindowList()) {
    auto* c = qobject_cast<CChildFrame*>(sub->widget());
    if (!c || c->view()->TextOutputView != view) continue;
    c->view()->TextOutputView = nullptr;
    if (app->state().PendingAction == 0 && app->RunningView == c->view() &&
        app->state().EngineState == 2)
      c->OnStop();
  }
  if (app->state().EngineState == 2) app->RequestStop();
}

void CMainFrame::clearMessages() { messages_->clear(); }

void CMainFrame::setLatestVersion(int major, int minor, int sub_minor) {
  const bool newer = std::make_tuple(major, minor, sub_minor) > std::make_tuple(11, 5, 0);
  status1_->setText(newer ? QString("VOSKET 11.5.0 - version %1.%2.%3 is available")
                                .arg(major)
                                .arg(minor)
                                .arg(sub_minor)
                          : QString("VOSKET 11.5.0 - up to date"));
  update();
}

bool CMainFrame::SaveAllModified() {
  for (auto* sub : mdi_->subWindowList())
    if (auto* c = qobject_cast<CChildFrame*>(sub->widget()))
      if (!c->view()->SaveModified()) return false;
  return true;
}

void CMainFrame::OnEngineLoadFailed() {
  show_message(this, QMessageBox::Critical,
               "Unable to load dynamic library.  Please reinstall VOSKET to correct this problem.");
  status2_->setText(tr("No engine"));
}

void CMainFrame::OnEngineEntryMissing() {
  show_message(this, QMessageBox::Critical,
               "Entry point not found.  Please reinstall VOSKET to correct this problem.");
  status2_->setText(tr("No engine"));
}

void CMainFrame::OnEngineException() {
  show_message(this, QMessageBox::Critical,
               "A serious error has occurred.  You will now be prompted to save any unsaved open "
               "documents and then VOSKET will restart.");
  SaveAllModified();
  CVOSKETWApp::instance()->RestartEngine();
}

bool CMainFrame::appendOutput(int pending_action, int, const std::string& text, int, bool) {
  auto* app = CVOSKETWApp::instance();
  if (pending_action != 0 && pending_action != 2) return false;
  if (!app->RunningView || !app->RunningView->TextOutputView) return false;
  app->RunningView->TextOutputView->appendText(
      QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())));
  return true;
}

void CMainFrame::addMessageRow(int cls, const std::string& number, const std::string& message) {
  auto* item = new QTreeWidgetItem(
      messages_, {" ", QString::fromStdString(number), QString::fromLocal8Bit(message.c_str())});
  if (cls > 0) item->setIcon(0, icon_for(cls));
  if (cls == 2) item->setForeground(2, QColor(170, 0, 0));
  messages_->scrollToItem(item);
}

bool CMainFrame::messagesContain(const std::string& text) const {
  const QString t = QString::fromStdString(text);
  for (int i = 0; i < messages_->topLevelItemCount(); ++i)
    if (messages_->topLevelItem(i)->text(2).contains(t)) return true;
  return false;
}

void CMainFrame::showMessagesPane() { messages_dock_->show(); }
void CMainFrame::showDebugPanes() { messages_dock_->show(); }

void CMainFrame::setEngineStatus(const std::string& text) {
  status2_->setText(QString::fromStdString(text));
}

void CMainFrame::restartEngine() { CVOSKETWApp::instance()->RestartEngine(); }

void CMainFrame::messageBox(int icon, const std::string& text) {
  const auto i = icon == kIconStop          ? QMessageBox::Critical
                 : icon == kIconExclamation ? QMessageBox::Warning
                                            : QMessageBox::Information;
  show_message(this, i, QString::fromLocal8Bit(text.c_str()));
}

void CMainFrame::endApplication() { QTimer::singleShot(0, this, &QWidget::close); }

void CMainFrame::openExternal(const std::string& target) {
  QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
}

bool CMainFrame::hasRunningView() const { return CVOSKETWApp::instance()->RunningView != nullptr; }

std::string CMainFrame::breakpointTags() const {
  auto* v = CVOSKETWApp::instance()->RunningView.data();
  return v ? v->BreakpointTags : std::string();
}

bool CMainFrame::stepReachedEnd() const {
  auto* v = CVOSKETWApp::instance()->RunningView.data();
  auto* frame = v ? qobject_cast<CChildFrame*>(v->parentWidget()) : nullptr;
  return frame && frame->StepLine + 1 >= static_cast<int>(v->scriptLines().size());
}

void CMainFrame::beep() { QApplication::beep(); }

void CMainFrame::trace(const std::string& line) { TraceLog(40, line); }

void CMainFrame::closeEvent(QCloseEvent* event) {
  auto* app = CVOSKETWApp::instance();
  // Unsaved scripts: Cancel keeps the program open.
  if (!SaveAllModified()) {
    event->ignore();
    return;
  }
  closing_ = true;
  app->profile().setString("Settings", "WindowGeometry",
                           QString::fromLatin1(saveGeometry().toBase64()));
  app->state().setEngineState(3);
  app->StopEngine();
  event->accept();
}

}  // namespace vk::fe
