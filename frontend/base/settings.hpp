// The front end's profile (QSettings, INI format, with the profile's section
// and value names), the option values read at start-up, config.vka and the
// folders of a run.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace vk::fe {

class Profile {
 public:
  Profile();
  int getInt(const QString& section, const QString& name, int def) const;
  QString getString(const QString& section, const QString& name, const QString& def = {}) const;
  void setInt(const QString& section, const QString& name, int value);
  void setString(const QString& section, const QString& name, const QString& value);
  void removeAll();  // the user's whole profile tree
  QString fileName() const { return settings_->fileName(); }
  void sync() { settings_->sync(); }

 private:
  std::unique_ptr<QSettings> settings_;
};

struct OptionValues {
  bool DemoWarningOff = false;
  bool BreakpointWarningOff = false;
  bool NameTruncationWarningOff = false;
  int OutputMode = 1;
  int HideGraph = 0;
  QString CurrentGraphSize = "800,600";
  QString CurrentGraphFontSize = "small";
  int DefaultLineThickness = 2;
  QString GraphBackgroundColour = "e0e6ef";
  QString GraphAreaColour = "ffffff";
  QString ConsoleBackColour = "Black";
  QString ConsoleFontColour = "White";
  QString ConsoleFontSize = "10";
};

// CVOSKETWApp::LoadOptionValues: default_output_mode is what RawOutput values
// other than 0 and 1 give.
OptionValues LoadOptionValues(const Profile& profile, int default_output_mode);
// 5 (binary128 engine) when Options\Performance QuadPrecision is set, else 4.
int UseQuadPrecision(const Profile& profile);

struct ConfigSettings {
  QString files_path, procedures_path, temp_folder;
  bool reset_user = false;
  QStringList errors;  // the critical-error messages; start-up ends after showing them
  bool empty_file = false;
};

// Reads config.vka (the first 2000 bytes, upper-cased). Only the given file is
// read: the caller passes the program data folder's or the user's configuration
// folder's file, never one of the current folder.
ConfigSettings ReadConfigFile(const QString& path);

// Where config.vka is looked for, in order.
QStringList config_file_candidates(const QString& program_folder);

// A folder of this program instance only (mode 0700), made under base (the
// system's temporary folder when empty); ends with '/'. Empty on failure.
QString make_private_temp_folder(const QString& base = {});

// The key workspace files are enciphered with: Options\Environment
// WorkspaceKey, at most 16 bytes. Files written under one key read only under
// the same key, so every installation that shares workspaces keeps the default.
inline constexpr const char* kDefaultWorkspaceKey = "VkW5";
std::string WorkspaceKey(const Profile& profile);

// CVOSKETWApp::AddToRecentFileList: a list of 10 entries, File1 newest; a path
// already among File1 to File4 leaves the list unchanged, and a path without
// a folder is never added.
void AddToRecentFileList(Profile& profile, const QString& path);
QStringList RecentFiles(const Profile& profile);

struct RunFolders;

struct Folders {
  QString TempFolder;     // private to this instance, ends with '/'
  QString ProgramFolder;  // ends with '/'
  QString UserFilesPath;  // empty when not set
  QString UserProceduresPath;
  QString userDocumentsFolder() const;  // ~/Documents/VOSKET/ (or empty)
  QString GetWorkingFolder(const QString& document_path) const;
  QString GetProcedureFolder(const QString& document_path) const;
};

}  // namespace vk::fe
