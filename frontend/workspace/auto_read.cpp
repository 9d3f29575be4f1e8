#include "frontend/workspace/auto_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/line_reader.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {

namespace {

QString qpath(const std::string& path) { return QString::fromLocal8Bit(path); }

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// A first line that begins with one of these holds data, not names.
bool starts_with_data_character(const std::string& line) {
  if (line.empty()) return false;
  static const std::string_view ascii = "0123456789-=+{}[]~#!\"$%^&*();:'@<,>.?/\\|`";
  if (ascii.find(line[0]) != std::string_view::npos) return true;
  // The pound sign, the not sign and the broken bar, as single bytes of the
  // old code page or in UTF-8.
  const auto b0 = static_cast<unsigned char>(line[0]);
  if (b0 == 0xA3 || b0 == 0xAC || b0 == 0xA6) return true;
  if (b0 == 0xC2 && line.size() > 1) {
    const auto b1 = static_cast<unsigned char>(line[1]);
    return b1 == 0xA3 || b1 == 0xAC || b1 == 0xA6;
  }
  return false;
}

// The longest line a names line may be: far more than the names of the
// most variables the engine holds take.
constexpr std::size_t kLongestNamesLine = std::size_t{1} << 20;

// The next line of a text file without its line end, read as a stream; false
// at the end, and false too (with `too_long` set) for a line longer than
// kLongestNamesLine, of which no more is read.
bool next_line(std::FILE* f, std::string& line, bool& too_long) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() >= kLongestNamesLine) {
      too_long = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The file opened for reading when it is a regular file; null for anything
// else (a device, a named pipe, a folder), which is opened without waiting
// for a writer and never read.
std::FILE* open_regular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "r");
  if (!f) ::close(fd);
  return f;
}

std::string folder_path(const std::string& path, const std::string& workspace_folder) {
  const PathParts p = SplitPath(path);
  return p.drive.empty() && p.dir.empty() ? workspace_folder + path : path;
}

struct DataItem {
  std::string title, location, input, type;
};

std::vector<DataItem> data_items(const std::string& text) {
  const Strings titles = GetFolderItemAttributes(text, "Data", "title");
  const Strings locations = GetFolderItemAttributes(text, "Data", "location");
  const Strings inputs = GetFolderItemAttributes(text, "Data", "input");
  const Strings types = GetFolderItemAttributes(text, "Data", "type");
  std::vector<DataItem> out;
  for (std::size_t i = 0; i < titles.size(); ++i)
    out.push_back({titles[i], locations[i], inputs[i], types[i]});
  return out;
}

}  // namespace

std::string WrapCommandLine(std::string_view text, std::size_t width) {
  if (width == 0 || text.size() <= width) return std::string(text);
  const std::size_t lead = text.find_first_not_of(' ');
  const bool comment = lead != std::string_view::npos && text[lead] == '*';
  std::string out;
  for (std::size_t p = 0; p < text.size(); p += width) {
    if (p > 0) {
      out += "&\r\n";
      if (comment) out += '*';
    }
    out += text.substr(p, width);
  }
  return out;
}

std::string BuildReadCommand(const std::string& path, bool names) {
  std::string line = "=READ(" + path + ") / ";
  if (names) line += "NAMES ";
  line += "EOF CLOSE\r\n";
  return WrapCommandLine(line, 70);
}

std::string BuildDeleteCommand(const std::vector<std::string>& names) {
  std::string out = "=?DELETE";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % 6 == 0) out += " &\r\n";
    out += ' ';
    out += names[i];
  }
  return out + "\r\n";
}

std::string ValidateDataFile(const std::string& path) {
  std::FILE* f = open_regular(path);
  if (!f) return "|";
  std::string line;
  bool too_long = false;
  if (!next_line(f, line, too_long) || line.empty()) {
    std::fclose(f);
    return "|";
  }
  // The "&" of each line continues the names on the next; each line's
  // marks go as it is added (linear in the names' length).
  auto without_marks = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
  };
  bool more = line.find('&') != std::string::npos;
  std::string joined = without_marks(line);
  while (more) {
    if (!next_line(f, line, too_long) || joined.size() + line.size() > kLongestNamesLine) {
      std::fclose(f);
      return "|";
    }
    more = line.find('&') != std::string::npos;
    joined += without_marks(line);
  }
  std::fclose(f);
  std::string names = trimmed(joined);
  if (starts_with_data_character(names)) return "|";
  // Runs of blanks become one.
  names.erase(
      std::unique(names.begin(), names.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      names.end());
  std::replace(names.begin(), names.end(), ' ', '|');
  return "|" + names + "|";
}

