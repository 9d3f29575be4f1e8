// Lines typed at the terminal, as the record reader takes them, for the
// data commands that read the terminal unit themselves.
#pragma once

namespace vk {

// READ from the terminal unit: in the windowed modes, and while a keyboard
// file (FILE KEYBOARD) supplies the answers, the lines come from the front
// end or that file through the record reader, with the front end's line tag
// removed; a "$END" line or the end of the input ends them. Returns the unit
// whose records are those lines (a private unit connected for this READ), or
// unit itself when the terminal is read as an ordinary unit.
int terminal_data_unit(int unit);

}  // namespace vk
