#include <string>

#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"

namespace vk {
namespace {
// The whole text given to SET CRYPT (the option word keeps 8 characters).
// phrase: the text last handed out by crypt_phrase().
struct crypt_state {
  std::string given;
  std::string phrase;
};
run_record<crypt_state> crypt;
std::string& phrase_store() { return crypt.given; }

// Replaces the first ".A" or ".a" of text by two blanks; true when found.
bool blank_marker(char* text, std::size_t n) {
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (text[i] == '.' && (text[i + 1] == 'A' || text[i + 1] == 'a')) {
      text[i] = text[i + 1] = ' ';
      return true;
    }
  }
  return false;
}
}  // namespace

void set_crypt_phrase(std::string_view phrase) { phrase_store().assign(phrase); }

bool take_armour_marker() {
  bool in_word = blank_marker(VTICOM.VCRYPT.data(), VTICOM.VCRYPT.size());
  std::string& p = phrase_store();
  bool in_text = blank_marker(p.data(), p.size());
  return in_word || in_text;
}

const std::string& crypt_phrase() {
  std::string& phrase = crypt.phrase;
  take_armour_marker();
  std::string user(phrase_store().empty() ? trimmed(text_of(VTICOM.VCRYPT)) : phrase_store());
  user.erase(user.find_last_not_of(' ') + 1);
  // The phrase is the user's alone, so that a file sealed here opens
  // anywhere the same CRYPT text is given.
  phrase = user;
  return phrase;
}

}  // namespace vk
