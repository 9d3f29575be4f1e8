/*
 * Reads and edits gnuplot scripts held as byte strings, and copies scripts together with the data
 * files they name. The setting functions fill a %s pattern through FormatStdString and end in
 * Matches, ExtractGroup or ReplaceMatches, which hold the length limit and the case-insensitive
 * matching; several edits fall back to InsertBeforePlot when the setting has no line yet.
 * NormaliseQuotes turns plain apostrophe strings into double-quoted ones, which FindDataReferences
 * needs, since it looks for double quotes alone. CopyWithDataTo joins the file steps: copy the
 * script, collect and rename its references, copy the data, write the script.
 */
#include "frontend/graphs/gnuplot_script.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "frontend/base/utility.hpp"

namespace vk::fe::GnuplotScript {

// --- Byte-string helpers -----------------------------------------------------

std::string FormatStdString(const char* format, ...) {
  if (!format) return {};
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args while measuring the length, so the real write needs its own
  // copy.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  // An empty search text is found without moving at forward, so the loop below would not end.
  if (from.empty()) return text;
  std::string out;
  std::size_t at = 0;
  for (std::size_t p; (p = text.find(from, at)) != std::string::npos; at = p + from.size())
    out.append(text, at, p - at).append(to);
  return out.append(text, at, std::string::npos);
}

static std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int FindNoCase(const std::string& text, const std::string& needle, int start) {
  if (text.empty() || needle.empty() || needle.size() > text.size() || start < 0) return -1;
  const std::size_t p = lower(text).find(lower(needle), static_cast<std::size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

// Takes and returns positions counted from 1. For a one-character needle the result is thus the
// zero-based index just after it: a quote at index 5 gives 6, which FindDataReferences uses as the
// start of the name.
int ReverseFindNoCase(const std::string& text, const std::string& needle, int position) {
  if (text.empty() || needle.empty()) return -1;
  // The occurrence must lie wholly within the first position - 1 characters.
  const long within = std::min<long>(position - 1, static_cast<long>(text.size()));
  if (within < static_cast<long>(needle.size())) return -1;
  const std::size_t p =
      lower(text.substr(0, static_cast<std::size_t>(within))).rfind(lower(needle));
  return p == std::string::npos ? -1 : static_cast<int>(p) + 1;
}

std::vector<std::string> SplitString(const std::string& text, char separator) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t at = 0;
  for (std::size_t p; (p = text.find(separator, at)) != std::string::npos; at = p + 1)
    out.push_back(text.substr(at, p - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

void TrimLeft(std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  text.erase(0, i);
}

void TrimRight(std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  text.resize(n);
}

// out/run.1.gnu gives dir out/, fname run.1 and ext .gnu; slash and dot are kept, so the parts
// join again by plain concatenation. Without a slash lastIndexOf gives -1, which leaves dir empty
// and takes the whole path as the name.
PathParts SplitPath(const QString& path) {
  PathParts p;
  p.path = path;
  if (path.isEmpty()) return p;
  const int slash = static_cast<int>(path.lastIndexOf('/'));
  p.dir = path.left(slash + 1);
  const QString name = path.mid(slash + 1);
  const int dot = static_cast<int>(name.lastIndexOf('.'));
  p.fname = dot < 0 ? name : name.left(dot);
  p.ext = dot < 0 ? QString() : name.mid(dot);
  return p;
}

QString GetPathDirectory(const PathParts& parts) { return parts.dir; }
QString GetPathFileName(const PathParts& parts) { return parts.fname + parts.ext; }

// --- Regular expressions -------------------------------------------------------

namespace {

// Texts are bytes; Latin-1 maps each byte to one character and back.
QString q(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
std::string b(const QString& s) { return s.toLatin1().toStdString(); }

// A case-insensitive expression in which "." stops at CR as well as LF, as
// the ECMAScript grammar has it.
bool compile(const std::string& pattern, QRegularExpression& re) {
  // The newline verb counts only at the very start of a pattern, so it goes before the caller's
  // text.
  re.setPattern("(*ANYCRLF)" + q(pattern));
  re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
  return re.isValid();
}

bool too_long(const std::string& text) { return text.size() > kMaxScriptText; }

// The replacement template with its groups named by "$n" (one or two
// digits, as far as such a group exists), "$&" and "$$"; "%s" is the value.
void expand(const std::string& templ, const QRegularExpressionMatch& m, int groups,
            const std::string& value, std::string& out) {
  for (std::size_t i = 0; i < templ.size(); ++i) {
    const char c = templ[i];
    if (c == '%' && i + 1 < templ.size() && templ[i + 1] == 's') {
      // The value goes in as it stands: a $ or %s inside it is not expanded.
      out += value;
      ++i;
    } else if (c == '$' && i + 1 < templ.size()) {
      const char d = templ[i + 1];
      if (d == '$') {
        out += '$';
        ++i;
      } else if (d == '&') {
        out += b(m.captured(0));
        ++i;
      } else if (std::isdigit(static_cast<unsigned char>(d))) {
        int n = d - '0';
        std::size_t used = 2;
        if (i + 2 < templ.size() && std::isdigit(static_cast<unsigned char>(templ[i + 2]))) {
          const int two = n * 10 + (templ[i + 2] - '0');
          // Two digits count as one number only when that group exists: with 3 groups, $12 is
          // group 1 followed by the character 2.
          if (two <= groups) n = two, used = 3;
        }
        if (n >= 1 && n <= groups) {
          out += b(m.captured(n));
          i += used - 1;
        } else {
          out += c;
        }
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
}

}  // namespace

bool Matches(const std::string& text, const std::string& pattern) {
  QRegularExpression re;
  if (too_long(text) || !compile(pattern, re)) return false;
  return re.match(q(text)).hasMatch();
}

bool ExtractGroup(const std::string& text, const std::string& pattern, int group,
                  std::string& value) {
  QRegularExpression re;
  if (too_long(text) || !compile(pattern, re)) return false;
  const QRegularExpressionMatch m = re.match(q(text));
  if (!m.hasMatch()) return false;
  // A group number the pattern lacks yields an empty value but still true; without a match, value
  // is left alone.
  value = group <= re.captureCount() ? b(m.captured(group)) : std::string();
  TrimLeft(value);
  return true;
}

// True means the edit could be tried, not that anything matched; changed tells whether the text
// differs. False comes from an overlong text or an invalid pattern, and the text is then
// untouched.
bool ReplaceMatches(std::string& text, const std::string& pattern, const std::string& templ,
                    const std::string& value, bool* changed) {
  if (changed) *changed = false;
  QRegularExpression re;
  if (too_long(text) || !compile(pattern, re)) return false;
  const QString subject = q(text);
  std::string out;
  qsizetype at = 0;
  bool any = false;
  for (auto it = re.globalMatch(subject); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += b(subject.mid(at, m.capturedStart(0) - at));
    expand(templ, m, re.captureCount(), value, out);
    at = m.capturedEnd(0);
    any = true;
  }
  if (!any) return true;
  out += b(subject.mid(at));
  // Must be compared before the move below takes the contents of out.
  if (changed) *changed = out != text;
  text = std::move(out);
  return true;
}

std::string EscapeRegex(const std::string& text) { return b(QRegularExpression::escape(q(text))); }

// --- Patterns and words ----------------------------------------------------------

namespace {

const std::string kSet = "set";
const std::string kUnset = "unset";
// Words put into these patterns act as regular expressions themselves; literal text has to go
// through EscapeRegex first, as SetOption does with a found line.
const char* const kFindLine = "(.*%s.*)";
// The line break before the line belongs to the match, so the line goes as a whole, along with
// blank lines above it. A line at the very start of the text has no such break and does not match.
const char* const kRemoveLines = "(\\r\\n|\\n)(\\s*).*%s.*";
const char* const kPlotLine = "(\\r\\n|\\n)(\\s*)(s?plot)";
const char* const kHasOption = "(%s)(.*)( %s)";
const char* const kHasOptionNumber = "(%s)(.*)( %s)( \\d+)";
const char* const kOptionValue = "(%s)(.*)( %s)(\\s*)( [\\w\\.\\+-]+)";
// Group 6 is the text between the quotes; it cannot contain a double quote or an opening square
// bracket.
const char* const kQuoted = "(%s)(.*)(%s)(\\s+)(%s)([^\"[]*)(%s)";
const char* const kWholeLine = "(%s)(.*)";
const char* const kRemoveOption = "(\\n)(\\s*)(%s)(.*)( %s)(.*)";
const char* const kQuoteAlternative = "\"|'";

}  // namespace

bool FindLine(const std::string& text, const std::string& word, std::string& line) {
  return ExtractGroup(text, FormatStdString(kFindLine, word.c_str()), 1, line);
}

bool IsSettingOn(const std::string& text, const std::string& name) {
  std::string line;
  // The pattern for set also matches inside unset, so the unset line must be looked for first;
  // wherever it stands, it wins.
  if (FindLine(text, kUnset + " " + name, line)) return false;
  return FindLine(text, kSet + " " + name, line);
}

std::string GetOptionValue(const std::string& text, const std::string& setting,
                           const std::string& option) {
  std::string value;
  if (!ExtractGroup(text, FormatStdString(kOptionValue, setting.c_str(), option.c_str()), 5, value))
    return {};
  return value;
}

bool HasOption(const std::string& text, const std::string& setting, const std::string& option) {
  return Matches(text, FormatStdString(kHasOption, setting.c_str(), option.c_str()));
}

bool HasOptionNumber(const std::string& text, const std::string& setting,
                     const std::string& option) {
  return Matches(text, FormatStdString(kHasOptionNumber, setting.c_str(), option.c_str()));
}

bool RemoveLines(std::string& text, const std::string& phrase) {
  return ReplaceMatches(text, FormatStdString(kRemoveLines, phrase.c_str()), "", "");
}

// Group 5, the option with its leading blank, is left out of the template: removing box from set
// key box left gives set key left. The setting must begin a line that follows a line break.
bool RemoveOption(std::string& text, const std::string& setting, const std::string& option) {
  return ReplaceMatches(text, FormatStdString(kRemoveOption, setting.c_str(), option.c_str()),
                        "$1$2$3$4$6", "");
}

// The break and indentation before the plot command are used twice, so the new line stands above
// it with the same indentation. Each matching plot or splot line gets one, and a script without a
// match stays as it was, still with true.
bool InsertBeforePlot(std::string& text, const std::string& line) {
  return ReplaceMatches(text, kPlotLine, "$1$2%s$1$2$3", line);
}

bool SetSettingOnOff(std::string& text, const std::string& name, const std::string& set_line,
                     bool on) {
  // The unset lines go first, because the search for set below would also find them. Switching off
  // keeps the set line with its options and adds an unset line before the plot. The result speaks
  // of the insertion only: the text may have lost unset lines even when it is false.
  RemoveLines(text, kUnset + " " + name);
  std::string line;
  const bool has_set = FindLine(text, kSet + " " + name, line);
  if (on) return has_set ? false : InsertBeforePlot(text, set_line);
  return has_set ? InsertBeforePlot(text, kUnset + " " + name) : false;
}

bool SetOption(std::string& text, const std::string& setting, const std::string& option,
               const std::string& value, const std::string& whole_line) {
  if (!option.empty()) {
    const std::string pattern = FormatStdString(kHasOption, setting.c_str(), option.c_str());
    // The value takes the place of the option word and the rest of the line stays: with option
    // xtics and value ytics, set grid xtics becomes set grid ytics.
    if (Matches(text, pattern)) return ReplaceMatches(text, pattern, "$1$2 %s", value);
  }
  std::string line;
  // The setting has a line but the option was not found or not given, so the value is appended:
  // set grid with value lw 2 becomes set grid lw 2. The line is escaped because dots or brackets
  // in it would act as pattern signs.
  if (FindLine(text, setting, line))
    return ReplaceMatches(text, FormatStdString(kWholeLine, EscapeRegex(line).c_str()), "$1$2 %s",
                          value);
  return InsertBeforePlot(text, whole_line);
}

bool ReplaceOrInsert(std::string& text, const std::string& setting, const std::string& pattern1,
                     const std::string& replacement1, const std::string& value1,
                     const std::string& pattern2, const std::string& replacement2,
                     const std::string& value2, const std::string& whole_line) {
  // Three cases in order: replace what pattern1 finds, insert whole_line if the setting has no
  // line, else rework the existing line with pattern2. An empty pattern2 leaves that line alone
  // and still returns true.
  if (Matches(text, pattern1)) return ReplaceMatches(text, pattern1, replacement1, value1);
  std::string line;
  if (!FindLine(text, setting, line)) return InsertBeforePlot(text, whole_line);
  if (pattern2.empty()) return true;
  return ReplaceMatches(text, pattern2, replacement2, value2);
}

std::string AxisName(int axis) {
  switch (axis) {
    case 0:
      return "x";
    case 1:
      return "y";
    case 2:
      return "z";
    default:
      return {};
  }
}

std::string RangeCommand(int axis) {
  return axis >= 0 && axis <= 2 ? kSet + " " + AxisName(axis) + "range" : std::string();
}

// Axis 3 has an empty name and so gives set tics, without an axis; RangeCommand stops at 2.
std::string TicsCommand(int axis) {
  return axis >= 0 && axis <= 3 ? kSet + " " + AxisName(axis) + "tics" : std::string();
}

std::string QuotedPattern(const std::string& start, const std::string& name) {
  return FormatStdString(kQuoted, start.c_str(), name.c_str(), kQuoteAlternative,
                         kQuoteAlternative);
}

std::string ReadLabel(const std::string& text, int kind) {
  static const char* const names[] = {"title", "xlabel", "ylabel", "zlabel"};
  if (kind < 0 || kind > 3) return {};
  std::string value;
  if (!ExtractGroup(text, QuotedPattern(kSet, names[kind]), 6, value)) return {};
  // Dropping a backslash can bring a blank to the front, so the left side is trimmed again
  // although ExtractGroup has done it once.
  RemoveBackslashes(value);
  TrimRight(value);
  TrimLeft(value);
  return value;
}

std::string GetLabel(const QString& path, int kind) {
  return ReadLabel(NormaliseQuotes(path), kind);
}

static std::string rectangle_colour(const std::string& text, const char* object) {
  std::string value;
  if (!ExtractGroup(text, QuotedPattern(kSet + " " + object, "rgbcolor"), 6, value)) return {};
  return ReplaceAll(value, "#", "");
}

std::string GetBackgroundColour(const std::string& text) {
  return rectangle_colour(text, "object 1 rectangle");
}

std::string GetAreaColour(const std::string& text) {
  return rectangle_colour(text, "object 2 rectangle");
}

void RemoveBackslashes(std::string& text) { text = ReplaceAll(text, "\\", ""); }

void PadLeadingDigit(std::string& text) {
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') text.insert(text.begin(), ' ');
}

// --- Files -------------------------------------------------------------------------

std::string NormaliseQuotesText(const std::string& text) {
  // Quote signs are exchanged one for one, so out keeps the length of text and the indexes i and j
  // hold in both.
  std::string out = text;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '#') {  // a comment runs to the end of its line
      while (i + 1 < n && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
    } else if (c == '"') {  // double quoted: backslash escapes, ends at the line end
      for (++i; i < n && text[i] != '"' && text[i] != '\n' && text[i] != '\r'; ++i)
        if (text[i] == '\\' && i + 1 < n && text[i + 1] != '\n') ++i;
      if (i < n && text[i] != '"') --i;  // unterminated: the line break is read again
    } else if (c == '\'') {
      // An apostrophe string ends at the next apostrophe that is not doubled.
      std::size_t j = i + 1;
      // Stays true while the content reads the same in either kind of quotes. A double quote,
      // backslash, backquote or doubled apostrophe would change its meaning, so 'run.dat' is
      // converted while 'it''s' is kept.
      bool plain = true;
      for (; j < n; ++j) {
        const char d = text[j];
        if (d == '\n' || d == '\r') break;
        if (d == '\'') {
          if (j + 1 < n && text[j + 1] == '\'') {
            plain = false;
            ++j;
            continue;
          }
          break;
        }
        if (d == '"' || d == '\\' || d == '`') plain = false;
      }
      if (j >= n || text[j] != '\'') continue;  // unterminated: left as it is
      if (plain) out[i] = out[j] = '"';
      i = j;
    }
  }
  return out;
}

std::string NormaliseQuotes(const QString& path) {
  const QByteArray bytes = ReadTextFile(path);
  return NormaliseQuotesText(std::string(bytes.constData(), std::size_t(bytes.size())));
}

QString GetPicturePath(const QString& path) {
  const PathParts p = SplitPath(path);
  return p.drive + p.dir + p.fname + ".png";
}

bool Save(const QString& path, const std::string& text) {
  const PathParts p = SplitPath(path);
  // File names are case-sensitive here: a script named .GNU (as the engine
  // names them) is saved under its own name, not beside it.
  const QString ext = p.ext.compare(".gnu", Qt::CaseInsensitive) == 0 ? p.ext : ".gnu";
  return WriteTextFile(p.drive + p.dir + p.fname + ext,
                       QByteArray(text.data(), qsizetype(text.size())));
}

// The order of the list decides, not the place in the text: with both .dat and .vkd present the
// answer is .dat, and FindDataReferences then follows that extension alone.
std::string FindDataExtension(const std::string& text) {
  for (const char* ext : {".gnu", ".dat", ".vkd"})
    if (FindNoCase(text, ext, 0) >= 0) return ext;
  return {};
}

void FindDataReferences(const std::string& text, std::vector<std::string>& names) {
  const std::string ext = FindDataExtension(text);
  if (ext.empty()) return;
  int at = 0;
  for (;;) {
    const int e = FindNoCase(text, ext, at);
    if (e < 0) return;
    // In plot "a.dat" the extension is at 7, the opening quote at 5 gives open = 6 and close is
    // 11, so the name is the 5 characters from 6.
    const int open = ReverseFindNoCase(text, "\"", e + 1);  // just after the quote
    const int close = FindNoCase(text, "\"", e);
    if (close < 0) return;
    // Only a name between quotes on one line is a file: an extension in a
    // comment or an unquoted word names none.
    const std::string name =
        open < 0 ? std::string() : text.substr(std::size_t(open), std::size_t(close - open));
    if (open < 0 || name.find_first_of("\r\n") != std::string::npos) {
      at = e + static_cast<int>(ext.size());
      continue;
    }
    names.push_back(name);
    at = close + 1;
  }
}

// File names use the file system's encoding, unlike the Latin-1 mapping of the pattern matching.
static QString from_bytes(const std::string& s) {
  return QFile::decodeName(QByteArray(s.data(), qsizetype(s.size())));
}

static std::string to_bytes(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Adds one name for each reference in the same order; CopyWithDataTo pairs the two lists by index.
void MakeUniqueDataNames(const QString& copy_path, const std::vector<std::string>& references,
                         std::vector<std::string>& new_names) {
  const QString folder = SplitPath(copy_path).dir;
  QStringList taken;
  for (const std::string& r : references)
    new_names.push_back(to_bytes(MakeUniqueFileName(folder + from_bytes(r), false, taken)));
}

QString CopyWithDataTo(const QString& source, const QString& destination, bool make_unique) {
  // Copying a script onto itself would first delete it.
  if (!make_unique &&
      QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
    return {};
  // The path returned here, not destination, names the copy from now on and settles the folder for
  // its data.
  const QString copy = CopyFileUnique(source, destination, make_unique);
  if (copy.isEmpty()) return {};
  const QString source_folder = SplitPath(source).dir;
  const QString copy_folder = SplitPath(copy).dir;
  std::string text = NormaliseQuotes(copy);
  std::vector<std::string> refs, names;
  FindDataReferences(text, refs);
  if (make_unique)
    MakeUniqueDataNames(copy, refs, names);
  else
    names = refs;
  for (std::size_t i = 0; i < refs.size() && i < names.size(); ++i)
    text = ReplaceAll(text, refs[i], names[i]);
  QStringList from, to;
  for (const auto& r : refs) from << from_bytes(r);
  for (const auto& n : names) to << from_bytes(n);
  // A data file copied onto itself would be lost: that copy is refused.
  bool onto_itself = false;
  // When names are kept, an absolute one leads to the same file from both folders, so it is
  // refused here too.
  for (int i = 0; i < from.size() && i < to.size(); ++i)
    if (QFileInfo(QDir(source_folder).filePath(from[i])).absoluteFilePath() ==
        QFileInfo(QDir(copy_folder).filePath(to[i])).absoluteFilePath())
      onto_itself = true;
  // CopyFileList must stay last, since it runs only when the checks before it pass. On failure the
  // copied script is removed, so none is left without its data.
  if (onto_itself || names.size() != refs.size() ||
      CopyFileList(from, to, source_folder.isEmpty() ? "." : source_folder,
                   copy_folder.isEmpty() ? "." : copy_folder) < 0) {
    QFile::remove(copy);
    return {};
  }
  if (!WriteTextFile(copy, QByteArray(text.data(), qsizetype(text.size())))) return {};
  return copy;
}

int CopyWithData(const QString& source, const QString& destination, bool make_unique) {
  return CopyWithDataTo(source, destination, make_unique).isEmpty() ? 0 : 1;
}

}  // namespace vk::fe::GnuplotScript
