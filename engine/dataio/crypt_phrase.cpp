#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"

namespace vk {
namespace {
std::string& phrase_store() {
  static std::string p;
  return p;
}
}  // namespace

void set_crypt_phrase(std::string_view phrase) { phrase_store().assign(phrase); }

const std::string& crypt_phrase() {
  // Until the full text is handed over, the SET CRYPT word serves.
  static std::string word;
  if (!phrase_store().empty()) return phrase_store();
  word.assign(trimmed(text_of(VTICOM.VCRYPT)));
  return word;
}

}  // namespace vk
