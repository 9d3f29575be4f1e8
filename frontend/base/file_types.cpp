/*
 * Installs and removes the desktop entry and MIME package in a user's data folder, sorts
 * extensions into classes, splits paths, and prepares the filters and names of the open and save
 * dialogs. Installing and removing both take their locations from DesktopFilePaths, so they agree
 * on the two files. The extension classes rest on one_of and EqualsNoCase, and EnsureExtension
 * combines them with SplitPath to correct a name. File kinds are plain numbers matched in three
 * separate switches, in GetFileFilters, GetDefaultExtension and EnsureExtension, so a new kind has
 * to be considered in each.
 */
#include "frontend/base/file_types.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "frontend/base/utility.hpp"

namespace vk::fe {

// Both texts must be defined inside vk::fe, where they are declared, and be zero-terminated, since
// their readers below find the end by the terminator.
extern const char* const kDesktopEntry;  // generated from resources/vosketw.desktop
extern const char* const kMimeTypes;     // generated from resources/vosket-mime.xml

namespace {
// Runs a desktop tool when it is installed; its failure only leaves a cache stale.
void refresh(const QString& tool, const QStringList& args) {
  const QString exe = QStandardPaths::findExecutable(tool);
  if (exe.isEmpty()) return;
  QProcess p;
  p.start(exe, args);
  // Blocks the caller for up to 20 seconds; a tool still running then is killed when p is
  // destroyed.
  p.waitForFinished(20000);
}
}  // namespace

DesktopFiles DesktopFilePaths(const QString& data_home) {
  const QDir d(data_home);
  return {d.filePath("applications/vosketw.desktop"), d.filePath("mime/packages/vosket.xml")};
}

QString DesktopEntryText(const QString& program) {
  // Backslashes are doubled before the other characters are escaped, or the backslashes those
  // escapes add would be doubled in the same pass. For /opt/a$b the first pass gives /opt/a\$b and
  // the second /opt/a\\$b.
  QString quoted = program;
  // Exec quoting: the path in double quotes, with \ " ` $ escaped.
  quoted.replace('\\', "\\\\").replace('"', "\\\"").replace('`', "\\`").replace('$', "\\$");
  // In a desktop file a backslash itself is escaped once more.
  quoted.replace('\\', "\\\\");
  QString text = QString::fromUtf8(kDesktopEntry);
  // The search text has to match the template's Exec line exactly; if the two drift apart, replace
  // changes nothing and the entry keeps the template's command.
  text.replace("Exec=vosketw %F", "Exec=\"" + quoted + "\" %F");
  return text;
}

QByteArray MimeTypesText() { return QByteArray(kMimeTypes); }

// The two files are handled independently: each is written only when absent, and its cache is
// refreshed only after a successful write. A failed write shows only as a path missing from the
// result. Since an existing entry stays, a later call with another program path leaves its Exec
// line as it was.
QStringList RegisterFileTypes(const QString& data_home, const QString& program) {
  const DesktopFiles f = DesktopFilePaths(data_home);
  QStringList written;
  if (!QFileInfo::exists(f.mime)) {
    QDir().mkpath(QFileInfo(f.mime).absolutePath());
    if (WriteTextFile(f.mime, MimeTypesText())) {
      written << f.mime;
      refresh("update-mime-database", {QDir(data_home).filePath("mime")});
    }
  }
  if (!QFileInfo::exists(f.desktop)) {
    QDir().mkpath(QFileInfo(f.desktop).absolutePath());
    if (WriteTextFile(f.desktop, DesktopEntryText(program).toUtf8())) {
      written << f.desktop;
      refresh("update-desktop-database", {QFileInfo(f.desktop).absolutePath()});
    }
  }
  return written;
}

QStringList DeleteAllUserEntries(const QString& data_home, const QString& profile_folder) {
  const DesktopFiles f = DesktopFilePaths(data_home);
  QStringList failed;
  for (const QString& path : {f.desktop, f.mime})
    if (QFileInfo::exists(path) && !QFile::remove(path)) failed << path;
  // This also runs when the package was absent from the start; only a failed removal skips it,
  // because the package is then still there.
  if (!failed.contains(f.mime)) refresh("update-mime-database", {QDir(data_home).filePath("mime")});
  // The empty name is ruled out first because QDir takes an empty path as the current directory,
  // which must not be removed.
  if (!profile_folder.isEmpty() && QFileInfo::exists(profile_folder) &&
      !QDir(profile_folder).removeRecursively())
    failed << profile_folder;
  return failed;
}

namespace {

bool one_of(std::string_view ext, std::initializer_list<std::string_view> list) {
  for (std::string_view e : list)
    if (EqualsNoCase(ext, e)) return true;
  return false;
}

}  // namespace

// Works byte by byte. The casts to unsigned char are needed because toupper is undefined for
// negative char values other than EOF.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsWorkspaceExtension(std::string_view e) { return one_of(e, {".vkw"}); }
bool IsScriptExtension(std::string_view e) { return one_of(e, {".vka", ".vkz", ".vosk"}); }
bool IsProcedureExtension(std::string_view e) { return one_of(e, {".proc", ".prc", ".pro"}); }
bool IsOutputExtension(std::string_view e) { return one_of(e, {".out"}); }
bool IsMatrixExtension(std::string_view e) { return one_of(e, {".mtx"}); }
bool IsGraphExtension(std::string_view e) { return one_of(e, {".gnu"}); }
// The classes overlap: .csv and .prn count as data here and also have tests of their own, so the
// order of tests matters to a caller that tells them apart.
bool IsDataExtension(std::string_view e) {
  return one_of(e, {".vkd", ".dat", ".dta", ".txt", ".text", ".csv", ".prn"});
}
bool IsCsvExtension(std::string_view e) { return one_of(e, {".csv"}); }
bool IsPrnExtension(std::string_view e) { return one_of(e, {".prn"}); }
bool IsExcelExtension(std::string_view e) { return one_of(e, {".xls", ".xlt", ".xlsx", ".xlsm"}); }
// The Excel extensions are not part of this test, so ".xlsx" gives false, while ".csv" and ".prn"
// pass through the data class.
bool IsKnownFileExtension(std::string_view e) {
  return IsWorkspaceExtension(e) || IsScriptExtension(e) || IsProcedureExtension(e) ||
         IsOutputExtension(e) || IsMatrixExtension(e) || IsDataExtension(e) || IsGraphExtension(e);
}
bool IsDataItemType(std::string_view t) {
  for (std::string_view w : {"Connection", "Data", "DataLink", "ExcelLink", "SQL"})
    if (t == w) return true;
  return false;
}

// Splits at the last slash, then at the last dot of the name: "/home/u/a.b.vkd" gives dir
// "/home/u/", fname "a.b" and ext ".vkd". Input beyond kMaxPathBytes is cut off before splitting.
PathParts SplitPath(std::string_view path) {
  PathParts p;
  p.path = std::string(path.substr(0, kMaxPathBytes));
  const std::string& s = p.path;
  const std::size_t slash = s.rfind('/');
  const std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
  if (slash != std::string::npos) p.dir = s.substr(0, slash + 1);
  // Searching the name alone keeps a dot in a folder from counting, so "/x.d/file" has no
  // extension. A name such as ".profile" becomes all extension with an empty fname.
  const std::size_t dot = name.rfind('.');
  p.fname = dot == std::string::npos ? name : name.substr(0, dot);
  if (dot != std::string::npos) p.ext = name.substr(dot);
  // A network path: the server and the share come out of the folder.
  if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
    // The last slash is at index 1 or later here, so dir holds at least two characters and
    // substr(2) cannot throw. For "//srv/share/d/f.txt" rest starts as "srv/share/d/", the server
    // is "srv", and rest becomes "/share/d/".
    std::string rest = p.dir.substr(2);
    std::size_t cut = rest.find('/');
    p.server = rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut);
    p.dir = rest;
    if (!rest.empty()) {
      // The search starts at 1 to pass the slash in front of the share. With "/share/d/" cut is 6,
      // so the share is the five characters "share" and dir becomes "/d/"; without a second slash
      // dir ends up empty.
      cut = rest.find('/', 1);
      p.share = rest.substr(1, cut == std::string::npos ? std::string::npos : cut - 1);
      p.dir = cut == std::string::npos ? std::string() : rest.substr(cut);
    }
  }
  return p;
}

