// The options page of "Cointegration and Unit Root Tests": the test, the
// significance level, the lags, the order of differencing and the names of
// the saved results. No widgets.
#pragma once

#include <string>

#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

struct CointPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  // 1612: "Augmented Dickey Fuller Unit Root Test", "Phillips Perron Unit Root
  // Test", "Augmented Dickey Fuller Cointegration Test", "Phillips
  // Cointegration Tests"; 1615: "1%", "5%", "10%".
  std::string test_type, sig_level;
  bool dn = false, log = false, max = false;
  std::string resid, teststat, ndiff, nlag;

  void set_defaults();
  void start(const OptionStore* store);
  void load_options(int mode, const std::string& text);
};

Check finish_coint(const CointPage& pg, CommandParts& p);

}  // namespace vk::fe::wiz
