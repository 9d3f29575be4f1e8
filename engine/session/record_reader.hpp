// The record reader: one input record from a unit, the front end or the
// keyboard file, as text or turned into numbers; and the lines typed at the
// terminal for the data commands that read the terminal unit themselves.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/real.hpp"
#include "engine/runtime/io_item.hpp"

namespace vk {

// Record reader, text mode: reads one record of unit into text (blank
// padded to n). Sets OCOM.OEOF / OCOM.OERR.
void READIT_text(int unit, char* text, int n);
// Free-format values: reads nmax values from the record (continuing over
// records) into values[0..nmax-1]; text receives the last record.
void READIT_values(int unit, char* text, int n, real* values, int nmax);
// Formatted values: reads nmax values from one record with the format text
// made of nwords 8-character words (more than 30 stop the run, code 110).
// A format that asks for a further record meets the end of input (OEOF); a
// value that does not convert sets OERR.
void READIT_format(int unit, char* text, int n, real* values, int nmax,
                   const std::array<char, 8>* words, int nwords);

// READ from the terminal unit: in the windowed modes, and under SET TALK
// while a keyboard file (FILE KEYBOARD) supplies the answers or an input log
// takes a copy of each line, the lines come from the front end, that file or
// the terminal through the record reader, with the front end's line tag
// removed; a "$END" line or the end of the input ends them. Returns the unit
// whose records are those lines (a private unit connected for this READ), or
// unit itself when the terminal is read as an ordinary unit.
int terminal_data_unit(int unit);

// The formatted reading of one terminal line (the record reader's formatted
// mode on a line already taken): the items are read from the line alone with
// the current format of nwords words; a format of more than 30 words stops
// the run (code 110). Returns the run time's I/O status.
int READIT_format_line(std::string line, std::string_view format, int nwords, rt::item_span items);

// Whether the last record the record reader took came from the keyboard
// file (FILE KEYBOARD) rather than the terminal or a command file.
bool last_record_from_keyboard();

}  // namespace vk
