// The script window: a toolbar with the run commands above the script view.
// The run logic is the run controller's; this window turns the script's lines
// into engine input and shows where the run stands.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

class QToolBar;

namespace vk::fe {

class CScintillaView;
class CVOSKETWOutView;
class CXMLStreamView;
struct PreparedScript;
struct WindowContext;

class CChildFrame : public QWidget {
  Q_OBJECT
 public:
  explicit CChildFrame(WindowContext& context, QWidget* parent = nullptr);
  CScintillaView* view() const { return view_; }

  void OnRun();
  void OnStop();
  void OnStepInto();
  void OnRunToCursor();
  void OnStepOverToCursor();
  // Talk mode: each Enter sends the line just finished to the engine.
  void ToggleTalkMode();
  void OnCharAdded(int ch);
  // Asks before the window closes (a running script, unsaved changes); false: keep it.
  bool queryClose();
  // The run is held at a breakpoint (the engine reported the line tag): shows
  // the line and asks for the variable values.
  void RequestVariableValues(const std::string& tag);

  int StepLine = -1;

  // Makes sure the script has an output window; returns it.
  CVOSKETWOutView* OpenOutputWindow();
  // The formatted output window of this script (opened on its first formatted run).
  CXMLStreamView* OpenFormattedOutputWindow();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  PreparedScript prepare(int first, int end, bool startup);
  // Sends the caret's command, from the line after the last step when
  // from_last_step (Run to Cursor), else only that command (Step Over to Cursor).
  void stepToCursor(bool from_last_step);
  bool saveOnRun();
  void showCurrentLine(int line);
  void startMessages();
  QString shortTitle() const;

  WindowContext& ctx_;
  CScintillaView* view_ = nullptr;
  QToolBar* toolbar_ = nullptr;
};

}  // namespace vk::fe
