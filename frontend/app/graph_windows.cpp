// The graph windows' wiring into the program: each graph window renders
// through the application (which asks before running a script from outside
// that reaches beyond gnuplot) and opens its data in data windows.
#include <QDir>
#include <QFileInfo>

#include "frontend/app/area_windows.hpp"
#include "frontend/app/document_kinds.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/workspace_items.hpp"
#include "frontend/graphs/graph_window.hpp"
#include "frontend/workspace/files_pane.hpp"

namespace vk::fe {

namespace {
// The workspace takes its paths and titles as 8-bit strings in the local encoding.
std::string local(const QString& q) { return q.toLocal8Bit().toStdString(); }
}  // namespace

// Bundles the workspace's operations as functions for windows that do not know the application.
// While there are no workspace windows the questions answer false, the additions do nothing and
// the location is empty. The functions hold the application by reference, so it must outlive them.
WorkspaceItems WorkspaceItemsOf(CVOSKETWApp& app) {
  WorkspaceItems w;
  // The workspace windows exist for as long as the frame; each call looks
  // them up again.
  auto ws = [&app]() { return app.workspaceWindows(); };
  w.has_file = [ws] { return ws() && !ws()->workspace().WorkspacePath.empty(); };
  w.save_workspace = [ws] { return ws() && ws()->pane() && ws()->pane()->SaveWorkspace(); };
  w.contains_location = [ws](const QString& path) {
    return ws() && ws()->workspace().ContainsLocation(local(path)) == 1;
  };
  w.contains_title = [ws](const QString& title) {
    return ws() && ws()->workspace().ContainsTitle(local(title)) == 1;
  };
  w.add_item = [ws](const QString& location, const QString& title, const QString& type,
                    int auto_read) {
    if (ws()) ws()->workspace().AddItem(local(location), local(title), local(type), 0, auto_read);
  };
  // Takes items of type Data only; another type adds nothing.
  w.add_item_unasked = [ws](const QString& location, const QString& title, const QString& type,
                            int auto_read) {
    if (ws() && type == "Data")
      ws()->workspace().AddWrittenFile(local(location), local(title), auto_read);
  };
  w.add_connection = [ws](const QString& location, const QString& title, const QString& connection,
                          const QString& display_name, const QString& sql) {
    if (ws())
      ws()->workspace().AddItem(local(location), local(title), "Connection", 1, 0,
                                local(connection), local(display_name), local(sql));
  };
  // Proposes a .vkd path in the workspace folder, or in the current directory when the workspace
  // has no folder. The name must be free twice over: as a title in the workspace and as a file on
  // disk.
  w.item_location = [ws](const QString& name) {
    if (!ws()) return QString();
    const ws::Workspace& d = ws()->workspace();
    const QString folder = QString::fromLocal8Bit(d.GetWorkspaceFolder().c_str());
    QString path = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(name + ".vkd");
    // A title or a file already taken gets a number before the extension.
    QStringList used;
    // Each rejected name joins the list handed to MakeUniqueFileName. The loop also ends on an
    // empty path, which the caller then gets as the answer.
    while (!path.isEmpty() &&
           (d.ContainsTitle(local(QFileInfo(path).fileName())) || QFileInfo::exists(path))) {
      used << QFileInfo(path).fileName();
      path = MakeUniqueFileName(path, true, used);
    }
    return path;
  };
  return w;
}

// Gives a graph window what it needs from the program. The callbacks keep a reference to the
// application, so the window must not use them after the application is gone.
void SetUpGraphWindow(CVOSKETWApp& app, CGraphView& view) {
  GraphWindowServices s;
  // Success is read from GraphRenderFailed right after the call; what RenderGraph returns is not
  // used here.
  s.render = [&app](const QString& script, const GraphRenderArgs& args) {
    app.RenderGraph(script, args.font_size, args.size, args.line_width);
    return !app.GraphRenderFailed;
  };
  const OptionValues& o = app.options();
  s.current_size = o.CurrentGraphSize;
  s.current_font_size = o.CurrentGraphFontSize;
  s.line_thickness = o.DefaultLineThickness;
  s.background = o.GraphBackgroundColour;
  s.area = o.GraphAreaColour;
  s.program_folder = app.folders().ProgramFolder;
  // Both fields are set before the window is asked for, since they describe the data window about
  // to open: its file, and that it is no matrix.
  s.open_data = [&app](const QString& path, const QString& title) {
    app.PendingDataFile = path;
    app.NewGridIsMatrix = false;
    app.OpenDocumentByKind(title, kKindData, path);
  };
  s.workspace = WorkspaceItemsOf(app);
  s.add_recent = [&app](const QString& path) { AddToRecentFileList(app.profile(), path); };
  // Busy here means an open console session; the engine's own busy state is not asked.
  s.busy = [&app] { return app.state().PendingAction == PendingAction::ConsoleOpen; };
  view.setServices(std::move(s));
}

}  // namespace vk::fe
