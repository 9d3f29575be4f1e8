// AutoREAD: the engine lines that load the workspace's marked data items
// ("=?DELETE" of the names a data file brings, then "=READ(path) ..."), put
// ahead of a script run, the talk mode or an analysis script. Also the line
// wrapping of engine input and the checks of data and matrix files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vk::fe::ws {

// The text cut into pieces of width characters (every character counts, the
// final CR LF too), each piece but the last followed by "&" CR LF; the pieces
// of a comment line ("*" after leading blanks) after the first begin with "*".
std::string WrapCommandLine(std::string_view text, std::size_t width);

// "=READ(path) / [NAMES ]EOF CLOSE" CR LF, wrapped at 70.
std::string BuildReadCommand(const std::string& path, bool names);
// "=?DELETE" with the names, " &" CR LF before every sixth (from the first).
std::string BuildDeleteCommand(const std::vector<std::string>& names);
// The names line of a data file as "|A|B|"; "|" when the file has none,
// cannot be read, is not a regular file or its first line is too long to be
// a names line (it is read as a stream, never whole).
std::string ValidateDataFile(const std::string& path);
// "rows=r cols=c" of a matrix file; empty when it cannot be opened.
std::string GetMatrixDimensions(const std::string& path);
bool CheckFileExists(const std::string& path);
// True when the file cannot be opened for reading (read-only files are not
// locked: AutoREAD only reads them).
bool IsFileLocked(const std::string& path);
// True for a regular file (a link to one included): AutoREAD reads no
// device, named pipe or folder.
bool IsRegularFile(const std::string& path);
// True when the path can stand inside "=READ(...)": the engine ends the file
// name at the first ")" and a line break would end the command.
bool IsReadablePathText(std::string_view path);

struct AutoReadMessage {
  int icon;  // the message-box icon (MessageIcon of the engine host)
  std::string text;
};

struct AutoReadResult {
  std::string lines;  // CR LF-terminated engine input; empty when nothing loads
  std::vector<AutoReadMessage> messages;
  bool missing = false;  // a marked file could not be found
};

// A Connection item's data file: its title and stored location give the path
// to read, empty when there is none (it has told the user why).
using ConnectionDataset =
    std::function<std::string(const std::string& title, const std::string& location)>;

// The lines for every item of the Data folder whose input is "1". Bare file
// names lie in workspace_folder (ending in '/').
AutoReadResult BuildAutoRead(const std::string& text, const std::string& workspace_folder,
                             const ConnectionDataset& connection_dataset);

// "|" then each marked non-matrix item's path and "|"; and the same for the
// marked matrix items (locations as stored).
std::string GetAutoReadDataList(const std::string& text, const std::string& workspace_folder);
std::string GetAutoReadMatrixList(const std::string& text);

}  // namespace vk::fe::ws
