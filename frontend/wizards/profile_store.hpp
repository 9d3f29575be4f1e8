// The saved defaults of the analysis pages in the front end's profile
// (section "Wizard\Save\...", value "Options").
#pragma once

#include "frontend/base/settings.hpp"
#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

class ProfileOptionStore : public OptionStore {
 public:
  explicit ProfileOptionStore(Profile& profile) : profile_(profile) {}
  std::string read(const std::string& section) const override;
  void write(const std::string& section, const std::string& text) override;

 private:
  Profile& profile_;
};

}  // namespace vk::fe::wiz
