// The three stage pages of the ARIMA procedure (identification, estimation,
// forecasting): one table-driven model, since the stages differ only in
// their words, defaults and order. No widgets.
#pragma once

#include <map>
#include <string>

#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

struct ArimaPage {
  int stage = 0;  // 0 identification (1551), 1 estimation (1561), 2 forecasting (1566)
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::map<std::string, bool> checks;         // check boxes by option word
  std::map<std::string, std::string> fields;  // edits and saved names by word (no "=")
  bool use_previous_variance = false;         // forecasting: 1737

  int page_id() const;
  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
  // A click on "Use variance from previous estimation" writes "s" as sigma.
  void click_use_previous_variance();
};

Check finish_arima(const ArimaPage& pg, CommandParts& p);

}  // namespace vk::fe::wiz
