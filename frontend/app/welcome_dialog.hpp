// The welcome dialog: the ways to begin (open a file, the introduction
// demonstration; workspaces once they exist), the reference manual, the
// community page and the "Automatically load last Workspace" switch.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace vk::fe {

class CVOSKETWApp;

class CWelcome1 : public QDialog {
  Q_OBJECT
 public:
  // The start the user took: 1 new workspace, 2 workspace opened, 3 file
  // opened, 4 demonstration started, -1 none.
  enum Result { None = -1, NewWorkspace = 1, OpenWorkspace = 2, OpenFile = 3, Demonstration = 4 };

  // app: the application whose files, panes and profile the starts use.
  explicit CWelcome1(CVOSKETWApp& app, QWidget* parent = nullptr);
  int result_code() const { return result_; }
  QPushButton* button(Result which) const;
  QPushButton* manualButton() const { return manual_; }
  QPushButton* communityButton() const { return community_; }
  QCheckBox* autoloadBox() const { return autoload_; }

 private:
  void finishWith(Result r);
  int result_ = None;
  QPushButton *new_ws_, *open_ws_, *open_file_, *demo_, *manual_, *community_;
  QCheckBox* autoload_;
};

}  // namespace vk::fe
