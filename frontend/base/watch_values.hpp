// Variable inspection while a run is held at a breakpoint: the requests for
// the temporary (result) variables and the watched names, and the reading of
// the engine's answers. No widgets: the Watch and Temporary Variables panes
// show what these return.
#pragma once

#include <string>
#include <vector>

#include "frontend/base/callback_messages.hpp"

namespace vk::fe {

// Queues the request for "$TEMVAR" and for each watched name (blank names are
// skipped): the names the engine is handed one at a time, and one request
// text per name, which the engine's answers are appended to.
void QueueVariableRequests(RunState& st, const std::vector<std::string>& watched);

struct VariableAnswer {
  std::string name;
  bool answered = false;  // the engine sent at least the length
  bool found = false;     // false: the engine does not know the name ("missing")
  std::string length;
  std::vector<std::string> values;  // the values, in order ("missing" and empty ones dropped
                                    // for multi-valued variables)
  bool single() const { return length == "1"; }
};

// Reads one request text ("<NAME>x</NAME><LENGTH>n</LENGTH><D>v</D>...").
VariableAnswer ReadVariableAnswer(const std::string& request);

// The text shown for a temporary variable's value: "NULL" for the missing-value code.
std::string TempValueText(const std::string& value);

}  // namespace vk::fe
