// The View menu's look commands: the theme choice and full screen, with the
// one-button toolbar that full screen leaves on the screen.
#pragma once

class QMenu;

namespace vk::fe {

class CMainFrame;
class CVOSKETWOutView;

inline constexpr int kFullScreenCommand = 55294;
inline constexpr int kCloseFullScreenCommand = 55297;

void AddViewLookCommands(CMainFrame& frame, QMenu* view);
// The frame closes: full screen is left first, so the placement it keeps is the normal one.
void LeaveFullScreen(CMainFrame& frame);
// The theme command in force (a theme command id).
int CurrentTheme(const CMainFrame& frame);

// File > Print Preview, for the active output window.
void AddPrintPreviewCommand(CMainFrame& frame, QMenu* file);
// The print preview of an output window's text (half-inch margins, as it
// prints); when it closes the debug and viewer panes show again.
void OutputPrintPreview(CMainFrame& frame, CVOSKETWOutView& view);

}  // namespace vk::fe
