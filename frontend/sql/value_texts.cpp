/*
 * Turns variant values, type codes, property flags and file error causes into texts, and writes a
 * report of them to a file. DumpProviderProperties runs a statement to learn its columns, then has
 * properties_block format one section each for the connection, the command, the recordset and the
 * first column. properties_block in turn calls on the small text functions for each property. No
 * state is shared between calls, and failures come back as a message for the user.
 */
#include "frontend/sql/value_texts.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace vk::sql {
namespace {

// Null for a code without a name, such as 14 or 15, so callers have to test the result. Expects
// the base code with the array and pointer flags already removed.
const char* type_name(int vt) {
  switch (vt) {
    case 0:
      return "VT_EMPTY";
    case 1:
      return "VT_NULL";
    case 2:
      return "VT_I2";
    case 3:
      return "VT_I4";
    case 4:
      return "VT_R4";
    case 5:
      return "VT_R8";
    case 6:
      return "VT_CY";
    case 7:
      return "VT_DATE";
    case 8:
      return "VT_BSTR";
    case 9:
      return "VT_DISPATCH";
    case 10:
      return "VT_ERROR";
    case 11:
      return "VT_BOOL";
    case 12:
      return "VT_VARIANT";
    case 13:
      return "VT_UNKNOWN";
    case 16:
      return "VT_I1";
    case 17:
      return "VT_UI1";
    case 18:
      return "VT_UI2";
    case 19:
      return "VT_UI4";
    case 20:
      return "VT_I8";
    case 21:
      return "VT_UI8";
    case 22:
      return "VT_INT";
    case 23:
      return "VT_UINT";
    case 24:
      return "VT_VOID";
    case 25:
      return "VT_HRESULT";
    case 26:
      return "VT_PTR";
    case 27:
      return "VT_SAFEARRAY";
    case 28:
      return "VT_CARRAY";
    case 29:
      return "VT_USERDEFINED";
    case 30:
      return "VT_LPSTR";
    case 31:
      return "VT_LPWSTR";
    case 64:
      return "VT_FILETIME";
    case 65:
      return "VT_BLOB";
    case 66:
      return "VT_STREAM";
    case 67:
      return "VT_STORAGE";
    case 68:
      return "VT_STREAMED_OBJECT";
    case 69:
      return "VT_STORED_OBJECT";
    case 70:
      return "VT_BLOB_OBJECT";
    case 71:
      return "VT_CF";
    case 72:
      return "VT_CLSID";
    default:
      return nullptr;
  }
}

// The format must consume exactly one double. snprintf cuts off at 63 characters; "%e", the format
// used here, stays far below that, as 1234.5 gives 1.234500e+03.
std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// The low 12 bits of vt are the base type, 0x2000 marks an array and 0x4000 a pointer. The cases
// compare the whole vt, so a flagged value goes to the default branch and is described by its
// type, not its contents.
std::string VariantToText(const Variant& v) {
  std::string text;
  switch (v.vt) {
    case 0:
    case 1:
      text = "NULL";
      break;
    case 2:
      // Narrowed to the width of the type, so an i of 65535 shows as -1.
      text = std::to_string(static_cast<short>(v.i));
      break;
    case 3:
      text = std::to_string(static_cast<int>(v.i));
      break;
    case 4:
    case 5:
      text = format("%e", v.r);
      break;
    case 6:
    case 7:
    case 8:
      // These types carry a finished text in s, which is passed on unchanged.
      text = v.s;
      break;
    case 11:
      text = v.i != 0 ? "TRUE" : "FALSE";
      break;
    case 17: {
      char buf[8];
      // Only the lowest byte is shown, always with two digits: 10 gives 0x0A.
      std::snprintf(buf, sizeof buf, "0x%02hX", static_cast<unsigned short>(v.i & 0xFF));
      text = buf;
      break;
    }
    default: {
      const int base = v.vt & 0xFFF;
      // Types with no value format of their own show their name instead, so 20 gives VT_I8
      // whatever the number is. The flag test keeps array and pointer types out; their base name
      // is added further down.
      const char* name =
          (v.vt & ~0xFFF) == 0 &&
                  (base == 9 || base == 10 || base == 12 || base == 13 || base == 16 ||
                   (base >= 18 && base <= 31) || (base >= 64 && base <= 72))
              ? type_name(base)
              : nullptr;
      text = name ? name : "<Unknown>";
    }
  }
  const bool array = v.vt & 0x2000, byref = v.vt & 0x4000;
  // Assigned, not appended, to replace the placeholder from the switch: 0x2003 gives "Array of
  // VT_I4", and 0x6003 "Array of Pointer to VT_I4".
  if (array) text = "Array of ";
  if (byref) text += "Pointer to ";
  if (array || byref)
    if (const char* base = type_name(v.vt & 0xFFF)) text += base;
  return text;
}

// Accepts any number: one not listed comes back inside the text, as in "15 = = Unrecognized Type",
// so the dump still shows which code the driver reported.
std::string AdoTypeDescription(int type) {
  switch (type) {
    case 0:
      return "(adEmpty) No value was specified";
    case 2:
      return "(adSmallInt) A 2-byte signed integer";
    case 3:
      return "(adInteger) A 4-byte signed integer";
    case 4:
      return "(adSingle) A single-precision floating point value";
    case 5:
      return "(adDouble) A double-precision floating point value";
    case 6:
      return "(adCurrency) A currency value (8-byte signed integer scaled by 10,000)";
    case 7:
      return "(adDate) A Date value";
    case 8:
      return "(adBSTR) A null-terminated character string (Unicode)";
    case 9:
      return "(adIDispatch) A pointer to an IDispatch interface on an OLE object";
    case 10:
      return "(adError) A 32-bit Error code";
    case 11:
      return "(adBoolean) A Boolean value";
    case 12:
      return "(adVariant) An OLE Automation Variant";
    case 13:
      return "(adIUnknown) A pointer to an IUnknown interface on an OLE object";
    case 14:
      return "(adDecimal) An exact numeric value with a fixed precision and scale";
    case 16:
      return "(adTinyInt) A 1-byte signed integer";
    case 17:
      return "(adUnsignedTinyInt) A 1-byte unsigned integer";
    case 18:
      return "(adUnsignedSmallInt) A 2-byte unsigned integer";
    case 19:
      return "(adUnsignedInt) A 4-byte unsigned integer";
    case 20:
      return "(adBigInt) An 8-byte signed integer";
    case 21:
      return "(adUnsignedBigInt) An 8-byte unsigned integer";
    case 72:
      return "(adGUID) A globally unique identifier (GUID)";
    case 128:
      return "(adBinary) A binary value";
    case 129:
      return "(adChar) A String value";
    case 130:
      return "(adWChar) A null-terminated Unicode character string";
    case 131:
      return "(adNumeric) An exact numeric value with a fixed precision and scale";
    case 132:
      return "(adUserDefined) A user-defined variable";
    case 133:
      return "(adDBDate) A date value (yyyymmdd)";
    case 134:
      return "(adDBTime) A time value (hhmmss)";
    case 135:
      return "(adDBTimeStamp) A date-time stamp (yyyymmddhhmmss plus a fraction in billionths)";
    case 200:
      return "(adVarChar) A String value (Parameter object only)";
    case 201:
      return "(adLongVarChar) A long String value (Parameter object only)";
    case 202:
      return "(adVarWChar) A null-terminated Unicode character string (Parameter object only)";
    case 203:
      return "(adLongVarWChar) A long null-terminated string value (Parameter object only)";
    case 204:
      return "(adVarBinary) A binary value (Parameter object only)";
    case 205:
      return "(adLongVarBinary) A long binary value (Parameter object only)";
    default:
      return std::to_string(type) + " = = Unrecognized Type";
  }
}

// The first flag that matches decides, in the order tested: 0x200 | 0x400 gives "Read " alone.
// Each word ends in a blank, and no known flag gives an empty text.
std::string PropertyAttributesText(int attributes) {
  if (attributes & 0x1) return "Required ";
  if (attributes & 0x2) return "Optional ";
  if (attributes & 0x200) return "Read ";
  if (attributes & 0x400) return "Write ";
  return {};
}

// DumpProviderProperties passes 3, 4, 5 or 13 for the causes it can tell apart and 0 for the
// others, which lands in the default text.
std::string FileErrorText(int cause) {
  switch (cause) {
    case 2:
      return "The file could not be located.";
    case 3:
      return "All or part of the path is invalid.";
    case 4:
      return "The permitted number of open files was exceeded.";
    case 5:
      return "The file could not be accessed.";
    case 6:
      return "There was an attempt to use an invalid file handle.";
    case 7:
      return "The current working directory cannot be removed.";
    case 8:
      return "There are no more directory entries.";
    case 9:
      return "There was an error trying to set the file pointer.";
    case 10:
      return "There was a hardware error.";
    case 11:
      return "SHARE.EXE was not loaded, or a shared region was locked.";
    case 12:
      return "There was an attempt to lock a region that was already locked.";
    case 13:
      return "The disk is full.";
    case 14:
      return "The end of file was reached.";
    default:
      return "An unspecified error occurred.";
  }
}

// The underline is made as long as the title. Lines end in CR LF on every platform, so the file
// must be opened in binary mode or some systems would double the CR. Blocks after the first begin
// with an empty line to part them.
std::string properties_block(const std::string& object, const std::vector<Property>& props,
                             bool first) {
  const std::string title = "Properties Collection for the " + object + " object";
  std::string out = first ? "" : "\r\n";
  out += title + "\r\n" + std::string(title.size(), '-') + "\r\n\r\n";
  char num[16];
  for (size_t i = 0; i < props.size(); ++i) {
    const Property& p = props[i];
    // Three digits are a minimum: 1 gives 001, while 1000 is written in full.
    std::snprintf(num, sizeof num, "%03d", static_cast<int>(i + 1));
    out += std::string("Property ") + num + ": " + p.name + "\r\n";
    out += "\t\t  Type       = " + AdoTypeDescription(p.type) + "\r\n";
    // The property's name decides: a value under a secret key is replaced before it can reach the
    // file, and the mask has a fixed length, so it does not give away the value's.
    const std::string value =
        ConnectionString::is_secret_key(p.name) ? std::string("********") : VariantToText(p.value);
    out += "\t\t  Value      = " + value + "\r\n";
    out += "\t\t  Attributes = " + PropertyAttributesText(p.attributes) + "\r\n";
  }
  return out;
}

std::string dump_file_name(const std::string& temp_folder, const ProviderInfo& info) {
  std::string folder = temp_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Only the part before the first dot is used, so "Abc.Def.1" gives "Abc". With no dot find
  // returns npos and the whole name stays.
  const std::string provider = info.provider_name.substr(0, info.provider_name.find('.'));
  // Built from the provider and the database system alone: "/tmp/" with SQLite gives
  // "/tmp/[SQLite_SQLite].txt", and a later dump for the same pair replaces the file.
  std::string path = folder + "/[" + provider + "_" + info.dbms_name + "].txt";
  for (char& c : path)
    if (c == ' ') c = '_';
  return path;
}

// On success path names the file written; on failure message holds the reason, and path may
// already be set when the file could not be opened or written. The statement is really run,
// changes included, but no row is fetched.
bool DumpProviderProperties(Connection& connection, const std::string& statement,
                            const std::string& temp_folder, std::string& path,
                            std::string& message) {
  // Outlives the stream, which ends with the try block, so the statement is closed before the
  // properties are read.
  std::vector<ColumnInfo> columns;
  try {
    auto rs = connection.execute(statement);
    // Statements without columns are run and passed over, so "UPDATE ...; SELECT ..." describes
    // the SELECT. If none has columns the list stays empty and the dump is refused below.
    bool have = rs->next_result();
    while (have && rs->columns().empty()) have = rs->next_result();
    if (have) columns = rs->columns();
  } catch (const DriverError& e) {
    message = GetConnectionErrors(e.messages());
    return false;
  }
  if (columns.empty()) {
    message = "Query returned zero records/columns. Cannot dump provider properties.";
    return false;
  }
  path = dump_file_name(temp_folder, connection.info());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    // Opening for writing creates a missing file, so ENOENT points to a missing folder and is
    // reported as a bad path.
    const int cause = errno == ENOENT || errno == ENOTDIR ? 3
                      : errno == EACCES                   ? 5
                      : errno == EMFILE                   ? 4
                      : errno == ENOSPC                   ? 13
                                                          : 0;
    message = "File Path Name: <" + path + "> " + FileErrorText(cause);
    return false;
  }
  out << properties_block("Connection", connection.connection_properties(), true);
  out << properties_block(
      "Command",
      {{"Command Time Out", kInteger, Variant::integer(connection.command_timeout), 0x200 | 0x400},
       {"Command Text", kVarWChar, Variant::text(statement)}},
      false);
  out << properties_block(
      "Recordset",
      {{"Cache Size", kInteger, Variant::integer(connection.cache_size), 0x200 | 0x400},
       {"Cursor Type", kVarWChar, Variant::text("Forward only")},
       {"Lock Type", kVarWChar, Variant::text("Read only")}},
      false);
  // The check for an empty list above makes index 0 valid. One column stands for the result, hence
  // the fixed ordinal 1.
  const ColumnInfo& f = columns[0];
  out << properties_block("Field",
                          {{"Name", kVarWChar, Variant::text(f.name)},
                           {"Type", kInteger, Variant::integer(f.type)},
                           {"Type Name", kVarWChar, Variant::text(f.type_name)},
                           {"Ordinal", kInteger, Variant::integer(1)}},
                          false);
  // Closing writes out what is still buffered, so a write error may show only now and the stream
  // has to be tested afterwards. Any such error is reported as a full disk.
  out.close();
  if (!out) {
    message = "File Path Name: <" + path + "> " + FileErrorText(13);
    return false;
  }
  return true;
}

}  // namespace vk::sql
