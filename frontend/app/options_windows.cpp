// The Options command: the sheet of the program's global options.
#include <QMenu>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/xml_stream_view.hpp"
#include "frontend/options/options_sheet.hpp"

namespace vk::fe {

// The action keeps both references, so the frame and the application must outlive it.
void AddOptionsCommand(CMainFrame& frame, CVOSKETWApp& app, QMenu* menu) {
  menu->addSeparator();
  menu->addAction(frame.actions().add(55106, QObject::tr("&Options..."), {}, [&frame, &app] {
    // The run state is read when the command is chosen, so the sheet gets the EnginePar and
    // EngineSize of that moment, not of menu creation.
    const RunState& st = app.windows().run.state();
    ShowOptions(&frame, app.profile(), app.mutableOptions(), &app.windows().run, st.EnginePar,
                st.EngineSize, [&app] { app.RestartEngine(); });
  }));
}

}  // namespace vk::fe
