/*
 * Builds the theme and full-screen commands of the View menu and the print preview command. One
 * FrameLook, made with the View commands and owned by the frame, holds the theme in force and
 * carries out the steps that the full-screen switch asks for. Later calls find it again by its
 * object name, so they work only after the commands were added, and before that they do nothing or
 * answer with the standard theme.
 */
#include "frontend/app/view_windows.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPalette>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QTreeView>

#include "frontend/app/frame_look.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/editor/output_view.hpp"

namespace vk::fe {

namespace {

// Setting a role without a group sets it for the active, inactive and disabled states alike, so
// the grey disabled text has to come last.
QPalette dark_palette() {
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), text(225, 225, 225);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(90, 160, 230));
  p.setColor(QPalette::Highlight, QColor(45, 110, 180));
  p.setColor(QPalette::HighlightedText, Qt::white);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
  return p;
}

// The frame's look: the theme in force and the full-screen switch, kept as a
// child of the frame.
class FrameLook : public QObject, public FullScreenHost {
 public:
  // The style and palette are taken here, before a theme changes them, because the standard theme
  // goes back to them.
  explicit FrameLook(CMainFrame& frame)
      : QObject(&frame),
        frame_(frame),
        start_style_(QApplication::style()->name()),
        start_palette_(QApplication::palette()) {
    setObjectName("FrameLook");
  }

  int theme = kThemeStandard;
  FullScreenSwitch full_screen;
  // The one toolbar that stays visible in full screen; it is set once the toolbar has been made.
  QToolBar* bar = nullptr;

  // The standard theme is the style and palette the program started with.
  void applyTheme(int id) {
    // Style and palette are set only on a real change. The first call, with the standard theme,
    // therefore leaves them alone and applies just the margin and the tree setting below.
    const bool change = id != theme;
    theme = id;
    const ThemeLook& look = LookOfTheme(id);
    if (change) {
      const QString name = *look.style ? QString(look.style) : start_style_;
      // A style name the factory does not know gives null, and the style in force then stays.
      if (QStyle* style = QStyleFactory::create(name)) QApplication::setStyle(style);
      // This must follow the style change, since a theme with a named style and no dark look takes
      // its palette from the style now in force.
      QApplication::setPalette(look.dark     ? dark_palette()
                               : *look.style ? QApplication::style()->standardPalette()
                                             : start_palette_);
    }
    const int m = look.client_margin;
    frame_.documentArea()->setContentsMargins(m, m, m, m);
    // The Workspace and Resources trees.
    for (QDockWidget* pane : {frame_.workspacePane(), frame_.resourcesPane()})
      if (pane)
        for (QTreeView* tree : pane->findChildren<QTreeView*>())
          tree->setAnimated(look.explorer_trees);
  }

  QByteArray saveLayout() const override { return frame_.saveState(); }
  void restoreLayout(const QByteArray& layout) override { frame_.restoreState(layout); }
  void hideBarsAndPanes() override {
    // This also shows the Full Screen toolbar, which is hidden at other times.
    for (QToolBar* t : frame_.findChildren<QToolBar*>()) t->setVisible(t == bar);
    for (QDockWidget* d : frame_.findChildren<QDockWidget*>()) d->hide();
  }
  // Must be called while the frame still has its normal look: it also notes whether the frame was
  // maximized, which showNormalAt needs on the way back.
  QRect frameRect() const override {
    was_maximized_ = frame_.isMaximized();
    return frame_.geometry();
  }
  void showFullScreen() override { frame_.showFullScreen(); }
  // A frame that was maximized returns to that state and the rectangle is ignored; it would only
  // hold the maximized size.
  void showNormalAt(const QRect& rect) override {
    if (was_maximized_) {
      frame_.showMaximized();
      return;
    }
    frame_.showNormal();
    if (rect.isValid()) frame_.setGeometry(rect);
  }

 private:
  CMainFrame& frame_;
  const QString start_style_;
  const QPalette start_palette_;
  mutable bool was_maximized_ = false;
};

