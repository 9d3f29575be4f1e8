// Start-up pieces of the interpreter: console arguments, stored settings and
// the folders the engine trusts for its configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

struct stored_settings {
  std::int32_t ipar = 0, imax = 0, icolor = 0, iwide = 0, ista = 0;
  bool ipar_found = false;  // IPAR came from the settings file or the key store
};

// Settings file, then the START values (which win); applies COLOR, WIDE,
// STATUS and the path texts.
void load_settings(stored_settings& s);
// "STOP SAVE" (defaults false) and "STOP DEFAULT" (true).
void store_settings(bool defaults);

// Folders read for the settings file and CONFIG.VKA: the user's
// configuration folder and the engine's own folder, each only when it is a
// folder that no other user can write.
std::vector<std::string> settings_folders();
bool trusted_folder(const std::string& folder);

struct console_args {
  bool input_file = false;
  std::int64_t par = 0;
  std::int64_t size = 0;
};
// CMDARG: reads the process command line (outside mode 33).
void CMDARG(console_args& args, std::int32_t& mode);

// Allocates the work array (reals words, all 0) and the tables of limit
// variables (pointers 0, names blank), taking over the storage the last
// release kept when the array has the same size. False when the memory is
// not there (the storage is then empty).
bool allocate_work_storage(std::int64_t reals, std::int64_t limit);
// Ends the use of the work storage: the work array is cleared (its pages
// go back to the system) and kept with the other tables for the next
// allocation of the same size, in this run after PARM/SIZE or in the next
// run of the entry.
void release_work_storage() noexcept;

}  // namespace vk
