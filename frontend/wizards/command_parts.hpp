// The pieces of command text that one wizard run collects, page by page, and
// the facts of the analysis the containers are given. The step-by-step wizard
// and the analytics sheet hold one record each; the same page sections fill
// both and the two assemblers join them. No widgets.
#pragma once

#include <string>

namespace vk::fe::wiz {

// What the launcher copies into a container before it runs.
struct Analysis {
  std::string m_Title;         // procedure title, "Ordinary Least Squares" ...
  std::string m_Subtitle;      // the analysis' own name (sheet output title)
  std::string m_SheetTitle;    // caption of a workspace item; may be empty
  std::string m_ProcedureKey;  // "OLS", "GLS" ... (wizard output title)
  int m_TaskProcedure = 0;
  int m_TaskRestrictions = 0;
  int m_TaskDiagnostics = 0;
  int m_TaskConfidence = 0;
  int m_TaskTests = 0;
  int m_TaskForecast = 0;
  int m_EditMode = 0;
  bool m_StepWizard = true;  // false: the analytics sheet
  int m_OptionPage = 0;      // dialog id of the procedure's option page (0: none)
  int m_ProbitModel = 0;     // 1 logit, 2 probit, 3 tobit
};

// The record of collected choices. Texts of command words hold each word (or
// word, "=" and value) followed by one blank; line texts end every line with
// CR LF.
struct CommandParts {
  std::string m_OptionsText;  // option words of the procedure command
  std::string m_DependentText;
  std::string m_IndependentText;
  std::string m_VariableText;  // plain list, or the bracketed list of HET/2SLS
  std::string m_SampleText;    // "sample b e" or empty
  int m_Stepwise = 0;
  std::string m_StepAlwaysIn;
  std::string m_StepSteppedIn;
  std::string m_CoefName;
  std::string m_NlEquations;
  std::string m_NlEquationCount;
  std::string m_NlCoefficients;
  int m_UsePreviousVariance = 0;
  std::string m_SysEquationCount;
  std::string m_SysEquations;
  int m_WriteMode = 0;  // 1 write, 2 print
  std::string m_DiagText;
  std::string m_DiagFileLines;
  std::string m_RestrictText;
  int m_RestrictCount = 0;
  std::string m_TestText;
  std::string m_ConfidText;
  std::string m_ForecastText;

  // Delivery: the wizard's final page, or the sheet's buttons.
  int m_InsertCommands = 0;
  int m_ExecuteCommands = 0;
  int m_NewEditor = 0;
  std::string m_CommentLine;
  int m_SaveDefaults = 0;
  int m_Save = 0;  // sheet: add the analysis to the workspace
  int m_Run = 0;   // sheet: run it as well

  // Items of the pages' option texts that no control took (bar form); used
  // only when an existing command is edited.
  std::string m_OlsOther, m_GlsOther, m_DiagOther, m_ForecastOther, m_ConfidOther, m_StatOther,
      m_ProbitOther, m_AutoOther, m_CointOther, m_HetOther, m_ArimaOther, m_BayesOther, m_NlOther,
      m_DistribOther, m_TwoSlsOther, m_SystemOther;
};

}  // namespace vk::fe::wiz