FrameLook* look_of(const CMainFrame& frame) {
  return frame.findChild<FrameLook*>("FrameLook", Qt::FindDirectChildrenOnly);
}

}  // namespace

// Call this once for a frame, after its documents area exists, because applying the first theme
// sets margins on it.
void AddViewLookCommands(CMainFrame& frame, QMenu* view) {
  auto* look = new FrameLook(frame);
  ActionRegistry& a = frame.actions();
  view->addSeparator();
  QMenu* themes = view->addMenu(QObject::tr("T&heme"));
  auto* group = new QActionGroup(themes);
  int count = 0;
  const ThemeLook* looks = ThemeLooks(count);
  for (int i = 0; i < count; ++i) {
    // The id is copied so that the lambdas below do not hold the loop counter.
    const int id = looks[i].id;
    QAction* item = a.add(
        id, QObject::tr(looks[i].menu_text), {}, [look, id] { look->applyTheme(id); }, {},
        [look, id] { return look->theme == id; });
    group->addAction(item);
    themes->addAction(item);
  }
  auto toggle = [look] { look->full_screen.toggle(*look); };
  view->addAction(a.add(kFullScreenCommand, QObject::tr("F&ull Screen"), {}, toggle, {},
                        [look] { return look->full_screen.isFullScreen(); }));
  // Full screen keeps one toolbar: its button leaves it.
  look->bar = frame.addToolBar(QObject::tr("Full Screen"));
  // saveState and restoreState recognise a toolbar by its object name.
  look->bar->setObjectName("FullScreenToolBar");
  look->bar->addAction(
      a.add(kCloseFullScreenCommand, QObject::tr("Close Full Screen"), {}, toggle));
  look->bar->hide();
  look->applyTheme(kThemeStandard);
}

void LeaveFullScreen(CMainFrame& frame) {
  if (FrameLook* look = look_of(frame)) look->full_screen.leave(*look);
}

int CurrentTheme(const CMainFrame& frame) {
  const FrameLook* look = look_of(frame);
  return look ? look->theme : kThemeStandard;
}

void AddPrintPreviewCommand(CMainFrame& frame, QMenu* file) {
  // Output windows preview here (the frame's panes come back afterwards);
  // grids and graphs preview themselves.
  auto active_output = [&frame] {
    // A console is an output view too, but it is not previewed here and falls through to the
    // document's own preview test.
    auto* v = dynamic_cast<CVOSKETWOutView*>(frame.activeDocument());
    return v && !v->isConsole() ? v : nullptr;
  };
  file->addAction(frame.actions().add(
      cmd::FilePrintPreview, QObject::tr("Print Pre&view"), {},
      [&frame, active_output] {
        if (CVOSKETWOutView* v = active_output())
          OutputPrintPreview(frame, *v);
        else if (DocumentCommands* d = frame.activeDocument(); d && d->canPrintPreview())
          d->printPreviewCommand();
      },
      [&frame, active_output] {
        // The same order as in the command itself: an output window first, then whatever the
        // active document offers.
        if (active_output()) return true;
        DocumentCommands* d = frame.activeDocument();
        return d && d->canPrintPreview();
      }));
}

// Text still waiting is flushed first so that the preview has it. The printer is declared before
// the dialog that points to it, and so outlives it.
void OutputPrintPreview(CMainFrame& frame, CVOSKETWOutView& view) {
  view.flushPending();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(view.title());
  printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
  QPrintPreviewDialog preview(&printer, &frame);
  preview.setWindowTitle(QObject::tr("Print Preview - %1").arg(view.title()));
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &view,
                   [&view](QPrinter* p) { view.print(p); });
  // Returns when the dialog is closed, so the panes come back only after the preview.
  run_modal_dialog(preview);
  frame.ShowDebugPanes(true);
  frame.ShowViewerPanes(true);
}

}  // namespace vk::fe
