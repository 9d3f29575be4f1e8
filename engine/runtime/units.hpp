// Numbered I/O units of the engine: sequential files, formatted (text
// records) or unformatted (binary records with 4-byte length markers).
//
// Every call returns an iostat-like code: 0 success, -1 end of file,
// a positive value an error (see iostat_message). Nothing here throws.
// Units 5 and 6 are preconnected to standard input and output; output to a
// terminal-like stream is flushed after every statement so that it
// interleaves correctly with other output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace vk::rt {

// ---- iostat codes -------------------------------------------------------
inline constexpr int io_ok = 0;
inline constexpr int io_end = -1;

enum io_error : int {
  err_not_connected = 1,  // the unit is not open
  err_bad_unit,           // negative unit number
  err_file_not_found,     // STATUS OLD and the file does not exist
  err_file_exists,        // STATUS NEW and the file exists
  err_open_failed,        // the system refused to open the file
  err_already_open,       // the file is already open on another unit
  err_system,             // a read, write or seek of the system failed
  err_wrong_form,         // formatted I/O on an unformatted unit or the reverse
  err_read_only,          // write to a unit that can only be read
  err_write_only,         // read from a unit that can only be written
  err_format_syntax,      // the format text cannot be parsed
  err_format_item,        // edit descriptor does not fit the item type
  err_format_no_data,     // items remain but the format has no data descriptor
  err_bad_integer,        // invalid characters in an integer field
  err_bad_real,           // invalid characters in a real field
  err_bad_logical,        // invalid logical field
  err_bad_list_value,     // invalid value in list-directed input
  err_record_overflow,    // internal record or unformatted record too short
  err_bad_record,         // corrupt unformatted record markers
  err_not_writable_item,  // read into an item that is a value, not a variable
  err_not_positionable,   // rewind/backspace/endfile on a stream that cannot seek
  err_internal,           // unexpected failure (memory)
  err_record_too_long,    // a formatted record longer than max_record_length
};

// Longest formatted record read, in characters: a longer line, or a stream
// without line ends, gives err_record_too_long instead of a buffer that
// grows without bound.
inline constexpr std::size_t max_record_length = std::size_t{1} << 22;

// Text for an iostat code ("end of file", "format text cannot be parsed"...).
std::string_view iostat_message(int code);

// ---- connection ------------------------------------------------------------
enum class file_status { old_file, new_file, unknown, scratch };
enum class file_form { formatted, unformatted };
enum class file_position { asis, rewind, append };
// read: the unit is only read, so a pipe or a device is opened for reading
// alone (opened for writing too, a pipe would never reach its end).
enum class file_action { readwrite, read };

struct open_options {
  file_status status = file_status::unknown;
  file_form form = file_form::formatted;
  file_position position = file_position::asis;
  file_action action = file_action::readwrite;
};

// Connects unit to the named file. A unit already open is closed first
// (keeping its file). A SCRATCH file has no name and is deleted on close.
// A file that cannot be opened for writing is opened read-only.
int open(int unit, std::string_view file, const open_options& options = {});

// Connects unit to an already open stream (standard input/output, a pipe).
// When own is true the stream is closed when the unit is closed.
int attach(int unit, std::FILE* stream, bool own = false, file_form form = file_form::formatted);
// Connects unit to a duplicate of descriptor fd, opened with the fopen mode.
int attach_fd(int unit, int fd, const char* mode, file_form form = file_form::formatted);

enum class close_status { keep, remove };
// Closing a unit that is not open is not an error. Closing 5 or 6 detaches
// them; a later read of 5 or write of 6 preconnects them again.
int close(int unit, close_status status = close_status::keep);
// Closes every open unit except 5, 6 and except_unit, keeping the files.
void close_all(int except_unit = -1);

int rewind(int unit);
// Moves back one record (formatted or unformatted); after an end of file it
// moves back before the end-of-file point.
int backspace(int unit);
// Cuts the file at the current position; the unit is then at its end.
int endfile(int unit);
// Writes buffered output of the unit to the system.
int flush(int unit);
// A whole file written by name: open_replacement connects unit to a new
// temporary file in the file's folder (err_already_open when the file is
// connected to another unit, err_read_only when the folder cannot be
// written); close_replacement closes the unit and, when keep is true and
// every write succeeded, renames the temporary file into place, else removes
// it and leaves the file as it was. A write cut short never leaves a
// truncated file under the real name. A file that is not a regular file (a
// device, a pipe) is opened in place, with temp left empty.
int open_replacement(int unit, std::string_view file, file_form form, std::string& temp);
int close_replacement(int unit, const std::string& temp, std::string_view file, bool keep);

// Writes text as the whole content of the file at path (taken as given): a
// new hidden file in the same folder is renamed into place when every byte
// is written, so a failure leaves the old file as it was. io_ok,
// err_read_only or err_open_failed (no new file could be made) or
// err_system (a write failed; nothing replaced).
int write_whole_file(const std::string& path, std::string_view text);

// The first write, flush or close of a unit that the system refused since
// the last call (a full device, a lost file system): its unit number and
// file name ("" for a stream). False when none was refused. Clears it.
bool take_write_failure(int& unit, std::string& name);
// A write failure waits to be taken.
bool write_failure_pending();

struct inquiry {
  bool exists = false;  // by file: the file exists; by unit: the unit number is valid
  bool opened = false;  // by file: connected to some unit; by unit: connected
  int unit = -1;        // the unit the file is connected to, -1 if none
  std::string name;     // file name as given to open ("" for scratch/attached)
  bool formatted = true;
  bool at_end = false;  // positioned at the end of file
};
int inquire(int unit, inquiry& result);
int inquire(std::string_view file, inquiry& result);
bool is_open(int unit);

// ---- whole records -----------------------------------------------------
// Reads the next formatted record (without its line end; a CR before the LF
// is dropped), of at most max_record_length characters.
int read_record(int unit, std::string& record);
// Writes one formatted record.
int write_record(int unit, std::string_view record);

}  // namespace vk::rt
