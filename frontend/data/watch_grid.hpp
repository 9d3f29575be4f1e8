// The rows of the Watch and Temporary Variables panes without widgets: the
// fixed names of the engine's temporary result variables, and how the
// answers to a breakpoint's variable requests fill both grids.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vk::fe {

// The engine's temporary result variables, in the order of its "$TEMVAR" answer.
inline constexpr std::size_t kTempVariableCount = 80;
extern const std::array<const char*, kTempVariableCount> kTempVariableNames;

// One top-level row of the watch grid: the name typed by the user, the
// length and value the engine reported, and one "[k] value" text per
// element of a variable with more than one value.
struct WatchRow {
  std::string name;
  std::string length;
  std::string value;
  std::vector<std::string> elements;
};

// The values of the temporary grid from the answers of a breakpoint (the
// "$TEMVAR" request comes first): one text per temporary variable, "NULL"
// for the missing-value code; rows without an answer keep their old text.
void FillTempValues(std::vector<std::string>& values, const std::vector<std::string>& requests);

// Fills the watch rows from the answers. Rows whose name was cleared go
// first (the last row, where a new name is typed, stays); then each answer
// fills the last row of its exact name: "Variable not found" for a name the
// engine does not know, the value of a one-value variable, or one element
// row per value.
void FillWatchRows(std::vector<WatchRow>& rows, const std::vector<std::string>& requests);

}  // namespace vk::fe
