/*
 * Carries a page's options text between the wizards' std::string and the profile's QString, as
 * UTF-8 both ways; nothing is cached here.
 */
#include "frontend/wizards/profile_store.hpp"

namespace vk::fe::wiz {

std::string ProfileOptionStore::read(const std::string& section) const {
  return profile_.getString(QString::fromStdString(section), "Options").toStdString();
}

void ProfileOptionStore::write(const std::string& section, const std::string& text) {
  profile_.setString(QString::fromStdString(section), "Options", QString::fromStdString(text));
}

}  // namespace vk::fe::wiz
