// Opening a wizard on a command that already exists: the normalised text
// ("@@" before each block, "|" between words, "|" after each block) is
// sorted into blocks, and the procedure command's variable part is put back
// onto the variable pages. No widgets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::fe::wiz {

struct CommandBlocks {
  std::string m_strProcedureCommand;
  std::string m_strSampleBlock;
  std::string m_strFileBlocks;      // every block, each followed by "|"
  std::string m_strRestrictBlocks;  // every block, each followed by CR LF
  std::string m_strDiagnosBlock, m_strDiagnosOptions;
  std::string m_strTestBlock;  // the last one, followed by "|"
  std::string m_strEqBlock;
  std::string m_strCoefBlock;
  std::string m_strConfidBlock, m_strConfidOptions;
  std::string m_strForecastOptions;
};

// Sorts a text of several blocks (every "@" separates).
CommandBlocks SplitCommandBlocks(std::string_view text);

// The text before the first "(" or "|" with "=" and "?" removed; empty when
// neither is found after the first character.
std::string GetCommandWord(std::string_view text);

// The option part of a procedure command with a bar added at each end
// ("" when it has no "/"; a systems command without "/" takes the text from
// its first "ols|").
std::string EditOptions(std::string_view command, std::string_view title);

// The variable part: after the first "|" from index 2, up to the first "/".
std::string VariablePart(std::string_view command);

// The variables page's lists. independent holds the names in order.
struct VariablesFromCommand {
  std::string dependent;
  std::vector<std::string> independent;
  std::string parenthesised;  // the names in parentheses, joined by "|"
};
VariablesFromCommand FillVariablesFromCommand(std::string_view title, std::string_view command);

// The names of a plain variable list (selection pages).
std::vector<std::string> FillSelectVariablesFromCommand(std::string_view command);

struct WritePrintFromCommand {
  std::string file_name;
  std::vector<std::string> names;
};
WritePrintFromCommand FillWritePrintVarsFromCommand(std::string_view command);

// The parenthesised list of HET/2SLS/INST ("|(" ... ) or the exogenous part
// of a systems command, with a bar in front; "" when none.
std::string FillSystemFromCommand(std::string_view title, std::string_view command);

// Stepwise OLS: the always-in names between the dependent variable and "(",
// joined by "|" without bars at the ends.
std::string FillOptionsFromCommand(std::string_view command);

// Splits a bar list ("|a|b|") into its non-empty names.
std::vector<std::string> bar_list_names(std::string_view list);

}  // namespace vk::fe::wiz