std::string GetPathDirectory(const PathParts& p) { return p.dir; }
std::string GetPathFolder(const PathParts& p) { return p.drive + p.dir; }
std::string GetPathStem(const PathParts& p) { return p.drive + p.dir + p.fname; }
std::string GetPathFileName(const PathParts& p) { return p.fname + p.ext; }

// Each kind is a string of letters, and each letter picks one row of the table. The order of the
// letters is the order of the filters, which EnsureExtension relies on when it takes a filter
// number: kind 13 is "SR", so 1 means scripts and 2 procedures. A kind without a case gives an
// empty list.
std::vector<std::pair<std::string, std::string>> GetFileFilters(int kind) {
  static const std::pair<char, std::pair<const char*, const char*>> filters[] = {
      {'A',
       {"All VOSKET Items (*.vkw; *.vkp; *.vka; *.vkz; *.prc; *.pro; *.proc; *.out; *.vkd; "
        "*.dat; *.txt; *.dta; *.mtx; *.gnu)",
        "*.vkw; *.vkp; *.vka; *.vkz; *.prc; *.pro; *.proc; *.out; *.vkd; *.dat; *.txt; *.dta; "
        "*.mtx; *.gnu"}},
      {'B',
       {"All VOSKET Files "
        "(*.vka;*.vkz;*.prc;*.proc;*.pro;*.out;*.vkd;*.dat;*.txt;*.dta;*.mtx;*.gnu)",
        "*.vka;*.vkz;*.prc;*.pro;*.proc;*.pro;*.out;*.vkd;*.dat;*.txt;*.dta;*.mtx;*.gnu"}},
      {'W', {"VOSKET Workspaces (*.vkw)", "*.vkw"}},
      {'P', {"VOSKET 9 and 10 Project Files (*.vkp)", "*.vkp"}},
      {'S', {"VOSKET Scripts (*.vka; *.vkz)", "*.vka;*.vkz"}},
      {'R', {"VOSKET Procedures (*.prc;*.proc;*.pro)", "*.prc;*.proc;*.pro"}},
      {'O', {"VOSKET Output (*.out)", "*.out"}},
      {'G', {"VOSKET Graphs (*.gnu)", "*.gnu"}},
      {'N', {"PNG Format (*.png)", "*.png"}},
      {'D', {"VOSKET Data (*.vkd;*.dat;*.txt;*.dta)", "*.vkd;*.dat;*.txt;*.dta"}},
      {'M', {"VOSKET Matrices (*.mtx)", "*.mtx"}},
      {'X', {"Microsoft Excel (*.xls,*.xls*)", "*.xls;*.xls*"}},
      {'C', {"Formatted Text Data (Comma separated) (*.csv)", "*.csv"}},
      {'T', {"Formatted Text Data (Space delimited) (*.prn)", "*.prn"}},
      {'F', {"All Files (*.*)", "*.*"}},
  };
  const char* letters = "";
  switch (kind) {
    case 0:
      letters = "AWPSROGDMXCTF";
      break;
    case 1:
      letters = "BSROGDMCT";
      break;
    case 2:
      letters = "W";
      break;
    case 4:
      letters = "DMCT";
      break;
    case 5:
      letters = "MCT";
      break;
    case 10:
      letters = "GN";
      break;
    case 11:
      letters = "S";
      break;
    case 12:
      letters = "O";
      break;
    case 13:
      letters = "SR";
      break;
    case 14:
      letters = "R";
      break;
    case 15:
      letters = "G";
      break;
    case 16:
      letters = "D";
      break;
    case 17:
      letters = "M";
      break;
    default:
      break;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* l = letters; *l; ++l)
    for (const auto& f : filters)
      if (f.first == *l) out.emplace_back(f.second.first, f.second.second);
  return out;
}

