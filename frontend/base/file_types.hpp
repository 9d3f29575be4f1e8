// The program's file types: the extension classes and file kinds of the open
// and save dialogs, the parts of a path, and on the desktop a .desktop entry
// and the shared-mime-info types of its documents, installed once into the
// user's data folder (never rewritten at later starts), and removed again by
// the clean-up switches.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vk::fe {

struct DesktopFiles {
  QString desktop;  // <data>/applications/vosketw.desktop
  QString mime;     // <data>/mime/packages/vosket.xml
};

DesktopFiles DesktopFilePaths(const QString& data_home);
// The entry text for a program (its Exec line names the program by full path).
QString DesktopEntryText(const QString& program);
QByteArray MimeTypesText();

// Writes the files that are missing and refreshes the desktop's caches of
// what it wrote; returns the files written (none when both were there).
QStringList RegisterFileTypes(const QString& data_home, const QString& program);
// Removes the desktop files and the user's profile folder; returns what could
// not be removed.
QStringList DeleteAllUserEntries(const QString& data_home, const QString& profile_folder);

// Extension classes: an extension with its dot, compared whole, letter case
// ignored.
bool IsWorkspaceExtension(std::string_view ext);
bool IsScriptExtension(std::string_view ext);
bool IsProcedureExtension(std::string_view ext);
bool IsOutputExtension(std::string_view ext);
bool IsMatrixExtension(std::string_view ext);
bool IsGraphExtension(std::string_view ext);
bool IsDataExtension(std::string_view ext);
bool IsCsvExtension(std::string_view ext);
bool IsPrnExtension(std::string_view ext);
bool IsExcelExtension(std::string_view ext);
bool IsKnownFileExtension(std::string_view ext);
// Workspace item types that hold data (compared exactly).
bool IsDataItemType(std::string_view type);

// The parts of a path (bytes of the local encoding; '/' separates folders).
// A path beginning with "//" names a network share: //server/share/dir/file.
inline constexpr std::size_t kMaxPathBytes = 4095;  // PATH_MAX less its NUL
struct PathParts {
  std::string path;   // the path as given, at most kMaxPathBytes
  std::string drive;  // always empty here (no drive letters)
  std::string dir;    // folder with leading and trailing '/', or empty
  std::string fname;  // file name without extension
  std::string ext;    // extension with its dot, or empty
  std::string share;  // share and server of a network path, else empty
  std::string server;
};
PathParts SplitPath(std::string_view path);
std::string GetPathDirectory(const PathParts& p);
std::string GetPathFolder(const PathParts& p);  // drive and dir
std::string GetPathStem(const PathParts& p);    // drive, dir and file name
std::string GetPathFileName(const PathParts& p);
// Shorthands on a path.
inline std::string PathFolder(std::string_view path) { return GetPathFolder(SplitPath(path)); }
inline std::string PathFileName(std::string_view path) { return GetPathFileName(SplitPath(path)); }
inline std::string PathExtension(std::string_view path) { return SplitPath(path).ext; }
// True when the two texts are equal with letters upper-cased.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The kinds of the open and save dialogs: their filters (description then
// pattern, pair by pair), the save dialog's default extension, and the
// extension a saved name is given (filter counts from 1).
enum FileKind : int {
  kFileKindAllItems = 0,
  kFileKindAllFiles = 1,
  kFileKindWorkspace = 2,
  kFileKindDataAndText = 4,
  kFileKindMatrixAndText = 5,
  kFileKindGraphOrPicture = 10,
  kFileKindScript = 11,
  kFileKindOutput = 12,
  kFileKindScriptOrProcedure = 13,
  kFileKindProcedure = 14,
  kFileKindGraph = 15,
  kFileKindDataOrMatrix = 16,
  kFileKindMatrix = 17,
  kFileKindSpreadsheet = 18,
  kFileKindPrn = 19,
  kFileKindCsv = 20,
  kFileKindPng = 21,
  kFileKindTif = 22,
  kFileKindBmp = 23,
};
std::vector<std::pair<std::string, std::string>> GetFileFilters(int kind);
// The kind's filters as a file dialog takes them, separated by ";;": each
// description with its patterns in parentheses separated by blanks ("VOSKET
// Scripts (*.vka *.vkz)"), since the dialog reads the patterns from there.
std::string FileDialogFilters(int kind);
std::string GetDefaultExtension(int kind);
void EnsureExtension(std::string& path, int kind, int filter);
// The extension a save dialog's filter gives a name typed without one: the
// first pattern's ("VOSKET Data Files (*.vkd *.dat)" gives "vkd"); empty for
// a filter of every file ("All Files (*)").
QString FilterExtension(const QString& filter);
// path with the chosen filter's extension added when its file name has
// none; any other path unchanged.
QString WithFilterExtension(const QString& path, const QString& filter);
// The stem of a window title: "Script: a.vka" gives "a".
std::string GetTitleStem(std::string_view title);

}  // namespace vk::fe
