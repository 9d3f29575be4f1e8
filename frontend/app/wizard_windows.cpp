#include "frontend/app/wizard_windows.hpp"

#include <QMessageBox>

#include "frontend/app/analytics.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/message_box.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/editor/command_text.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/wizards/page_widgets.hpp"
#include "frontend/wizards/profile_store.hpp"

namespace vk::fe {

namespace {

std::string bar_list(const std::vector<std::string>& names) {
  std::string s = "|";
  for (const auto& n : names) s += n + "|";
  return s;
}

std::vector<std::string> script_lines(const CScintillaView& v) {
  std::vector<std::string> lines;
  for (const QString& l : v.text().split('\n')) {
    QString t = l;
    if (t.endsWith('\r')) t.chop(1);
    lines.push_back(t.toStdString());
  }
  return lines;
}

}  // namespace

bool EditCommandOffered(const CScintillaView* v) {
  if (!v) return false;
  int line = 0, index = 0;
  v->getCursorPosition(&line, &index);
  const auto lines = script_lines(*v);
  const CommandRange r = CommandAt(lines, line);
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
  v->setSelection(r.first_line, 0, last, static_cast<int>(lines[last].size()));
  const std::string templ = EditCommandTemplate(CommandText(lines, {r.first_line, last}));
  const std::string title = EditCommandTitle(FirstWord(templ));
  if (title.empty()) return;
  LaunchAnalysisForEdit(frame.pendingAnalysis(), app.state(),
                        app.folders().TempFolder.toStdString(), title, title, "", templ, 1);
}

void SetUpWizardWindows(CMainFrame& frame, CVOSKETWApp& app) {
  frame.setWizardLauncher([&frame, &app](const PendingAnalysis& a,
                                         const std::vector<std::string>& variables, bool step) {
    wiz::LaunchRequest r;
    r.title = a.Group;
    r.subtitle = a.Title.empty() ? a.Group : a.Title;
    r.sheet_title = r.subtitle;
    // A menu launch offers the task tabs of the analytics sheet; until that
    // sheet has its widgets, the step-by-step wizard performs the procedure.
    const int tasks[6] = {
        step ? a.PerformProcedure : 1,       step ? a.SpecifyRestrictions : 0,
        step ? a.RunDiagnostics : 0,         step ? a.ConstructConfidenceIntervals : 0,
        step ? a.PerformHypothesisTests : 0, step ? a.Forecast : 0};
    std::copy(std::begin(tasks), std::end(tasks), r.tasks);
    if (a.HasTemplate) {
      r.edit_mode = 1;
      r.command_text = a.Template;
    }
    r.step_wizard = true;
    r.active_variables = bar_list(variables);
    r.hide_intro = app.profile().getInt("Wizard\\Config", "HidePWPage1", 0);
    if (r.title == "ARIMA Modelling") {
      // A menu item names its stage; otherwise the user picks it first.
      r.arima_stage = r.subtitle == "ARIMA Identification" ? 0
                      : r.subtitle == "ARIMA Estimation"   ? 1
                      : r.subtitle == "ARIMA Forecasting"  ? 2
                                                           : wiz::ask_arima_stage(&frame);
    }
    wiz::Pages pages;
    const wiz::LaunchPlan plan = wiz::PlanLaunch(r, pages);
    if (plan.result == 1) {
      show_message(&frame, QMessageBox::Warning, QString::fromStdString(plan.message.text));
      return 1;
    }
    if (plan.result != 0 || !wiz::wizard_has_widgets(plan)) return 1;
    wiz::ProfileOptionStore store(app.profile());
    const wiz::Check notice = wiz::StartPages(plan, pages, &store, r.active_variables);
    if (notice && !notice->text.empty())
      show_message(&frame, QMessageBox::Information, QString::fromStdString(notice->text));
    wiz::ProcedureWizard wizard(plan, pages, variables, &frame);
    if (run_modal_dialog(wizard.frame()) != QDialog::Accepted) return 1;
    if (pages.intro.m_HideIntro == 1 || r.hide_intro == 1)
      app.profile().setInt("Wizard\\Config", "HidePWPage1", pages.intro.m_HideIntro);
    const wiz::Delivery d = wiz::BuildWizardCommands(plan.analysis, wizard.parts(), &store);
    const QString text = QString::fromStdString(d.text);
    if (d.insert) frame.OnInsertWizardScript(text, d.new_editor);
    if (d.add_item && app.workspaceWindows())
      app.workspaceWindows()->workspace().AddWizardItem(d.text, d.item_title);
    if (!d.execute) return d.insert || d.add_item ? 0 : 1;
    // The run's output goes to the wizard's own output window.
    auto& st = app.state();
    if (d.pending_action == 4 && st.PendingAction != PendingAction::ConsoleOpen)
      st.setPendingAction(PendingAction::Wizard);
    frame.OnRunWizardScript(text, QString::fromStdString(d.output_title));
    return 0;
  });
}

}  // namespace vk::fe
