// The command vocabulary (command, French and result-name tables) and the
// small lexical routines the command reader and the scanners share.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records.hpp"

namespace vk {

// Command table: slot k (1-based) is command number k; "xxxxxxxx" is a
// spare slot; the four user-menu slots are lower case and never match.
extern const char* const command_words[n_keywords];
// French command words, slot-parallel to the command table (120 slots).
inline constexpr int n_french_words = 120;
extern const char* const french_words[n_french_words];

// Command numbers used by name across the engine.
enum command_number : int {
  cmd_menu = 1,
  cmd_genr = 2,
  cmd_read = 3,
  cmd_print = 4,
  cmd_write = 5,
  cmd_olsq = 6,
  cmd_set = 7,
  cmd_display = 8,
  cmd_stop = 9,
  cmd_if = 10,
  cmd_skipif = 11,
  cmd_sample = 12,
  cmd_do = 13,
  cmd_execute = 16,
  cmd_end = 17,
  cmd_format = 21,
  cmd_dimensio = 22,
  cmd_endo = 24,
  cmd_delete = 25,
  cmd_pool = 29,
  cmd_title = 33,
  cmd_matrix = 39,
  cmd_copy = 42,
  cmd_parm = 48,
  cmd_list = 51,
  cmd_endif = 62,
  cmd_file = 63,
  cmd_size = 64,
  cmd_goto = 73,
  cmd_confiden = 75,
  cmd_procedur = 80,
  cmd_procend = 81,
  cmd_integrat = 86,
  cmd_voskedit = 88,
  cmd_quit = 89,
  cmd_exit = 90,
  cmd_download = 100,
  cmd_timefmt = 107,
  cmd_axisfmt = 108,
  cmd_reset = 111,
  cmd_namefmt = 116,
  cmd_qp = 117,
  cmd_else = 118,
};

// Replaces a French command word (8 characters, in place) by its English
// command word; other words stay as they are.
void FRKEYW(char* word8);

// 0 for a digit, 1 for an ASCII letter, -1 otherwise.
int NAMCHK(char c);

// Reads one number into FCOM: with column 0 from the 8-character word
// (followed by 8 blanks), otherwise from the 16 characters of the command
// line at that column. An invalid number prints " INVALID NUMBER   " with
// the field, sets the error flag and returns false.
bool FSUMS(std::string_view word, int column);

// Position of the last non-blank among the first n characters (0 if none).
int LENBLK(std::string_view text, int n);

int IZERO();
void NOOP(std::string_view text, int len);

// Looks an 8-character upper-case word up in the command table under the
// current SET LONG: the first slot whose leading characters equal the word
// (all 8 under LONG). Returns the command number or 0.
int command_lookup(std::string_view word);

// Word w padded/cut to 8 characters and upper-cased.
word8 upper_word(std::string_view w);

}  // namespace vk
