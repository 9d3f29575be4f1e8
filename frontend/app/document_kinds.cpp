/*
 * Decides how a path or link is to be opened, without opening a window itself. A file is first put
 * into a class, by its extension or, for a name without a dot, by its first bytes. The class then
 * becomes a decision that holds an action, a document kind and sometimes a message for the user.
 * The two file openers share one mapping and differ in how they treat what it leaves over. Links
 * go through a stricter path that accepts web addresses and existing files of known classes.
 */
#include "frontend/app/document_kinds.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace vk::fe {

namespace {

// The result keeps its dot and is in lower case: "Run.Final.VKA" gives ".vka". Taking the file
// name first keeps a dot in a folder name from counting.
QString extension_of(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const int dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

const char* const kNoExtension =
    "This file has no file extension.  Please ensure the file has a valid VOSKET file extension";
const char* const kOutputInScript =
    "This file appears to contain VOSKET output. The .vka and .vkz file extensions should only be "
    "used for files containing VOSKET command statements so that the script editor can correctly "
    "process this file. This file will now be opened using the output editor.";
const char* const kOutputInScriptItem =
    "This file appears to contain VOSKET output. The .vka or .vkz file extensions should only be "
    "used for files containing only VOSKET command statements so that the script editor can "
    "correctly process this file. This file will now be opened using the output editor";

// Saved output: formatted or plain, from its first 500 bytes.
bool decide_output(const QString& path, OpenDecision& d) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // The refusal and its message are written into d, so a caller that ignores the false result
    // still passes on the right decision.
    d.action = OpenDecision::Refuse;
    d.message = QString("Can't open file %1, error = %2\n").arg(path).arg(int(f.error()));
    return false;
  }
  d.action = OpenDecision::OpenKind;
  d.kind = IsFormattedOutputFile(f.read(500)) ? kKindFormattedOutput : kKindTextOutput;
  return true;
}

}  // namespace

// Goes by the name alone and does not touch the disk. None means there is no dot at all; an
// unknown extension is Other, and callers treat the two differently.
FileClass ClassOfFile(const QString& path) {
  const QString e = extension_of(path);
  if (e.isEmpty()) return FileClass::None;
  if (e == ".vka" || e == ".vkz") return FileClass::Script;
  if (e == ".prc" || e == ".proc" || e == ".pro") return FileClass::Procedure;
  if (e == ".vkw") return FileClass::Workspace;
  if (e == ".vkp") return FileClass::OldProject;
  if (e == ".out") return FileClass::Output;
  if (QStringList{".vkd", ".dat", ".dta", ".txt", ".csv", ".prn"}.contains(e))
    return FileClass::Data;
  if (e == ".mtx") return FileClass::Matrix;
  if (QStringList{".xls", ".xlsx", ".xlsm"}.contains(e)) return FileClass::Spreadsheet;
  if (e == ".gnu") return FileClass::Graph;
  return FileClass::Other;
}

FileClass ClassOfContent(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return FileClass::None;
  // The tests below see at most this much and run from the most specific mark to the loosest, the
  // data test last.
  const QByteArray head = f.read(8192);
  f.close();
  // An enciphered workspace is not recognised; one in clear text is.
  if (head.contains("VOSKET:Workspace")) return FileClass::Workspace;
  // A zero byte marks the content as binary, which the text tests below could not judge. The
  // workspace mark has been looked for already, so it wins over this.
  if (head.contains('\0')) return FileClass::None;
  if (IsFormattedOutputFile(head)) return FileClass::Output;
  const QStringList lines = QString::fromLocal8Bit(head).split('\n', Qt::SkipEmptyParts);
  static const QRegularExpression gnuplot(
      R"(^\s*(#\s*VOSKET GLOBAL STYLES HEADER|s?plot\s|set\s+(term|output|title|xlabel)\b))");
  // One matching line anywhere in the head is enough, since a script may begin with comments or
  // other settings.
  for (const QString& l : lines)
    if (gnuplot.match(l).hasMatch()) return FileClass::Graph;
  static const QRegularExpression matrix(R"(^\s*\d+\s+BY\s+\d+\s+MATRIX\b)",
                                         QRegularExpression::CaseInsensitiveOption);
  if (!lines.isEmpty() && matrix.match(lines.front()).hasMatch()) return FileClass::Matrix;
  // Data: a row of names, then rows of numbers (the last line read may be cut).
  static const QRegularExpression separators(R"([\s,;]+)");
  // Allows a leading letter, "_" or "$" and optional quotes: "gdp" and $x1 pass, 1990 does not, so
  // a file that starts with numbers is not taken as data.
  static const QRegularExpression name(R"(^"?[A-Za-z_$][A-Za-z0-9_.$]*"?$)");
  if (lines.size() < 2) return FileClass::None;
  const QStringList names = lines.front().trimmed().split(separators, Qt::SkipEmptyParts);
  if (names.isEmpty()) return FileClass::None;
  for (const QString& n : names)
    if (!name.match(n).hasMatch()) return FileClass::None;
  const int rows = head.size() == 8192 ? int(lines.size()) - 1 : int(lines.size());
  for (int i = 1; i < rows; ++i) {
    const QStringList cells = lines[i].trimmed().split(separators, Qt::SkipEmptyParts);
    if (cells.isEmpty()) continue;
    for (const QString& c : cells) {
      bool number = false;
      c.toDouble(&number);
      // A single cell that is neither a number nor one of these two marks rejects the whole file.
      if (!number && c != "." && c != "NA") return FileClass::None;
    }
  }
  return FileClass::Data;
}

