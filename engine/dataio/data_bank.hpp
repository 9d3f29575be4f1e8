// Data banks (one variable per text file "<name>.DB") and the whole-state
// file "COMMONDB.DC": GETDB's writers and readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Lines of the data bank of variable slot: the comment line, the header for
// its kind (dated series, undated series, matrix) and one value a line.
// whole: every observation (STOP), otherwise the current sample.
std::vector<std::string> data_bank_lines(std::int32_t slot, bool whole);

// File name of a variable's data bank: "<prefix>.<name>.DB" with a prefix
// (the command's file name in parentheses), else "<name>.DB"; a name
// without a folder goes under the data path VPREF.
std::string data_bank_path(std::string_view name, std::string_view prefix = {});

// Writes variable slot to its data bank file; false after an error message.
bool write_data_bank(std::int32_t slot, std::string_view prefix, bool whole);

// Loads the data bank at path as the variable name (placeholder: a slot the
// command scan left for the name, or 0). The header is reported; nothing is
// stored unless the whole file reads. Returns the new slot, or 0 (missing
// file: silently; bad file: after the error message).
std::int32_t read_data_bank(const std::string& path, const std::string& name,
                            std::int32_t placeholder);

// Under SET DB: the variable name loaded from its data bank when the file
// exists (the scanner's lookup of names not in the table). 0 otherwise.
std::int32_t load_data_bank_variable(const std::string& name);

// The whole-state file: SET switches, sample and TIME setting, result
// variables. The reader commits only a complete file.
bool write_whole_state(const std::string& path);
bool read_whole_state(const std::string& path);
std::string whole_state_path();

// STOP DB and STOP under SET DB: every variable to its data bank, then the
// whole state.
void write_data_banks_at_stop();
// Start of a run under SET DB: the whole state, when the file exists.
void read_whole_state_at_start();

}  // namespace vk
