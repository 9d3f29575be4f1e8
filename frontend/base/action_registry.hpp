// The action registry: every menu item and key of the program is one entry,
// found by its command id. Menus, toolbars and keys are built from the
// entries; each entry says when it is enabled and checked, so the menus grey
// items the same way wherever they appear. Windows of any folder register and
// find their commands here and never reach into the main frame.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QWidget;

namespace vk::fe {

// Command ids.
namespace cmd {
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FileSaveAll = 55055;
inline constexpr int FilePrint = 57607;
inline constexpr int FilePrintPreview = 57609;
inline constexpr int AppExit = 57665;
inline constexpr int EditClearAll = 57633;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditFind = 57636;
inline constexpr int EditPaste = 57637;
inline constexpr int EditFindNext = 57640;
inline constexpr int EditReplace = 57641;
inline constexpr int EditSelectAll = 57642;
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57644;
inline constexpr int GoToLine = 55142;
inline constexpr int GoToCharacter = 55143;
inline constexpr int EditCommand = 55126;
inline constexpr int Tabify = 55062;
inline constexpr int Untabify = 55061;
inline constexpr int CommentOut = 55124;
inline constexpr int CommentIn = 55125;
inline constexpr int Uppercase = 55283;
inline constexpr int Lowercase = 55284;
inline constexpr int LineNumbers = 55154;
inline constexpr int FoldingMargin = 55152;
inline constexpr int BreakpointMargin = 55153;
inline constexpr int Whitespace = 55175;
inline constexpr int Run = 55025;
inline constexpr int Stop = 55029;
inline constexpr int StepInto = 55097;
inline constexpr int StepOverToCursor = 55098;
inline constexpr int RunToCursor = 55099;
inline constexpr int TalkMode = 55024;
inline constexpr int ToggleBreakpoint = 55170;
inline constexpr int RemoveAllBreakpoints = 55169;
inline constexpr int NextBreakpoint = 55167;
inline constexpr int PreviousBreakpoint = 55168;
inline constexpr int UseFormattedOutput = 55182;
inline constexpr int CreateSnapshot = 55498;
inline constexpr int ConsoleSession = 55096;
inline constexpr int WriteOrPrintActiveVariables = 55129;
inline constexpr int Wizards = 5075;
inline constexpr int WizardsButton = 5280;
inline constexpr int ShowWelcome = 55301;
inline constexpr int DemoIntroduction = 55103;
inline constexpr int DemoConsole = 55104;
inline constexpr int NewDataset = 55056;
inline constexpr int NewMatrix = 55128;
inline constexpr int HelpReferenceManual = 55315;
inline constexpr int Community = 10088;
inline constexpr int ShowHideAllDebugWindows = 55204;
inline constexpr int ShowHideAllViewers = 55203;
inline constexpr int MessagesWindow = 59516;
inline constexpr int ImmediateWindow = 59521;
inline constexpr int WatchWindow = 59522;
inline constexpr int TemporaryVariablesWindow = 55213;
inline constexpr int WorkspaceViewer = 59517;
inline constexpr int ResourcesViewer = 55184;
inline constexpr int TileHorizontally = 57651;
inline constexpr int TileVertically = 57652;
inline constexpr int EndInput = 5074;
// The workspace and its items.
inline constexpr int NewWorkspace = 55033;
inline constexpr int OpenWorkspace = 55032;
inline constexpr int SaveWorkspace = 55031;
inline constexpr int CloseWorkspace = 55495;
inline constexpr int ExportWorkspace = 55075;
inline constexpr int AddFilesToWorkspace = 55034;
inline constexpr int RenameItem = 32807;
inline constexpr int RemoveItem = 55094;
inline constexpr int ToggleAutoRead = 55093;
inline constexpr int OpenItem = 55289;
inline constexpr int RunItem = 55343;
inline constexpr int CreateScriptFromItem = 55344;
}  // namespace cmd

class ActionRegistry : public QObject {
  Q_OBJECT
 public:
  using Rule = std::function<bool()>;

  // owner: the window whose keys reach the actions (the main window).
  explicit ActionRegistry(QWidget* owner);

  // Registers a command; the same id registered again replaces the handler and rules.
  QAction* add(int id, const QString& text, const QKeySequence& key, std::function<void()> handler,
               Rule enabled = {}, Rule checked = {});
  QAction* action(int id) const;
  bool contains(int id) const { return entries_.count(id) > 0; }
  // Runs a command as the menu would: nothing when it is disabled now.
  bool trigger(int id);
  // Applies the enabled and checked rules to every action.
  void update();
  // Every key of the window with the actions it would reach (the registry's
  // and any other action in the window, such as a document frame's own menu).
  // A key with more than one action is ambiguous and does nothing.
  static std::map<QString, QList<QAction*>> keyOwners(QWidget* window);

 private:
  struct Entry {
    QPointer<QAction> action;
    std::function<void()> handler;
    Rule enabled, checked;
  };
  void apply(Entry& e);

  QWidget* owner_;
  std::map<int, Entry> entries_;
};

}  // namespace vk::fe
