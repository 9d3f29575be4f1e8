// The Analytics menu's commands and the first phase of an analysis: what is
// to be launched is stored in PendingAnalysis and the engine is asked for the
// variables in memory; its answer starts the wizard launcher. No widgets.
#pragma once

#include <string>
#include <vector>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/run_controller.hpp"

namespace vk::fe {

struct PendingAnalysis {
  std::string Group;
  std::string Title;
  int PerformProcedure = 0;
  int SpecifyRestrictions = 0;
  int RunDiagnostics = 0;
  int ConstructConfidenceIntervals = 0;
  int PerformHypothesisTests = 0;
  int Forecast = 0;
  int HasTemplate = 0;
  std::string Template;
  std::string ItemName;
};

// One command of the Analytics menu. path: the menu item under Analytics,
// submenus separated by '>'.
struct AnalyticsCommand {
  int id;
  const char* path;
  const char* group;
  const char* title;
  const char* templ;  // empty: no template
  bool normalised;    // the template goes through NormaliseTemplate
};

// Every analytics command in menu order (the three without a menu entry last,
// with an empty path).
const std::vector<AnalyticsCommand>& analytics_commands();
const AnalyticsCommand* find_analytics_command(int id);

std::string NormaliseTemplate(const std::string& text);
void SetAnalysisFlags(PendingAnalysis& a, const std::string& group);

// The engine's two quiet commands that list the variables in memory.
std::string variable_list_query(const std::string& temp_folder);

// Phase 1 from a menu command: stores the analysis, switches to the analytics
// query and replaces the engine's pending input.
void LaunchAnalysis(PendingAnalysis& a, RunController& run, const std::string& temp_folder,
                    const std::string& group, const std::string& title,
                    const std::string& item_name, const std::string& templ);
// Phase 1 for an existing command: mode 1 the script editor's Edit Command,
// mode 0 an Analytics item of the workspace.
void LaunchAnalysisForEdit(PendingAnalysis& a, RunController& run, const std::string& temp_folder,
                           const std::string& group, const std::string& title,
                           const std::string& item_name, const std::string& templ, int mode);
// A menu command by its id (false for an unknown id).
bool LaunchAnalyticsCommand(int id, PendingAnalysis& a, RunController& run,
                            const std::string& temp_folder);

// Write or Print Active Variables: a menu launch of the write/print analysis,
// whose own run then prints as plain text.
void LaunchWriteOrPrintActiveVariables(PendingAnalysis& a, RunController& run,
                                       const std::string& temp_folder);

// The procedure chooser: its techniques in list order, and which task boxes a
// technique offers (none: it starts from the list without the tasks page).
struct TechniqueTasks {
  bool has_tasks = false;
  bool restrictions = false, diagnostics = false, hypothesis = false, confidence = false,
       forecast = false;
};
const std::vector<std::string>& chooser_techniques();
TechniqueTasks technique_tasks(const std::string& technique);
// Phase 1 after the chooser's Start: the step-by-step wizard follows. flags:
// procedure, restrictions, diagnostics, confidence, hypothesis, forecast.
void LaunchFromChooser(PendingAnalysis& a, RunController& run, const std::string& temp_folder,
                       const std::string& technique, const int (&flags)[6]);

// The engine input of a wizard's command text: the session commands, the
// folders, the workspace's automatic reads and the text itself, ended by the
// completion marker. Every "@@" in the text is removed; a text that held one
// works in the workspace folder, any other in the working and procedure folders.
struct WizardRunFolders {
  std::string workspace, working, procedures, auto_read;
};
std::string wizard_run_input(const std::string& script, const WizardRunFolders& folders);
// The text of a wizard put into a console line: no line ends, no "&".
std::string wizard_console_line(const std::string& script);

// The variable names the engine reported (ActiveVariables "|a|b|" as a list).
std::vector<std::string> active_variable_names(const std::string& active);

}  // namespace vk::fe
