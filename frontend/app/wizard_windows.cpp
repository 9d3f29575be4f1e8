/*
 * Connects the editor and the main frame to the analysis wizards. EditCommandAtCaret takes the
 * command under the caret and launches its analysis with that text as template; the launcher set
 * by SetUpWizardWindows turns a pending analysis into a request, plans its pages, runs the step
 * wizard or the analysis sheet, and delivers the commands built. Name lists travel as text with a
 * bar on both sides of each name, which the small helpers build and split.
 */
#include "frontend/app/wizard_windows.hpp"

#include <QMdiArea>
#include <QMessageBox>

#include "frontend/app/analytics.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/sql_windows.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/editor/command_text.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/wizards/page_widgets.hpp"
#include "frontend/wizards/profile_store.hpp"
#include "frontend/workspace/auto_read.hpp"
#include "frontend/workspace/files_pane.hpp"
#include "frontend/workspace/workspace.hpp"

namespace vk::fe {

namespace {

// The names Y and X give "|Y|X|"; no names give "|", not an empty string.
std::string bar_list(const std::vector<std::string>& names) {
  std::string s = "|";
  for (const auto& n : names) s += n + "|";
  return s;
}

// Blank lines are kept, so an index into the result matches the editor's line number; the '\r' of
// a "\r\n" ending is dropped.
std::vector<std::string> script_lines(const CScintillaView& v) {
  std::vector<std::string> lines;
  for (const QString& l : v.text().split('\n')) {
    QString t = l;
    if (t.endsWith('\r')) t.chop(1);
    lines.push_back(t.toStdString());
  }
  return lines;
}

// Undoes bar_list: "|A|B|" gives A and B, and "|" gives nothing because empty pieces are skipped.
std::vector<std::string> bar_pieces(const std::string& list) {
  std::vector<std::string> out;
  for (const QString& p : QString::fromStdString(list).split('|', Qt::SkipEmptyParts))
    out.push_back(p.toStdString());
  return out;
}

// The variable tree's names: the workspace's automatic-READ datasets (read
// quietly) and the variables in memory; "Get Data..." adds files to the
// workspace or opens a data connection.
wiz::VariableSource variable_source(CMainFrame& frame, CVOSKETWApp& app,
                                    const std::string& memory) {
  wiz::VariableSource s;
  s.memory = memory;
  s.read_names = [](const std::string& location) { return ws::ValidateDataFile(location); };
  WorkspaceWindows* w = app.workspaceWindows();
  if (w) s.datasets = w->workspace().GetAutoReadDataList();
  s.add_files = [w]() -> std::string {
    if (!w || !w->pane()) return {};
    w->pane()->AddFiles(1);
    // Returns the whole dataset list as it now stands, not just the files added.
    return w->workspace().GetAutoReadDataList();
  };
  s.connect = [&frame, &app] {
    // Success is judged by the window count: 3 before and 4 after means a connection window
    // opened, while an unchanged count means none did.
    const int before = frame.documentArea()->subWindowList().size();
    app.actions().trigger(cmd::FileNewDataConnection);
    return frame.documentArea()->subWindowList().size() > before;
  };
  return s;
}

}  // namespace

bool EditCommandOffered(const CScintillaView* v) {
  if (!v) return false;
  int line = 0, index = 0;
  v->getCursorPosition(&line, &index);
  const auto lines = script_lines(*v);
  const CommandRange r = CommandAt(lines, line);
  // script_lines removed the line ending, so a "\r" is put back for the test. The bounds check
  // comes first, as the range can start past the last line.
  return r.first_line < static_cast<int>(lines.size()) &&
         EditCommandEnabled(lines[r.first_line] + "\r");
}

void EditCommandAtCaret(CMainFrame& frame, CVOSKETWApp& app, CScintillaView* v) {
  if (!v) return;
  int line = 0, index = 0;
  v->getCursorPosition(&line, &index);
  const auto lines = script_lines(*v);
  const CommandRange r = CommandAt(lines, line);
  if (r.first_line >= static_cast<int>(lines.size())) return;
  // The command is selected, then handed to its analysis wizard.
  const int last = std::min<int>(r.last_line, static_cast<int>(lines.size()) - 1);
  // The end is cut to the last line, so that lines[last] exists: a last_line of 5 in a script of 5
  // lines becomes 4.
  v->setSelection(r.first_line, 0, last, static_cast<int>(lines[last].size()));
  const std::string templ = EditCommandTemplate(CommandText(lines, {r.first_line, last}));
  const std::string title = EditCommandTitle(FirstWord(templ));
  // No title means no wizard for this command; it stays selected and nothing is launched.
  if (title.empty()) return;
  LaunchAnalysisForEdit(frame.pendingAnalysis(), app.run(), app.folders().TempFolder.toStdString(),
                        title, title, "", templ, 1);
}

// The launcher keeps references to frame and app, so both must outlive it. It returns 0 once
// commands are delivered and 1 when the launch ends without any.
void SetUpWizardWindows(CMainFrame& frame, CVOSKETWApp& app) {
  frame.setWizardLauncher([&frame, &app](const PendingAnalysis& a,
                                         const std::vector<std::string>& variables, bool step) {
    wiz::LaunchRequest r;
    r.title = a.Group;
    // The step wizard serves the technique alone: the title a menu launch
    // left behind is not its subtitle.
    r.subtitle = step || a.Title.empty() ? a.Group : a.Title;
    // A saved analysis reopened from the workspace is rewritten in place.
    r.sheet_title = step ? r.subtitle : a.ItemName;
    // The tasks are passed by position, so this order must match the one r.tasks is read in.
    const int tasks[6] = {a.PerformProcedure,       a.SpecifyRestrictions,
                          a.RunDiagnostics,         a.ConstructConfidenceIntervals,
                          a.PerformHypothesisTests, a.Forecast};
    std::copy(std::begin(tasks), std::end(tasks), r.tasks);
    if (a.HasTemplate) {
      r.edit_mode = 1;
      r.command_text = a.Template;
    }
    r.step_wizard = step;
    r.active_variables = bar_list(variables);
    if (WorkspaceWindows* w = app.workspaceWindows()) {
      // The names the automatic-READ datasets hold, for the "no data" checks.
      r.datasets = "|";
      // Each list loses its leading bar before it is joined: "|Y|X|" and then "|Z|" give
      // "|Y|X|Z|".
      for (const std::string& location : bar_pieces(w->workspace().GetAutoReadDataList()))
        if (const std::string names = ws::ValidateDataFile(location); names != "|")
          r.datasets += names.substr(1);
      r.dataset_variables = r.datasets;
      r.matrices = w->workspace().GetAutoReadMatrixList();
    }
    r.hide_intro = app.profile().getInt("Wizard\\Config", "HidePWPage1", 0);
    // In step mode the subtitle is the group title, which matches no stage name, so the user is
    // asked. From a menu, "ARIMA Estimation" gives 1 and an unknown title gives -1.
    if (r.title == "ARIMA Modelling") {
      // A menu item names its stage; otherwise the step wizard asks for it.
      r.arima_stage = r.subtitle == "ARIMA Identification" ? 0
                      : r.subtitle == "ARIMA Estimation"   ? 1
                      : r.subtitle == "ARIMA Forecasting"  ? 2
                      : step                               ? wiz::ask_arima_stage(&frame)
                                                           : -1;
    }
    wiz::Pages pages;
    const wiz::LaunchPlan plan = wiz::PlanLaunch(r, pages);
    // Only result 1 carries a message to show; other non-zero results end the launch silently.
    if (plan.result == 1) {
      show_message(&frame, QMessageBox::Warning, QString::fromStdString(plan.message.text));
      return 1;
    }
    if (plan.result != 0 || !wiz::wizard_has_widgets(plan)) return 1;
    wiz::ProfileOptionStore store(app.profile());
    // A notice only informs the user; the launch goes on after it.
    const wiz::Check notice = wiz::StartPages(plan, pages, &store, r.active_variables);
    if (notice && !notice->text.empty())
      show_message(&frame, QMessageBox::Information, QString::fromStdString(notice->text));
    const wiz::VariableSource source = variable_source(frame, app, r.active_variables);
    wiz::Delivery d;
    if (step) {
      wiz::ProcedureWizard wizard(plan, pages, variables, &frame, source);
      if (run_modal_dialog(wizard.frame()) != QDialog::Accepted) return 1;
      // Also written when the page was hidden before, so that clearing the box stores 0 again. A
      // cancelled wizard has already returned and changes nothing.
      if (pages.intro.m_HideIntro == 1 || r.hide_intro == 1)
        app.profile().setInt("Wizard\\Config", "HidePWPage1", pages.intro.m_HideIntro);
      d = wiz::BuildWizardCommands(plan.analysis, wizard.parts(), &store);
    } else {
      wiz::AnalyticsSheet sheet(plan, pages, variables, &frame, source);
      if (run_modal_dialog(sheet) != QDialog::Accepted) return 1;
      d = wiz::OnBuildSheetCommands(plan.analysis, sheet.parts());
    }
    const QString text = QString::fromStdString(d.text);
    if (d.insert) frame.OnInsertWizardScript(text, d.new_editor);
    if (d.add_item && app.workspaceWindows())
      app.workspaceWindows()->workspace().AddWizardItem(d.text, d.item_title, d.execute);
    // Inserting, adding an item and running are separate choices; without a run, either of the
    // first two still counts as delivered.
    if (!d.execute) return d.insert || d.add_item ? 0 : 1;
    // The run's output goes to the wizard's own output window.
    frame.OnRunWizardScript(step ? text : text + "\r\n", QString::fromStdString(d.output_title),
                            step && d.pending_action == 4);
    return 0;
  });
}

}  // namespace vk::fe
