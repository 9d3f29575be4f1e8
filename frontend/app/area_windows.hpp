// How the main frame wires the graph and data windows (graph_windows.cpp,
// data_windows.cpp): their services and their menu commands.
#pragma once

class QMenu;

namespace vk::fe {

class CMainFrame;
class CVOSKETWApp;
class CGraphView;
class CGridView;
struct WorkspaceItems;

void SetUpGraphWindow(CVOSKETWApp& app, CGraphView& view);
void SetUpGridWindow(CVOSKETWApp& app, CGridView& view);
// The workspace as the graph and data windows add to it.
WorkspaceItems WorkspaceItemsOf(CVOSKETWApp& app);
// File > New Dataset... and New Matrix...: the Dimension dialog, then an
// empty data window.
void AddNewDatasetCommands(CMainFrame& frame, CVOSKETWApp& app, QMenu* file);
// The same two commands on the Data menu.
void AddNewDatasetToDataMenu(CMainFrame& frame, QMenu* data);
// The grid commands of the Data menu, acting on the active data window.
void AddGridCommands(CMainFrame& frame, QMenu* data);
// The program ends: each modified dataset asks whether to save (Yes saves,
// No discards); the program ends whatever the answers.
void SaveModifiedGrids(CMainFrame& frame);

}  // namespace vk::fe
