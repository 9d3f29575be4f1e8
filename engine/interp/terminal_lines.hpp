// Lines typed at the terminal, as the record reader takes them, for the
// data commands that read the terminal unit themselves.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/io_item.hpp"

namespace vk {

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
