/*
 * Builds the welcome dialog and ties each button to an action of the application, the main frame
 * or the Workspace pane. The workspace and file starts run their command first and go on only if
 * it succeeds; a start that goes on shows the panes, then finishWith stores its result and accepts
 * the dialog. The manual and community buttons leave the dialog open. The frame may be null, so
 * its uses are guarded.
 */
#include "frontend/app/welcome_dialog.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/workspace/files_pane.hpp"

namespace vk::fe {

CWelcome1::CWelcome1(CVOSKETWApp& app, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Welcome to VOSKET");
  setObjectName("CWelcome1");
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("<h2>Welcome to VOSKET</h2>", this);
  layout->addWidget(heading);
  auto* grid = new QGridLayout;
  auto make = [this](const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setMinimumHeight(40);
    // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter stays
    // with Close, the default button.
    b->setAutoDefault(false);
    return b;
  };
  new_ws_ = make(tr("New Workspace"));
  open_ws_ = make(tr("Open Workspace..."));
  open_file_ = make(tr("Open a File..."));
  demo_ = make(tr("Introduction Demonstration"));
  manual_ = make(tr("Reference Manual"));
  community_ = make(tr("Community"));
  grid->addWidget(new_ws_, 0, 0);
  grid->addWidget(open_ws_, 0, 1);
  grid->addWidget(open_file_, 1, 0);
  grid->addWidget(demo_, 1, 1);
  grid->addWidget(manual_, 2, 0);
  grid->addWidget(community_, 2, 1);
  layout->addLayout(grid);
  autoload_ = new QCheckBox(tr("Automatically load last Workspace"), this);
  layout->addWidget(autoload_);
  auto* close = new QPushButton(tr("Close"), this);
  close->setDefault(true);
  layout->addWidget(close, 0, Qt::AlignRight);

  CMainFrame* frame = app.mainFrame();
  // The workspace starts go through the Workspace pane; a cancelled file
  // dialog leaves the welcome dialog open.
  auto start = [this, &app, frame](bool (CFilesPane::*command)(), Result result) {
    // Looked up at each click, not when the dialog is built, because the workspace windows are
    // null until the main windows exist.
    WorkspaceWindows* w = app.workspaceWindows();
    if (!w || !w->pane() || !(w->pane()->*command)()) return;
    if (frame) {
      frame->ShowDebugPanes(true);
      frame->ShowViewerPanes(true);
    }
    finishWith(result);
  };
  connect(new_ws_, &QPushButton::clicked, this,
          [start] { start(&CFilesPane::NewWorkspace, NewWorkspace); });
  connect(open_ws_, &QPushButton::clicked, this,
          [start] { start(&CFilesPane::OpenWorkspace, OpenWorkspace); });
  connect(open_file_, &QPushButton::clicked, this, [this, &app, frame] {
    if (app.BrowseForFile().isEmpty()) return;
    if (frame) {
      frame->ShowDebugPanes(true);
      frame->ShowViewerPanes(true);
    }
    finishWith(OpenFile);
  });
  connect(demo_, &QPushButton::clicked, this, [this, frame] {
    if (frame) {
      frame->ShowDebugPanes(true);
      frame->ShowViewerPanes(true);
    }
    // The result is set and the dialog accepted before the demonstration begins, so it does not
    // start behind an open modal dialog.
    finishWith(Demonstration);
    if (frame) frame->OnDemoIntroduction();
  });
  connect(manual_, &QPushButton::clicked, this, [frame] {
    if (frame) frame->OnHelpReferenceManual();
  });
  community_->setEnabled(frame && !frame->communityAddress().isEmpty());
  connect(community_, &QPushButton::clicked, this, [frame] {
    if (frame) frame->OnCommunity();
  });
  // The box starts cleared and writes its state at every click.
  connect(autoload_, &QCheckBox::clicked, this, [&app](bool on) {
    // Written at once, so the choice stays even when the dialog is then closed without a start.
    app.profile().setInt("Options\\Environment", "Autoload", on ? 1 : 0);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// None has no button and gives nullptr, so a caller must test the pointer.
QPushButton* CWelcome1::button(Result which) const {
  switch (which) {
    case NewWorkspace:
      return new_ws_;
    case OpenWorkspace:
      return open_ws_;
    case OpenFile:
      return open_file_;
    case Demonstration:
      return demo_;
    default:
      return nullptr;
  }
}

void CWelcome1::finishWith(Result r) {
  result_ = r;
  accept();
}

}  // namespace vk::fe
