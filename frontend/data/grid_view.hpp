// A data window: one dataset in an editable grid, with its toolbar. It opens
// a data file or a new empty dataset or matrix, saves (also under another
// name), takes snapshots, loads the dataset into the engine and makes a new
// graph from chosen columns. It reaches the program only through the window
// context and the services it is given.
#pragma once

#include <QWidget>
#include <functional>

#include "frontend/base/document_registry.hpp"
#include "frontend/base/workspace_items.hpp"
#include "frontend/data/data_grid.hpp"
#include "frontend/data/data_menu.hpp"
#include "frontend/data/dataset_engine.hpp"

class QPrinter;
class QToolBar;

namespace vk::fe {

struct WindowContext;

struct GridWindowServices {
  // Draws a graph script the program wrote and opens it in a graph window,
  // which adds it to the workspace when asked to.
  std::function<void(const QString& script, bool add_to_workspace)> open_graph;
  // Adds a path to the recent-file list.
  std::function<void(const QString& path)> add_recent;
  // The workspace; while unset a snapshot is only written and Add to
  // Workspace stays disabled.
  WorkspaceItems workspace;
  // Asks for a path to save to (title, filter, start path); a file dialog
  // when unset.
  std::function<QString(const QString& title, const QString& filter, const QString& start)>
      ask_save_path;
  // Chooses the worksheet of a workbook: the index of the sheet (names in
  // the workbook's order) and whether its first row names the columns; false
  // when cancelled. The sheet dialog when unset.
  std::function<bool(const QStringList& sheets, int& sheet, bool& first_row_names)> choose_sheet;
  // Asked before a workbook is read (the import warning): false ends the
  // load. The load goes on when unset.
  std::function<bool()> confirm_import;
  // A message with a "do not show this message again" box whose tick is
  // kept under the profile value section\name. Nothing is shown when unset.
  std::function<void(const QString& section, const QString& name, const QString& text)> show_once;
};

// The sheet dialog of a workbook ("Select Excel Table"): false when cancelled.
bool ChooseWorkbookSheet(QWidget* parent, const QStringList& sheets, int& sheet,
                         bool& first_row_names);

class CGridView : public QWidget, public DocumentCommands {
  Q_OBJECT
 public:
  explicit CGridView(WindowContext* context = nullptr, QWidget* parent = nullptr);
  void setServices(GridWindowServices services) { services_ = std::move(services); }

  // Loads the file; false (with the reason in error()) when it cannot be
  // shown: the opener closes the window (GridLoadFailed).
  bool OnOpenDocument(const QString& path, bool matrix);
  // A new dataset of empty cells: rows by columns (matrix: numbered headings).
  void NewDocument(int rows, int columns, bool matrix);
  QString error() const { return error_; }
  bool GridLoadFailed() const { return load_failed_; }
  QString path() const { return path_; }
  bool isMatrix() const { return grid_->MatrixMode(); }
  int rowCount() const { return grid_->model()->rowCount(); }
  int columnCount() const { return grid_->model()->columnCount(); }
  QString heading(int column) const { return grid_->dataset().name(std::size_t(column)); }
  QString cellText(int row, int column) const {
    return grid_->dataset().text(std::size_t(row), std::size_t(column));
  }
  CGridCtrlSH* grid() const { return grid_; }
  QToolBar* toolbar() const { return toolbar_; }
  void setTitle(const QString& t);

  // Saves to a path (asks for one when empty); keep_name leaves the window's
  // own path and title as they are.
  bool SaveToFile(const QString& path, bool alternative, bool keep_name);
  bool SaveDocument() { return SaveToFile(path_, false, false); }
  bool SaveDocumentAs();
  // Writes a copy beside the dataset's file (or in the working folder) under
  // the next free "_n" name; the path written, empty when none was.
  QString TakeSnapshot();
  // "Load data immediately".
  void LoadIntoEngine();
  bool CanLoadIntoEngine() const;
  // "Generate New Variable...": checks the headings, asks for the name, the
  // equation and the rows, and starts the engine on the generation.
  void GenerateVariable();
  bool CanGenerateVariable() const;
  // The generation ended: the new variable becomes a column right of the
  // focus column.
  void ReadGeneratedVariable();
  // What the generation dialog shows again (one for the whole program).
  static GenerateState& generateState();
  // "Create New Graph...": the selected columns (at least two), X axis
  // first, every row, drawn with lines.
  void OnCreateNewGraph();
  // Asks to save a modified dataset; true (the window closes) in every case.
  bool SaveModified();
  // Add to Workspace: the dataset (written to a data file first when it came
  // from a csv file or a workbook) joins the workspace's Data folder with
  // automatic READ on.
  bool OnAddToWorkspace();
  // A data file to write a dataset read from another format to: true at once
  // for a data file, else the name the user gives (false when cancelled).
  bool ImportDataFile(const QString& path);
  // What the Data menu's commands are enabled by.
  DataMenuState menuState() const;
  // Prints the grid: headings and row numbers on every page, the rows in
  // pages down and the columns in bands across; the number of pages.
  int PrintTo(QPrinter& printer);
  void PrintPreview();

  DocumentKind documentKind() const override { return DocumentKind::Grid; }
  bool canCopy() const override;
  void copyCommand() override { grid_->OnEditCopy(); }
  bool canCut() const override { return canCopy(); }
  void cutCommand() override { grid_->OnEditCut(); }
  bool canPaste() const override { return grid_->HasCurrentCell(); }
  void pasteCommand() override { grid_->OnEditPaste(); }
  bool canSelectAll() const override { return rowCount() > 0; }
  void selectAllCommand() override { grid_->selectAll(); }
  bool canSave() const override { return grid_->model()->isModified(); }
  bool saveCommand() override { return SaveDocument(); }
  bool saveAsCommand() override { return SaveDocumentAs(); }
  bool canPrint() const override { return rowCount() > 0 && columnCount() > 0; }
  bool printCommand(const QString& title) override;
  bool canPrintPreview() const override { return canPrint(); }
  void printPreviewCommand() override { PrintPreview(); }
  bool canAddToWorkspace() const override;
  bool addToWorkspaceCommand() override { return OnAddToWorkspace(); }
  QString documentTitle() const override { return title_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void updateCommands();
  QString askSavePath(bool alternative);
  QString askPath(const QString& title, const QString& filter, const QString& start);

  WindowContext* context_;
  GridWindowServices services_;
  CGridCtrlSH* grid_;
  QToolBar* toolbar_;
  QAction *load_action_, *generate_action_, *graph_action_, *snapshot_action_;
  QString path_, title_, error_;
  bool load_failed_ = false;
};

}  // namespace vk::fe