std::string FileDialogFilters(int kind) {
  std::string out;
  for (const auto& filter : GetFileFilters(kind)) {
    const std::string& text = filter.first;
    // The last " (" is taken because a description can have parentheses of its own, as in "(Comma
    // separated) (*.csv)". Every table text must end in such a list, or the positions below are
    // wrong.
    const std::size_t open = text.rfind(" (");
    // The description's own list, its ";" and "," separators made blanks.
    std::string list;
    // For "VOSKET Scripts (*.vka; *.vkz)" open is 14 and the size 29, so this walks the 12
    // characters from 16 and leaves out the closing parenthesis.
    for (char c : text.substr(open + 2, text.size() - open - 3)) {
      if (c == ';' || c == ',') c = ' ';
      // Drops leading and repeated blanks, so both ";" and "; " end up as one blank between
      // patterns.
      if (c == ' ' && (list.empty() || list.back() == ' ')) continue;
      list += c;
    }
    while (!list.empty() && list.back() == ' ') list.pop_back();
    if (!out.empty()) out += ";;";
    out += text.substr(0, open) + " (" + list + ")";
  }
  return out;
}

// The result includes the dot. Kinds without a case here give an empty string, even where
// EnsureExtension has an extension for them, as for kinds 4 and 14.
std::string GetDefaultExtension(int kind) {
  switch (kind) {
    case 2:
      return ".vkw";
    case 11:
    case 13:
      return ".vka";
    case 12:
      return ".out";
    case 15:
      return ".gnu";
    case 16:
      return ".vkd";
    case 17:
      return ".mtx";
    default:
      return {};
  }
}

