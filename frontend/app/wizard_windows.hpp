// How the main frame wires the analysis wizards (wizard_windows.cpp): the
// launcher that runs a procedure's wizard and hands its text to the frame.
#pragma once

namespace vk::fe {

class CMainFrame;
class CVOSKETWApp;
class CScintillaView;

void SetUpWizardWindows(CMainFrame& frame, CVOSKETWApp& app);

// Edit Command: whether the command at the script's caret is one an analysis
// wizard edits, and opening that wizard on it (the command is selected).
bool EditCommandOffered(const CScintillaView* v);
void EditCommandAtCaret(CMainFrame& frame, CVOSKETWApp& app, CScintillaView* v);

}  // namespace vk::fe
