#include "engine/dataio/data_commands.hpp"

namespace vk {
namespace {
std::string& phrase_store() {
  static std::string p;
  return p;
}
}  // namespace

void set_crypt_phrase(std::string_view phrase) { phrase_store().assign(phrase); }
const std::string& crypt_phrase() { return phrase_store(); }

}  // namespace vk
