// Record transport of the unit table, shared by the data transfer code of
// engine/runtime (not for use outside this folder).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vk::rt::detail {

enum class last_op { none, reading, writing };

struct unit_state {
  std::FILE* stream = nullptr;
  bool own = false;  // close the stream on close
  bool scratch = false;
  bool formatted = true;
  bool can_read = true;
  bool can_write = true;
  bool seekable = false;    // regular file: backspace and rewind work
  bool truncates = false;   // opened by name: a write makes its record the last one
  bool flush_each = false;  // console or pipe: flush after every record
  bool past_end = false;    // positioned after the end of file
  bool failed = false;      // a write or flush was refused by the system
  last_op last = last_op::none;
  std::string name;
  char* line = nullptr;  // record buffer, kept between records
  std::size_t line_cap = 0;
};

// The unit if it is connected (5 and 6 are preconnected again when closed),
// otherwise nullptr with rc set.
unit_state* find_unit(int unit, int& rc);

int read_record(unit_state& u, std::string& record);
int write_record(unit_state& u, std::string_view record);
// Called at the end of every statement on the unit.
void end_statement(unit_state& u);
// Unformatted records: payload without the length markers.
int read_binary_record(unit_state& u, std::string& payload);
// The next record's first size bytes into dst, the rest skipped; a shorter
// record is read whole and gives err_record_overflow.
int read_binary_record_into(unit_state& u, void* dst, std::size_t size);
int write_binary_record(unit_state& u, std::string_view payload);
// One record whose payload is head followed by tail.
int write_binary_record(unit_state& u, std::string_view head, std::string_view tail);

}  // namespace vk::rt::detail
