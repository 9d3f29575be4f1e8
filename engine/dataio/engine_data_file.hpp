// The engine's own per-variable data files: a self-describing header, then
// the variable's stored values. Two forms share the header: text (first
// line "VOSKDATA") and binary (first record "VOSKBIN ", unformatted
// records of the run time).
//
// Files are written and read on numbered units of the run time; the folder
// named by the command holds one file per variable, named after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct edf_header {
  std::int32_t version = 1;
  std::int32_t machine = 15;
  std::int32_t run_mode = 16;
  std::int32_t system = 19;
  std::int32_t extra_records = 0;
  std::int32_t n_logicals = 6;
  std::int32_t n_integers = 7;
  std::int32_t zero = 0;
  std::int32_t n_closing = 16;
  bool free_form = true;
  bool binary = false;
  bool sbinary = false;
  bool tab_or_comma = false;
  bool format_in_force = false;
  bool dump = false;
  std::int32_t type = 1;
  std::int32_t length = 0;
  std::int32_t columns = 1;
  std::int32_t start_year = 1;
  std::int32_t start_period = 0;
  std::int32_t frequency = 1;
  std::int32_t reserved = 0;
  std::string name;   // 24 characters, blank-padded
  std::string title;  // 120 characters, blank-padded
};

// Bytes of the binary form's second record.
inline constexpr int edf_header_record_bytes = 9 * 4 + 6 * 4 + 7 * 4 + 24 + 120;

// A variable name that may name a file in a data folder: a letter or "$"
// first, then letters, digits, "_", "$" or "." (not two in a row), at most
// 24 characters. Names coming from file headers pass through this before
// they become file names.
bool edf_valid_name(std::string_view name);

// Path of variable name's file inside folder (the folder text with trailing
// blanks dropped, no length cut); nullopt when the name is not valid.
std::optional<std::string> edf_path(std::string_view folder, std::string_view name);

// Writes header and values on the open unit (formatted unit for the text
// form, unformatted for the binary form). Returns the run time's code.
int edf_write(int unit, bool binary, const edf_header& h, const std::vector<real>& values);

enum class edf_status {
  ok,
  not_text,         // a text request found neither magic: " NOT A VOSKDATA FILE"
  not_binary,       // a binary request found neither magic: "NOT A VOSKBIN FILE"
  wrong_name,       // the stored name differs from the requested one
  wrong_precision,  // binary values of the other build's real size
  read_error,       // the file ends early or does not convert
};

struct edf_read_result {
  edf_status status = edf_status::ok;
  bool binary = false;  // the form found
  std::string message;  // the error line for the command
};

// Reads a whole file from the open unit. binary_requested says how the unit
// was opened and how the first record is read. path is the file's name (the
// binary form's value record is checked against this build's real size).
// requested_name: the whole 24-character name the file must carry.
edf_read_result edf_read(int unit, bool binary_requested, const std::string& path,
                         std::string_view requested_name, edf_header& h, std::vector<real>& values);

// Where the values of a dated series go under the current TIME setting and
// sample: observations first..last are filled from values[skip..].
struct edf_placement {
  int first = 1;
  int last = 0;
  std::int64_t skip = 0;  // values of the file passed over
};
edf_placement edf_place(const edf_header& h, int cur_year, int cur_period, int cur_frequency,
                        int sample_begin, int sample_end);

}  // namespace vk
