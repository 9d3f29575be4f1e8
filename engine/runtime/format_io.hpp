// Data transfer statements: formatted (run-time FORMAT text), list-directed
// and unformatted, on numbered units and on internal files (strings and
// fixed character records).
//
//   vk::rt::write(6, "(1X,A,F10.4)", {item("X="), item(x)});
//   int rc = vk::rt::read(unit, "(2I5,F10.0)", {item(i), item(j), item(x)});
//   vk::rt::read_list(unit, {item(n), item(values)});
//   vk::rt::write(line, "(I8)", {item(n)});          // into a std::string
//
// Every call returns an iostat-like code (0, -1 end of file, >0 error; see
// units.hpp) and never throws. Format texts are parsed once and cached; a
// syntax error in one is returned as err_format_syntax.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/io_item.hpp"
#include "engine/runtime/units.hpp"

namespace vk::rt {

using item_list = std::initializer_list<item>;

// ---- numbered units ---------------------------------------------------------
int write(int unit, std::string_view format, item_list items = {});
int write(int unit, std::string_view format, item_span items);
int read(int unit, std::string_view format, item_list items = {});
int read(int unit, std::string_view format, item_span items);

int write_list(int unit, item_list items);
int write_list(int unit, item_span items);
int read_list(int unit, item_list items);
int read_list(int unit, item_span items);

int write_unformatted(int unit, item_list items);
int write_unformatted(int unit, item_span items);
int read_unformatted(int unit, item_list items);
int read_unformatted(int unit, item_span items);

// ---- internal files -------------------------------------------------------
// A fixed character array of `count` records of `width` characters each
// (record r starts at base + (r - 1) * width). A formatted write of k
// records fills records 1..k blank-padded and leaves the others alone; a
// record longer than width, or more than count records, is an error.
struct char_records {
  char* base;
  int count;
  int width;
};
// One fixed-width character field as an internal file of one record.
inline char_records field(char* text, int width) { return {text, 1, width}; }

// Read-only view of the same layout.
struct const_char_records {
  const char* base;
  int count;
  int width;
};

// A std::string is one record of unlimited length: a write replaces its
// contents with the record written.
int write(std::string& out, std::string_view format, item_list items = {});
int write(std::string& out, std::string_view format, item_span items);
// Every record written, one string each (replaces the vector's contents):
// for formats whose '/' or reversion may start further records.
int write(std::vector<std::string>& out, std::string_view format, item_list items = {});
int write(std::vector<std::string>& out, std::string_view format, item_span items);
// `written` receives the number of records filled.
int write(char_records out, std::string_view format, item_list items, int* written = nullptr);
int write(char_records out, std::string_view format, item_span items, int* written = nullptr);

// Reading a string takes it as one record.
int read(std::string_view in, std::string_view format, item_list items);
int read(std::string_view in, std::string_view format, item_span items);
int read(const_char_records in, std::string_view format, item_list items);
int read(const_char_records in, std::string_view format, item_span items);

int write_list(std::string& out, item_list items);
int write_list(std::string& out, item_span items);
int read_list(std::string_view in, item_list items);
int read_list(std::string_view in, item_span items);
int read_list(const_char_records in, item_list items);
int read_list(const_char_records in, item_span items);

// Checks a format text without transferring anything (0 or err_format_syntax).
int check_format(std::string_view format);

}  // namespace vk::rt
