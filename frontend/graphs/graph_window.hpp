// A graph window: the picture gnuplot drew from a graph script, with the
// commands that change the graph (size and font presets, the Border, Key and
// Grid switches, the source editor and the properties sheet), save it under
// another name, export it, take a snapshot and open its data. Each change
// edits the script text (GraphViewState), saves it and renders it again
// through the program's renderer; the picture is reloaded when that worked.
#pragma once

#include <QLabel>
#include <QScrollArea>
#include <functional>

#include "frontend/base/document_registry.hpp"
#include "frontend/base/workspace_items.hpp"
#include "frontend/graphs/graph_view_state.hpp"

class QPrinter;
class QToolBar;
class QMenu;
class QAction;

namespace vk::fe {

// Renders a script with the given presets; true when it worked (a failure has
// been shown to the user by the renderer).
using GraphRenderer = std::function<bool(const QString& script, const GraphRenderArgs& args)>;

// What the window needs of the program: its renderer and its settings.
struct GraphWindowServices {
  GraphRenderer render;
  QString current_size = "800,600";  // the last render's pixel text
  QString current_font_size = "small";
  int line_thickness = 2;
  QString background = "e0e6ef", area = "ffffff";  // the colour options
  QString program_folder;                          // where gnuplot's documents are
  // Opens a data file in a data window under a title (Edit Source Data).
  std::function<void(const QString& path, const QString& title)> open_data;
  // The workspace the graph is added to; while unset a snapshot is only
  // written and Add to Workspace stays disabled.
  WorkspaceItems workspace;
  // Adds a path to the recent-file list.
  std::function<void(const QString& path)> add_recent;
  // Asks for a path to save to (title, filter); a file dialog when unset.
  std::function<QString(const QString& title, const QString& filter)> ask_save_path;
  // The program's commands are busy with a console (Add to Workspace waits).
  std::function<bool()> busy;
};

class CGraphView : public QWidget, public DocumentCommands {
  Q_OBJECT
 public:
  explicit CGraphView(QWidget* parent = nullptr);
  void setServices(GraphWindowServices services) { services_ = std::move(services); }

  // Shows the picture of a graph script (the .png beside it) and reads the
  // script's switches; false when there is no picture to show.
  bool OnOpenDocument(const QString& script, bool opened_from_file = false);
  bool Reload();
  QString scriptPath() const { return state_.scriptPath(); }
  QString picturePath() const { return picture_; }
  bool hasPicture() const { return !image_->pixmap().isNull(); }
  QSize pictureSize() const { return image_->pixmap().size(); }
  QImage picture() const { return image_->pixmap().toImage(); }
  void setTitle(const QString& t);
  const GraphViewState& state() const { return state_; }

  // The commands (also for tests and scenarios).
  void OnGrid();
  void OnKey();
  void OnBorder();
  void OnSizePreset(const QString& name);
  void OnFontPreset(const QString& name);
  void OnRefresh();
  void OnEditGraphSource();
  void OnGraphProperties();
  void OnEditSourceData();
  void OnCreateSnapshot();
  // Add to Workspace: the graph's own file, or a copy under a name the user
  // gives, joins the workspace's Graphs folder; once per window.
  bool OnAddToWorkspace();
  // The workspace keeps this graph: it was added to it, or its file is an
  // item there. A run never closes such a window.
  bool keptInWorkspace() const;
  // The file the window stands for (its title's file; the script it renders
  // stays scriptPath()).
  QString documentPath() const { return document_path_; }
  // Save As (make_unique false) and Export (true): asks for the path.
  void OnSaveAs(bool make_unique);
  // Saves to a chosen path: a .png copies the picture, else the script and its data.
  bool SaveTo(const QString& path, bool make_unique);
  // Renders with the arguments and reloads the picture when that worked.
  bool RenderAndReload(const GraphRenderArgs& args);

  DocumentKind documentKind() const override { return DocumentKind::Graph; }
  bool canCopy() const override { return hasPicture(); }
  void copyCommand() override;
  bool canSave() const override { return true; }
  bool saveCommand() override { return true; }
  bool saveAsCommand() override;
  bool canPrint() const override { return hasPicture(); }
  bool printCommand(const QString& title) override;
  bool canPrintPreview() const override { return hasPicture(); }
  void printPreviewCommand() override;
  // Draws the picture on a page, as large as it fits.
  void PrintTo(QPrinter& printer) const;
  bool canAddToWorkspace() const override;
  bool addToWorkspaceCommand() override { return OnAddToWorkspace(); }
  QString documentTitle() const override { return title_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateChecks();
  QMenu* buildContextMenu();

  GraphWindowServices services_;
  GraphViewState state_;
  QToolBar* toolbar_;
  QScrollArea* scroll_;
  QLabel* image_;
  QAction *grid_action_, *key_action_, *border_action_;
  QString picture_, title_, document_path_;
};

}  // namespace vk::fe
