// Texts of values, types and properties, and the provider-properties dump.
#pragma once

#include <string>
#include <vector>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {

std::string VariantToText(const Variant& v);
std::string AdoTypeDescription(int type);
std::string PropertyAttributesText(int attributes);
std::string FileErrorText(int cause);

// One block of the dump: its heading (preceded by an empty line unless it is
// the first block), a rule of "-" as long as the title, an empty line, and a
// group of four lines per property; values of password properties are masked.
std::string properties_block(const std::string& object, const std::vector<Property>& props,
                             bool first);

// The dump file's name: temp_folder + "/[" + the provider name up to its
// first "." + "_" + the DBMS name + "].txt", every blank of the path made "_".
std::string dump_file_name(const std::string& temp_folder, const ProviderInfo& info);

// Runs statement on the connection and writes the Connection, Command,
// Recordset and Field blocks (lines ended by CR LF) into the dump file. True
// with path set; false with message set to the text the dialog shows.
bool DumpProviderProperties(Connection& connection, const std::string& statement,
                            const std::string& temp_folder, std::string& path,
                            std::string& message);

}  // namespace vk::sql
