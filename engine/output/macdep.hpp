// MACDEP: the engine's single door to machine, operating-system and
// front-end services, and the one wrapper per operating-system helper.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// code: the operation in, its result out (see the operation list in
// macdep.cpp); text: len characters, blank-padded, input and/or output.
void MACDEP(std::int32_t& code, char* text, int len);
// Convenience: the text is a std::string whose size is the text's length.
inline void MACDEP(std::int32_t& code, std::string& text) {
  MACDEP(code, text.data(), static_cast<int>(text.size()));
}

// Registry roots chosen from a key path: current user when it names one of
// IMAX, IPAR, VPREF, VTEMP, VUSER, VPROC; local machine otherwise.
std::int32_t registry_root_for(std::string_view key_path);

// Wrappers of the operating-system helpers (each helper is called from its
// wrapper only). Texts are blank-padded fields of the given lengths.
void XREGQ(std::int32_t& status, std::int32_t root, std::string_view key, char* result,
           int result_len);
std::int32_t XREGCK(std::int32_t root, std::string_view key, std::int32_t& hkey);
void XREGSV(std::int32_t& status, std::int32_t hkey, std::string_view value);
std::int32_t XREGDK(std::int32_t root, std::string_view key);
void XSHORT(std::string_view path, char* out, int out_len);
void XMODNM(char* buf, int len);     // full name of the engine library, blank-padded
void XMODPT(char* buf, int len);     // folder of the engine library, blank-padded
std::string engine_module_folder();  // the same, trimmed
void XCURDR(char* drive, char* out, int out_len);
void XDRIVE(char* buf, int len);
void XCMDLN(char* buf, int len);
void XGTENV(std::string_view name, char* out, int out_len);
void XGETVR(std::int32_t v[6]);
void XVERNO(std::int32_t& major, std::int32_t& minor);
bool XACCES(std::string_view path);

// Value of the pass-phrase piece (operation 35), a key-store setting.
std::string pass_phrase_piece();

// Routines of other parts of the engine that MACDEP and the stop routines
// call: the engine reset (RESET, operation 15 and XXIT) and the binary-file
// conversion (BINCNV, operation 3). Their owners register them at start-up;
// an unregistered routine is skipped.
using engine_hook = void (*)();
void set_reset_routine(engine_hook reset);
void call_reset_routine();
void set_binary_conversion_routine(engine_hook bincnv);

// User commands found by operation 29 (slots 112 to 115 of the command
// table): the word and its flags, read by the USER command.
inline constexpr int first_user_slot = 112;
inline constexpr int last_user_slot = 115;
struct user_command_flags {
  char word[8];            // blank-padded upper case; blank when not defined
  std::int32_t kind = 0;   // MENU 1, TITLE 2
  std::int32_t style = 0;  // NEWV 1, SCANIT 2, DIRECT 3
  std::int32_t vars = 0;   // NOFLIP 1, VARS 2
  std::int32_t onlyn = 0;  // ONLYN 1
};
user_command_flags& user_command(int slot);
// The five user-menu entries (32-character name and two integers).
struct user_menu_entry {
  char name[32];
  std::int32_t first = 0, second = 0;
};
user_menu_entry& user_menu(int k);  // k = 1..5

// Directory listing of a folder or a file pattern (* and ? in the last
// part), one text line per entry (without the leading blank of an output
// line). Used by operation 8 and by the DIR line of SYSCMD.
std::vector<std::string> directory_listing(std::string_view pattern);

}  // namespace vk
