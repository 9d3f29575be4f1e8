// The command vocabulary (command, French and result-name tables) and the
// small lexical routines the command reader and the scanners share.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/commands.hpp"
#include "engine/core/records.hpp"

namespace vk {

// Command table: slot k (1-based) is command number k; "xxxxxxxx" is a
// spare slot; the four user-menu slots are lower case and never match.
// Made from the command catalogue.
extern const std::array<const char*, n_keywords> command_words;
// French command words, slot-parallel to the command table.
extern const std::array<const char*, n_french_words> french_words;

// Replaces a French command word (8 characters, in place) by its English
// command word; other words stay as they are.
void FRKEYW(char* word8);

// 0 for a digit, 1 for an ASCII letter, -1 otherwise.
int NAMCHK(char c);

// Reads one number into FCOM: with column 0 from the word (an 8-character
// word, or a longer one read whole, followed by 8 blanks), otherwise from the 16 characters of the
// command line at that column. An invalid number prints " INVALID NUMBER   " with the field, sets
// the error flag and returns false.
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
