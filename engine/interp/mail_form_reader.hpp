// The mail and web-form reader: the engine run as a filter over an e-mail or
// a posted form. Every field is printed as a name and a value; a form that
// names a survey appends its answers, coded as numbers, to the survey file.
#pragma once

#include <string>
#include <string_view>

namespace vk {

// True when a line that is not a command carries a mail or form marker.
bool mail_form_marker(std::string_view line);

// Reads the rest of the input from unit IN, starting with the line that
// triggered it; ends the run.
[[noreturn]] void read_mail_form(std::string_view trigger);

// The field line: one blank, the name right-justified in 20 columns, five
// blanks, the value.
std::string mail_field_line(std::string_view name, std::string_view value);

// Decodes one 'name=value' pair of an encoded line: "+" to blank, then the
// escape table in its order. Name and value are returned through the
// arguments; the name's length and the value's column are those of the pair
// before decoding.
void decode_mail_pair(std::string pair, std::string& name, std::string& value);

}  // namespace vk
