// The options page of "Descriptive Statistics": its check boxes, the weight
// variable and the names under which the statistics are stored. No widgets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

struct StatPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::map<std::string, bool> checks;        // by option word ("all", "pcor" ...)
  std::map<std::string, std::string> names;  // stored results by word ("cor", "mean" ...)
  std::vector<std::string> weight_list;      // the data files' variables
  std::string weight;                        // the selected entry; empty: none

  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
};

Check finish_stat(const StatPage& pg, CommandParts& p);

}  // namespace vk::fe::wiz
