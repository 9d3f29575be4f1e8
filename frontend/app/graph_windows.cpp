// The graph windows' wiring into the program: each graph window renders
// through the application (which asks before running a script from outside
// that reaches beyond gnuplot) and opens its data in data windows.
#include "frontend/app/area_windows.hpp"
#include "frontend/app/document_kinds.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/graphs/graph_window.hpp"

namespace vk::fe {

void SetUpGraphWindow(CVOSKETWApp& app, CGraphView& view) {
  GraphWindowServices s;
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
  s.open_data = [&app](const QString& path, const QString& title) {
    app.PendingDataFile = path;
    app.NewGridIsMatrix = false;
    app.OpenDocumentByKind(title, kKindData, path);
  };
  view.setServices(std::move(s));
}

}  // namespace vk::fe
