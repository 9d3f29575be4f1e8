// The script window: a toolbar with the run commands above the script view.
#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QToolBar;

namespace vk::fe {

class CScintillaView;
class CVOSKETWOutView;

class CChildFrame : public QWidget {
  Q_OBJECT
 public:
  explicit CChildFrame(QWidget* parent = nullptr);
  CScintillaView* view() const { return view_; }

  void OnRun();
  void OnStop();
  void OnStepInto();
  void OnRunToCursor();
  void OnStepOverToCursor();
  // Talk mode: each Enter sends the line just finished to the engine.
  void ToggleTalkMode();
  void OnCharAdded(int ch);
  void updateCommands();  // enables the commands by the run state
  // Asks before the window closes (a running script, unsaved changes); false: keep it.
  bool queryClose();

  int StepLine = -1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Makes sure the script has an output window; returns it.
  CVOSKETWOutView* OpenOutputWindow();
  bool prepareRun();
  void startRunState(int run_mode);
  QString shortTitle() const;

  CScintillaView* view_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QAction* run_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* step_ = nullptr;
  QAction* run_to_cursor_ = nullptr;
  QAction* step_over_ = nullptr;
  QAction* talk_ = nullptr;
  // Shared by Run to Cursor and Step Over to Cursor: sends the caret's command,
  // from `range_start` when the sequence goes on.
  void stepToCursor(bool from_last_step);
};

}  // namespace vk::fe