// Replaces an extension that does not fit rather than adding to it: "run.txt" with kind 11 becomes
// "run.vka". One that fits stays as typed, so "RUN.VKA" is unchanged, and an unlisted kind leaves
// the path alone.
void EnsureExtension(std::string& path, int kind, int filter) {
  const PathParts p = SplitPath(path);
  const std::string& e = p.ext;
  // Empty means that the path is kept; it is rebuilt at the end only when a case has set this.
  std::string forced;
  auto unless = [&](bool keep, const char* ext) {
    if (!keep) forced = ext;
  };
  switch (kind) {
    case 2:
      unless(IsWorkspaceExtension(e), ".vkw");
      break;
    case 4:
      unless(IsDataExtension(e), ".vkd");
      break;
    case 5:
      unless(IsMatrixExtension(e), ".mtx");
      break;
    case 10: {
      static const char* const by_filter[] = {".gnu", ".png", ".tif", ".bmp"};
      // The range check guards the array index. Filter 2 turns "plot.gnu" into "plot.png", and a
      // number outside 1 to 4 leaves the name as it is.
      if (filter >= 1 && filter <= 4)
        unless(EqualsNoCase(e, by_filter[filter - 1]), by_filter[filter - 1]);
      break;
    }
    case 11:
      unless(IsScriptExtension(e), ".vka");
      break;
    case 12:
      unless(IsOutputExtension(e), ".out");
      break;
    case 13:
      if (filter == 1) unless(IsScriptExtension(e), ".vka");
      if (filter == 2) unless(IsProcedureExtension(e), ".prc");
      break;
    case 14:
      unless(IsProcedureExtension(e), ".prc");
      break;
    case 15:
      unless(IsGraphExtension(e), ".gnu");
      break;
    case 16:
      // The Matrices filter gives a matrix file, which the data rule then
      // leaves alone (it would otherwise turn every matrix name into .vkd).
      if (filter == 2)
        unless(IsMatrixExtension(e), ".mtx");
      else
        unless(IsDataExtension(e), ".vkd");
      break;
    case 18:
      unless(IsExcelExtension(e), ".xlsx");
      break;
    case 19:
      unless(IsPrnExtension(e), ".prn");
      break;
    case 20:
      unless(IsCsvExtension(e), ".csv");
      break;
    case 21:
      unless(EqualsNoCase(e, ".png"), ".png");
      break;
    case 22:
      unless(EqualsNoCase(e, ".tif"), ".tif");
      break;
    case 23:
      unless(EqualsNoCase(e, ".bmp"), ".bmp");
      break;
    default:
      break;
  }
  if (!forced.empty()) path = p.drive + p.dir + p.fname + forced;
}

// Takes the text before the first dot, and after the first colon if that comes earlier. In
// "Script: a.vka" the colon is at 6 and the dot at 9, so the two characters from 7 are taken and
// trimmed to "a". Without a dot, the text before the colon is the stem.
std::string GetTitleStem(std::string_view title) {
  const std::size_t dot = title.find('.'), colon = title.find(':');
  std::string_view stem = title;
  if (dot != std::string_view::npos) {
    if (colon == std::string_view::npos || colon > dot)
      stem = title.substr(0, dot);
    else
      stem = title.substr(colon + 1, dot - colon - 1);
  } else if (colon != std::string_view::npos) {
    stem = title.substr(0, colon);
  }
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!stem.empty() && space(stem.back())) stem.remove_suffix(1);
  while (!stem.empty() && space(stem.front())) stem.remove_prefix(1);
  return std::string(stem);
}

QString FilterExtension(const QString& filter) {
  const int open = filter.indexOf('('), close = filter.indexOf(')', open + 1);
  // A filter without parentheses is read as a bare pattern list, so "*.vkd" gives "vkd".
  const QString patterns = open < 0 || close < 0 ? filter : filter.mid(open + 1, close - open - 1);
  // value(0) gives an empty string when there is no pattern at all, which the next test then turns
  // into an empty result.
  const QString first = QString(patterns).replace(';', ' ').split(' ', Qt::SkipEmptyParts).value(0);
  if (!first.startsWith("*.")) return {};
  const QString ext = first.mid(2);
  // A pattern such as "*.*" or "*.x?" names no one extension.
  for (QChar c : ext)
    if (!c.isLetterOrNumber() && c != '_') return {};
  return ext;
}

QString WithFilterExtension(const QString& path, const QString& filter) {
  const QString name = QFileInfo(path).fileName();
  const QString ext = FilterExtension(filter);
  // A dot anywhere in the name counts as an extension, so "run.v1" is returned unchanged; unlike
  // EnsureExtension, this never replaces one.
  if (name.isEmpty() || ext.isEmpty() || name.contains('.')) return path;
  return path + '.' + ext;
}

}  // namespace vk::fe
