// How the main frame wires the analysis wizards (wizard_windows.cpp): the
// launcher that runs a procedure's wizard and hands its text to the frame.
#pragma once

namespace vk::fe {

class CMainFrame;
class CVOSKETWApp;

void SetUpWizardWindows(CMainFrame& frame, CVOSKETWApp& app);

}  // namespace vk::fe
