// Which window opens a file: decided from its extension and, for scripts and
// saved output, from its first lines. No widgets: the application opens the
// window the decision names.
#pragma once

#include <QString>

namespace vk::fe {

// Kinds by the document names of the windows.
inline const char* const kKindScript = "Script: ";
inline const char* const kKindFormattedOutput = "Output: ";
inline const char* const kKindTextOutput = "Output:  ";
inline const char* const kKindData = "Data: ";
inline const char* const kKindGraph = "GNUPlot";

enum class FileClass {
  None,
  Script,
  Procedure,
  Workspace,
  OldProject,
  Output,
  Data,
  Matrix,
  Spreadsheet,
  Graph,
  Other
};

FileClass ClassOfFile(const QString& path);  // by extension, letter case ignored
// A file without an extension, by what it holds: a workspace in clear text, a gnuplot
// script, formatted output, a matrix or a data file with a names row; None
// when it is none of these (or cannot be read).
FileClass ClassOfContent(const QString& path);

struct OpenDecision {
  enum Action { Refuse, OpenKind, OpenWorkspace, ConvertProject } action = Refuse;
  QString kind;                   // the window's kind for OpenKind
  QString title;                  // the window's title (the file name)
  bool matrix = false;            // a data window that holds a matrix
  bool output_in_script = false;  // a script file that holds engine output
  QString message;                // what to tell the user (refusals, output in a script file)
};

// File > Open, the command line and the desktop's open: a name without an
// extension opens by its content, and is refused when that says nothing;
// files that cannot be read are refused. A workspace item's script that holds
// engine output is told in the workspace's own words.
OpenDecision DecideOpen(const QString& path, bool workspace_item = false);
// The recent-file list's opener (no checks of content beyond saved output).
OpenDecision DecideOpenRecent(const QString& path);

// True when the file exists and one of its first 100 lines holds text.
bool FileHasText(const QString& path, const QString& text);
// A saved output file holds a formatted page: "</div>" after its first
// character within its first 500 bytes (letter case ignored).
bool IsFormattedOutputFile(const QByteArray& head);

// A link that a script or the engine asks the program to open: web pages
// only after the user has seen the address, local files only when they are
// documents the program opens itself, programs never.
struct LinkDecision {
  enum Action { Refuse, AskThenBrowse, OpenDocument } action = Refuse;
  QString target;   // the address, or the local file's path
  QString message;  // the question, or why the link is refused
};
LinkDecision DecideLink(const QString& target);

}  // namespace vk::fe
