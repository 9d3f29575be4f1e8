// Controllers of the data commands and the state they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// READ (command 3).
void READX();
// WRITE (command 5).
void WRITEX();

// Pass phrase of encrypted data files: the installation's pass-phrase piece
// followed by the whole text given to SET CRYPT, the same for writing and
// reading. Empty until SET CRYPT gives a text.
void set_crypt_phrase(std::string_view phrase);
const std::string& crypt_phrase();
// Blanks an armour marker (".A" or ".a") in the CRYPT text; true when one
// was found (the encrypted file is then written ASCII-armoured).
bool take_armour_marker();

}  // namespace vk

namespace vk {
// COMPRESS, SAVE, RESTORE, PARM and SIZE.
void SAVEX();
// The listing of READ's LIST option.
void list_read_variables(const std::vector<std::int32_t>& slots, int beg, int end);
}  // namespace vk