// The tag is matched in either case. It must come after the first byte, as position 0 does not
// count.
bool IsFormattedOutputFile(const QByteArray& head) { return head.toLower().indexOf("</div>") > 0; }

bool FileHasText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // Stops after 100 lines, so a large file costs little; text further down is not found. An
  // unreadable file counts as not having the text.
  for (int i = 0; i < 100 && !f.atEnd(); ++i)
    if (QString::fromLocal8Bit(f.readLine()).contains(text)) return true;
  return false;
}

namespace {

// The kinds both openers choose alike: scripts, workspaces, saved output,
// data, matrices and graphs. False for the classes they treat differently.
bool decide_common(FileClass c, const QString& path, OpenDecision& d) {
  // Set before the switch, so it also stands when false is returned and the caller then has just
  // the kind to choose.
  d.action = OpenDecision::OpenKind;
  switch (c) {
    case FileClass::Script:
    case FileClass::Procedure:
      d.kind = kKindScript;
      return true;
    case FileClass::Workspace:
      d.action = OpenDecision::OpenWorkspace;
      return true;
    case FileClass::Output:
      // The result can be ignored: for an unreadable file d already holds the refusal, and the
      // class has been dealt with either way.
      decide_output(path, d);
      return true;
    case FileClass::Data:
    case FileClass::Spreadsheet:
      d.kind = kKindData;
      return true;
    case FileClass::Matrix:
      d.kind = kKindData;
      d.matrix = true;
      return true;
    case FileClass::Graph:
      d.kind = kKindGraph;
      return true;
    default:
      return false;
  }
}

}  // namespace

OpenDecision DecideOpen(const QString& path, bool workspace_item) {
  OpenDecision d;
  d.title = QFileInfo(path).fileName();
  const bool bare = !d.title.contains('.');
  const FileClass c = bare ? ClassOfContent(path) : ClassOfFile(path);
  // Only a name without a dot can end here; a dotted name with an unknown extension is Other and
  // goes on below.
  if (bare && c == FileClass::None) {
    d.message = kNoExtension;
    return d;
  }
  // Must come before decide_common, which returns false for this class and would let the project
  // fall through to the text output kind.
  if (c == FileClass::OldProject) {
    d.action = OpenDecision::ConvertProject;
    return d;
  }
  if (!decide_common(c, path, d)) {
    const QString e = extension_of(path);
    d.kind = (e == ".f90" || e == ".for" || e == ".r") ? kKindScript : kKindTextOutput;
  }
  // Covers every file headed for the script editor, the source extensions above included. A .vka
  // file with "|_" on its 40th line opens as text output, together with the message.
  if (d.kind == kKindScript && FileHasText(path, "|_")) {
    d.kind = kKindTextOutput;
    d.output_in_script = true;
    d.message = workspace_item ? kOutputInScriptItem : kOutputInScript;
  }
  return d;
}

OpenDecision DecideOpenRecent(const QString& path) {
  OpenDecision d;
  d.title = QFileInfo(path).fileName();
  const FileClass c = d.title.contains('.') ? ClassOfFile(path) : ClassOfContent(path);
  // Unlike DecideOpen, this has no conversion, no message for unrecognised files and no search for
  // output in scripts: whatever is left over, an old project or a .r file too, opens as text
  // output.
  if (!decide_common(c, path, d)) d.kind = kKindTextOutput;
  return d;
}

LinkDecision DecideLink(const QString& raw) {
  LinkDecision d;
  const QString t = raw.trimmed();
  d.target = t;
  const QUrl url(t, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A web address without a host fails this test and ends in the message at the bottom.
  if ((scheme == "http" || scheme == "https") && url.isValid() && !url.host().isEmpty()) {
    d.action = LinkDecision::AskThenBrowse;
    // The question shows the same normalised address that is stored as the target, so the user
    // agrees to what would be opened.
    d.target = url.toString();
    d.message = "Open this address in your web browser?\n\n" + d.target;
    return d;
  }
  // A local file: a plain path or a file: address (a one-letter scheme is not one).
  QString path;
  // "C:/data/run.vka" parses with the scheme "c", so one letter is read as a drive and the whole
  // text as a path. Any longer scheme leaves path empty, which gives class None below.
  if (scheme == "file")
    path = url.toLocalFile();
  else if (scheme.size() <= 1)
    path = t;
  const FileClass c = path.isEmpty() ? FileClass::None : ClassOfFile(path);
  // Other is excluded, so a file with an extension outside the known classes is not opened from a
  // link, even if it exists.
  const bool document = c != FileClass::None && c != FileClass::Other;
  // Requires an existing regular file; a folder with a matching name is turned down.
  if (document && QFileInfo(path).isFile()) {
    d.action = LinkDecision::OpenDocument;
    d.target = QFileInfo(path).absoluteFilePath();
    return d;
  }
  d.message =
      "VOSKET opens only web addresses and its own documents; this link was not opened:\n\n" + t;
  return d;
}

}  // namespace vk::fe
