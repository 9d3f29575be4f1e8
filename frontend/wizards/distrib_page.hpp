// The distribution page of "Probability Distributions": the chosen
// distribution, its parameters (kept by option word and shared between the
// distributions that use the same word), the inverse survival flag, and the
// finish that requires each distribution's parameters. No widgets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

struct DistribPage {
  int m_EditMode = 0;
  std::string m_EditOptions;
  std::string m_OtherOptions;
  std::string selection;  // the list entry ("Normal (Default)" ...); empty: none
  std::map<std::string, std::string> params;  // by option word without "=" (m_P is "p")
  int m_Inverse = 0;
  int m_BetaForm = 0;  // 0 P and Q, 1 mean and variance
  bool llf = false, nolist = false;
  std::string cdf, critical;

  void set_defaults();
  void start();  // restores from an edited command only, never from defaults
  void load_options(int mode, const std::string& text);
  // The log-likelihood box is usable for this entry.
  bool llf_enabled() const;
  // The inverse survival box of the entry's settings dialog is offered.
  bool inverse_offered() const;
};

// The list entries in list order.
const std::vector<std::string>& distribution_entries();

Check finish_distrib(const DistribPage& pg, CommandParts& p);

}  // namespace vk::fe::wiz
