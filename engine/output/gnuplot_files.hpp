// PLOTGX: the engine's gnuplot file driver. It names and opens the command
// file ("C" + three digits + ".GNU") and the data file ("D" + three digits
// + ".GNU"), writes the head of every command file, finishes it (front-end
// message, collecting load file) and runs gnuplot.
//
//   op 0  open a new command file on unit L84 and write its head
//   op 2  open the data file on unit L83 (name1 "DATA.GNU" gets a new name)
//   op 1  finish the command file and run gnuplot
//   op 3  finish the command file without running gnuplot
//   op 4  run gnuplot on the command file named name4
//
// The four names are the OUTPUT=, DEVICE=, PORT= and COMMFILE= values of the
// calling command (8 characters each, blank-padded or shorter).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

void PLOTGX(int op, std::int32_t& status, std::string& name1, std::string& name2,
            std::string& name3, std::string& name4, bool append = false, bool wide = false);

// Counters back to 0 (start of a command loop).
void plotgx_reset();

// Path of a gnuplot file: the gnuplot folder (the file prefix) and the name.
std::string gnuplot_path(const std::string& name);

// The command word and plotted name the next finished graph adds to the
// recent-plots page of the web mode.
void set_web_page_entry(std::string_view command, std::string_view name);

// text as a double-quoted gnuplot string that shows it as it stands (paths,
// names and titles written into command files): a backslash or a double
// quote cannot end the string and a backquote cannot run a command (gnuplot
// substitutes backquoted text in double quotes); control characters become
// blanks.
std::string gnuplot_quoted(std::string_view text);

}  // namespace vk
