// The graph-script model: a gnuplot script is one text, read and changed
// setting by setting through case-insensitive regular expressions, never
// parsed. Texts are byte strings (one char a byte, line ends as written);
// paths are QStrings. Readers return the value or its absent value (false, 0,
// -1 or an empty text); writers change the caller's text in place and return
// false only when a pattern failed.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "frontend/base/file_types.hpp"

namespace vk::fe::GnuplotScript {

// --- Byte-string helpers -----------------------------------------------------

// printf-style formatting into a byte string of any length.
std::string FormatStdString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
int FindNoCase(const std::string& text, const std::string& needle, int start);
int ReverseFindNoCase(const std::string& text, const std::string& needle, int position);
std::vector<std::string> SplitString(const std::string& text, char separator);
void TrimLeft(std::string& text);
void TrimRight(std::string& text);
using ::vk::fe::EqualsNoCase;  // frontend/base/file_types

// The parts of a path: folder (with its trailing separator), file name and
// extension (with its dot). There are no drive letters here, so drive stays
// empty; a path is never cut short.
struct PathParts {
  QString path, drive, dir, fname, ext;
};
PathParts SplitPath(const QString& path);
QString GetPathDirectory(const PathParts& parts);
QString GetPathFileName(const PathParts& parts);

// --- The text model ------------------------------------------------------------

// Longest text the regular expressions are run on; a longer one reads as
// holding no setting and is left unchanged by the writers.
constexpr std::size_t kMaxScriptText = 8u << 20;

std::string NormaliseQuotes(const QString& path);
// The quote normalising of a text already read: a string in apostrophes
// becomes one in double quotes unless that would change its meaning (it holds
// a double quote, a backslash, a backquote or a doubled apostrophe); double
// quoted strings and comments are left alone.
std::string NormaliseQuotesText(const std::string& text);
QString GetPicturePath(const QString& path);
bool Save(const QString& path, const std::string& text);
int CopyWithData(const QString& source, const QString& destination, bool make_unique);
// Re-reading the view's text after a copy: the path the copy was written to
// (empty when the copy failed).
QString CopyWithDataTo(const QString& source, const QString& destination, bool make_unique);
std::string FindDataExtension(const std::string& text);
void FindDataReferences(const std::string& text, std::vector<std::string>& names);
void MakeUniqueDataNames(const QString& copy_path, const std::vector<std::string>& references,
                         std::vector<std::string>& new_names);

bool FindLine(const std::string& text, const std::string& word, std::string& line);
bool ExtractGroup(const std::string& text, const std::string& pattern, int group,
                  std::string& value);
bool Matches(const std::string& text, const std::string& pattern);
// Every match of pattern replaced by the template, whose "$n" name groups and
// whose "%s" stands for value, inserted as it is.
bool ReplaceMatches(std::string& text, const std::string& pattern, const std::string& templ,
                    const std::string& value, bool* changed = nullptr);
bool IsSettingOn(const std::string& text, const std::string& name);
std::string GetOptionValue(const std::string& text, const std::string& setting,
                           const std::string& option);
bool HasOption(const std::string& text, const std::string& setting, const std::string& option);
bool HasOptionNumber(const std::string& text, const std::string& setting,
                     const std::string& option);
bool RemoveLines(std::string& text, const std::string& phrase);
bool RemoveOption(std::string& text, const std::string& setting, const std::string& option);
bool InsertBeforePlot(std::string& text, const std::string& line);
bool SetSettingOnOff(std::string& text, const std::string& name, const std::string& set_line,
                     bool on);
bool SetOption(std::string& text, const std::string& setting, const std::string& option,
               const std::string& value, const std::string& whole_line);
bool ReplaceOrInsert(std::string& text, const std::string& setting, const std::string& pattern1,
                     const std::string& replacement1, const std::string& value1,
                     const std::string& pattern2, const std::string& replacement2,
                     const std::string& value2, const std::string& whole_line);
std::string AxisName(int axis);
std::string RangeCommand(int axis);
std::string TicsCommand(int axis);
// The quoted-text pattern: start word, name, blanks and a quoted text (group 6).
std::string QuotedPattern(const std::string& start, const std::string& name);
std::string ReadLabel(const std::string& text, int kind);
std::string GetLabel(const QString& path, int kind);
std::string GetBackgroundColour(const std::string& text);
std::string GetAreaColour(const std::string& text);
void RemoveBackslashes(std::string& text);
void PadLeadingDigit(std::string& text);
// Regular-expression characters escaped, for a text matched literally.
std::string EscapeRegex(const std::string& text);

// --- Axis settings ---------------------------------------------------------------
bool GetTicsShown(const std::string& text);
bool HasTicsDirection(const std::string& text, int axis);
bool GetTicsRotate(const std::string& text, int axis);
bool GetTicsMirror(const std::string& text, int axis);
std::string GetTicsIncrement(const std::string& text, int axis);
bool GetLogScale(const std::string& text, int axis);
bool GetRangeReverse(const std::string& text, int axis);
bool GetGrid(const std::string& text);
bool GetBorder(const std::string& text);
bool SetTicsShown(std::string& text, int axis, bool flag);
bool SetTicsDirection(std::string& text, int axis, bool flag);
bool SetTicsRotate(std::string& text, int axis, bool flag);
bool SetTicsMirror(std::string& text, int axis, bool flag);
bool SetTicsIncrement(std::string& text, int axis, const std::string& increment);
bool SetAxisScale(std::string& text, int axis, const std::string& word);
bool RemoveLogScale(std::string& text, int axis);
bool RemoveRange(std::string& text, int axis);
bool SetRangeReverse(std::string& text, int axis, bool flag);
bool SetGrid(std::string& text, bool flag);
bool SetBorder(std::string& text, bool flag);

// --- Title, labels and fonts ----------------------------------------------------
// A label holding a quote, an apostrophe, a backquote or a control character
// is refused (false, text unchanged): it would end the string early or run a
// command.
bool SetLabel(std::string& text, int kind, const std::string& label);
bool GetFont(const std::string& text, int kind, std::string& face, std::string& size);
bool SetFont(std::string& text, int kind, const std::string& face, const std::string& size);

// --- Key ----------------------------------------------------------------------------
bool IsKeyOn(const std::string& text);
bool SetKeyOn(std::string& text, bool on);
int GetKeyBoxLineStyle(const std::string& text);
bool SetKeyBoxLineStyle(std::string& text, const std::string& number);
bool IsKeyHorizontal(const std::string& text);
bool SetKeyHorizontal(std::string& text, bool horizontal);
bool IsKeyOutside(const std::string& text);
bool SetKeyOutside(std::string& text, bool outside);
std::string GetKeyPosition(const std::string& text);
bool SetKeyPosition(std::string& text, const std::string& position);

// --- 3D plots -------------------------------------------------------------------------
int GetContourSmoothing(const std::string& text);
bool SetContourSmoothing(std::string& text, int smoothing);
int GetContourPlacement(const std::string& text);
bool SetContourPlacement(std::string& text, int placement);
std::string GetMapping(const std::string& text);
bool SetMapping(std::string& text, const std::string& word);
bool IsPaletteOn(const std::string& text);
bool SetPaletteOn(std::string& text, bool on);
bool IsParametric(const std::string& text);
bool SetParametric(std::string& text, bool on);
bool IsSurfaceOn(const std::string& text);
bool SetSurfaceOn(std::string& text, bool on);

// --- Style, box width, clip, ranges, line width and colours ---------------------
std::string GetStyleData(const std::string& text);
bool SetStyleData(std::string& text, const std::string& style);
std::string GetBoxWidth(const std::string& text);
bool SetBoxWidth(std::string& text, const std::string& width);
std::string GetClipMode(const std::string& text);
bool SetClipMode(std::string& text, std::string mode);
bool SetClipOff(std::string& text);
bool GetAxisRange(const std::string& text, int axis, std::string& minimum, std::string& maximum);
bool SetAxisRange(std::string& text, int axis, const std::string& minimum,
                  const std::string& maximum);
int GetLineWidth(const std::string& text);
// Colours are six hex digits; anything else is refused (false, unchanged).
bool SetAreaColour(std::string& text, std::string colour);
bool SetBackgroundColour(std::string& text, std::string colour);
void EscapePattern(std::string& text);

// --- Rendering --------------------------------------------------------------------------
void SetDataStyle(std::string& text);
bool SetLineWidth(std::string& text, int width);
std::string SizePresetToPixels(const std::string& preset);
// The pixel text of a size preset or of "width,height" (blanks allowed);
// empty for anything else.
std::string SizeText(const std::string& preset);
std::string FontSize(const std::string& preset);
// The driver script that draws the graph: cd to the script's folder, the
// pngcairo terminal, the two background rectangles, then load of the
// script. output names the picture gnuplot writes and load the script it
// reads, both relative to the script's folder or absolute.
std::string BuildDriverScript(const QString& script_path, const std::string& font_preset,
                              const std::string& size_preset, const std::string& background,
                              const std::string& area, const QString& output, const QString& load);
// The constructs of a script that reach outside gnuplot (shell commands,
// command substitution, pipes, other scripts loaded, text run as commands):
// one description each, empty for a script that has none.
QStringList FindShellEscapes(const std::string& text);
// The commands of a script that create or change files other than its
// picture (set print, set table, set output, save, history, a fit log):
// one description each, empty for a script that has none.
QStringList FindFileWrites(const std::string& text);

}  // namespace vk::fe::GnuplotScript