std::string GetMatrixDimensions(const std::string& path) {
  CSAStringFile reader(2048);
  if (!reader.Open(path)) return {};
  long rows = 0, columns = 0;
  std::string line, more;
  while (reader.ReadString(line) != 0) {
    while (line.find('&') != std::string::npos) {
      if (reader.ReadString(more) == 0) break;
      // Only the "&" of the line just joined is looked at next.
      std::replace(line.begin(), line.end(), '&', ' ');
      line += more;
    }
    std::replace(line.begin(), line.end(), '&', ' ');
    line = trimmed(line);
    if (line.empty()) continue;
    ++rows;
    long count = 0;
    for (std::size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c == '\r' || c == '\n') break;
      if (std::isdigit(static_cast<unsigned char>(c))) {
        ++count;
        const std::size_t blank = line.find(' ', i);
        if (blank == std::string::npos) break;
        i = blank;
      } else {
        ++i;
      }
    }
    columns = std::max(columns, count);
  }
  reader.Close();
  return "rows=" + std::to_string(rows) + " cols=" + std::to_string(columns);
}

bool CheckFileExists(const std::string& path) {
  return !path.empty() && QFileInfo::exists(qpath(path));
}

bool IsFileLocked(const std::string& path) {
  std::FILE* f = open_regular(path);
  if (!f) return true;
  std::fclose(f);
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadablePathText(std::string_view path) {
  return path.find_first_of("\r\n)") == std::string_view::npos;
}

AutoReadResult BuildAutoRead(const std::string& text, const std::string& workspace_folder,
                             const ConnectionDataset& connection_dataset) {
  AutoReadResult r;
  for (const DataItem& item : data_items(text)) {
    if (item.input != "1") continue;
    const bool connection = item.type == "Connection";
    std::string path = item.location;
    if (connection) {
      path = connection_dataset ? connection_dataset(item.title, item.location) : std::string();
      if (path.empty()) continue;
    }
    path = folder_path(path, workspace_folder);
    if (!CheckFileExists(path)) {
      r.missing = true;
      r.messages.push_back(
          {kIconStop,
           connection
               ? "The dataset used the last time this connection was successful can not be "
                 "found. Please recreate the Connection and try again or unset the AutoREAD on "
                 "this connection.  Please correct before resubmitting."
               : "Workspace data file " + path +
                     " set for AutoREAD cannot be found.  Please correct before resubmitting."});
      continue;
    }
    // The path becomes engine command text: the engine ends the file name at
    // the first ")", and a line break would start a command of its own.
    if (!IsReadablePathText(path)) {
      r.messages.push_back({kIconStop, "Workspace data file " + path +
                                           " set for AutoREAD cannot be read: its name holds "
                                           "a line break or \")\".  Please rename the file "
                                           "before resubmitting."});
      continue;
    }
    // Only a file of data is read: a device (/dev/zero) never ends, a named
    // pipe waits for a writer, a folder holds no data.
    if (!IsRegularFile(path)) {
      r.messages.push_back({kIconStop, "Workspace data file " + path +
                                           " set for AutoREAD cannot be read: it is not a "
                                           "regular file (a device, a named pipe or a folder).  "
                                           "Please correct before resubmitting."});
      continue;
    }
    if (IsFileLocked(path)) continue;
    if (IsMatrixExtension(PathExtension(path))) {
      const std::string name = SplitPath(path).fname;
      std::string size = GetMatrixDimensions(path);
      std::transform(size.begin(), size.end(), size.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      r.lines += "=?DELETE " + name + "\r\n";
      r.lines += "=READ(" + path + ") " + name + " / BEG=1 " + size + " EOF CLOSE\r\n\r\n";
      continue;
    }
    const std::string names = ValidateDataFile(path);
    const bool with_names = names != "|";
    if (with_names) {
      std::vector<std::string> pieces;
      std::size_t from = 0;
      for (std::size_t bar; (bar = names.find('|', from)) != std::string::npos; from = bar + 1)
        pieces.push_back(names.substr(from, bar - from));
      r.lines += BuildDeleteCommand(pieces);
    }
    r.lines += BuildReadCommand(path, with_names);
  }
  return r;
}

std::string GetAutoReadDataList(const std::string& text, const std::string& workspace_folder) {
  std::string out = "|";
  for (const DataItem& item : data_items(text)) {
    if (item.input != "1" || IsMatrixExtension(PathExtension(item.location))) continue;
    const std::string path = item.location.empty() ? item.title : item.location;
    out += folder_path(path, workspace_folder) + "|";
  }
  return out;
}

std::string GetAutoReadMatrixList(const std::string& text) {
  std::string out = "|";
  for (const DataItem& item : data_items(text))
    if (item.input == "1" && IsMatrixExtension(PathExtension(item.location)))
      out += item.location + "|";
  return out;
}

}  // namespace vk::fe::ws
