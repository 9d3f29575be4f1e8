// The setting readers and writers: axes, labels and fonts, key, 3D, style,
// box width, clip, ranges, line width and colours. Each is a composition of
// the text operations of gnuplot_script.cpp.
#include <cctype>
#include <cstdlib>

#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe::GnuplotScript {

namespace {

const std::string kSet = "set";
// Group 1 takes the line around the setting, so the template "$1 %s" keeps that line and adds
// words at its end.
const char* const kFindLine = "(.*%s.*)";
// Groups are 1 setting, 2 whatever lies between, 3 option, 4 extra blanks and 5 the value with one
// leading blank. Readers ask for group 5; writers rebuild "$1$2$3$4 %s", which puts that blank
// back. Adding a group here would shift both.
const char* const kOptionValue = "(%s)(.*)( %s)(\\s*)( [\\w\\.\\+-]+)";
// Group 2 skips option words and group 3 is the increment, either a triple or a single number. In
// "set xtics in 0,5,100" group 2 takes " in " and group 3 takes "0,5,100". Group 3 may match
// nothing, so a tics line without an increment gives an empty text.
const char* const kTicsIncrement = "(%s)([a-zA-Z ]*)((\\d*,\\d*,\\d*)|(\\d*))";
// Arguments are the start, the name, and the opening and closing delimiter. Group 6 is the content
// between the delimiters and cannot hold a double quote or an opening bracket; groups 5 and 7 are
// the delimiters, which the writers put back unchanged.
const char* const kQuoted = "(%s)(.*)(%s)(\\s+)(%s)([^\"[]*)(%s)";
const char* const kGridLine = "set grid back linestyle 81";
const char* const kBorderLine = "set border 3 back linestyle 80";
const char* const kKeyLine = "set key box linestyle 0";
// Graph coordinates 0 to 1 span the area inside the axes. The object number is what SetAreaColour
// searches for when it replaces the line, so the two must agree.
const char* const kAreaRectangle =
    "set object 2 rectangle from graph 0, graph 0 to graph 1, graph 1 fillcolor rgbcolor "
    "\"#%s\" behind fs noborder";
// Screen coordinates 0 to 1 span the whole picture, margins included. SetBackgroundColour finds
// the old line by its object number 1.
const char* const kBackgroundRectangle =
    "set object 1 rectangle from screen 0,0 to screen 1,1 fillcolor rgbcolor \"#%s\" behind fs "
    "noborder";
// Indexed by the label kind: 0 is the title and 1 to 3 are the axis labels, so a caller holding an
// axis number passes axis + 1.
const char* const kLabelNames[] = {"title", "xlabel", "ylabel", "zlabel"};

std::string fill2(const char* templ, const std::string& a, const std::string& b) {
  return FormatStdString(templ, a.c_str(), b.c_str());
}

// A value written into a script line: nothing that ends a string, starts a
// comment or another command, or runs one.
bool safe_value(const std::string& v) {
  // The unsigned type matters: with a signed char, bytes above 127 would be negative, count as
  // less than 32 and refuse accented text. An empty value passes, as do blanks and commas.
  for (unsigned char c : v)
    if (c < 32 || c == 127 || c == '"' || c == '\'' || c == '`' || c == ';' || c == '#' ||
        c == '@' || c == '\\')
      return false;
  return true;
}

// The leading decimal integer of a text (optional sign, then digits), 0 when
// it does not begin with one.
int leading_int(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
  return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// Takes the digits without a leading "#", which the rectangle templates add themselves. An empty
// colour fails on its length.
bool hex_colour(const std::string& c) {
  if (c.size() != 6) return false;
  for (unsigned char ch : c)
    if (!std::isxdigit(ch)) return false;
  return true;
}

// Option pair writers: the wanted word stays when it is there; otherwise it
// takes the place of the other word, is appended to the setting's line, or
// the whole line is inserted.
bool option_pair(std::string& text, const std::string& setting, const std::string& wanted,
                 const std::string& other, const std::string& whole_line, bool* already) {
  *already = HasOption(text, setting, wanted);
  // Returning here keeps the text byte for byte as it was, so setting an option twice does not add
  // it twice.
  if (*already) return true;
  return SetOption(text, setting, other, wanted, whole_line);
}

// Does no range check: kind indexes the name table directly, so callers must have refused anything
// outside 0 to 3 first.
std::string label_setting(int kind) { return kSet + " " + kLabelNames[kind]; }

}  // namespace

// --- Axis settings ---------------------------------------------------------------

bool GetTicsShown(const std::string& text) { return IsSettingOn(text, "tics"); }

// Says only that a direction is written on the tics line, not which one. An axis number without a
// tics command gives false, as in the other axis readers.
bool HasTicsDirection(const std::string& text, int axis) {
  const std::string tics = TicsCommand(axis);
  if (tics.empty()) return false;
  return HasOption(text, tics, "in") || HasOption(text, tics, "out");
}

bool GetTicsRotate(const std::string& text, int axis) {
  const std::string tics = TicsCommand(axis);
  return !tics.empty() && HasOption(text, tics, "rotate");
}

bool GetTicsMirror(const std::string& text, int axis) {
  const std::string tics = TicsCommand(axis);
  return !tics.empty() && HasOption(text, tics, "mirror");
}

// An empty result covers three cases: no such axis, no tics line, and a tics line without an
// increment.
std::string GetTicsIncrement(const std::string& text, int axis) {
  const std::string tics = TicsCommand(axis);
  std::string value;
  if (tics.empty() || !ExtractGroup(text, FormatStdString(kTicsIncrement, tics.c_str()), 3, value))
    return {};
  return value;
}

bool GetLogScale(const std::string& text, int axis) {
  const std::string name = AxisName(axis);
  return !name.empty() && HasOption(text, kSet + " logscale", name);
}

bool GetRangeReverse(const std::string& text, int axis) {
  const std::string range = RangeCommand(axis);
  return !range.empty() && HasOption(text, range, "reverse");
}

bool GetGrid(const std::string& text) { return IsSettingOn(text, "grid"); }
bool GetBorder(const std::string& text) { return IsSettingOn(text, "border"); }

// For true the line handed over is the bare tics command, so a newly inserted line carries no
// direction, mirror or increment.
bool SetTicsShown(std::string& text, int axis, bool flag) {
  const std::string tics = TicsCommand(axis);
  if (tics.empty()) return false;
  return SetSettingOnOff(text, AxisName(axis) + "tics", tics, flag);
}

bool SetTicsDirection(std::string& text, int axis, bool flag) {
  const std::string tics = TicsCommand(axis);
  if (tics.empty()) return false;
  // A leftover unset line could still switch the tics off after the direction is written, so it
  // goes first. This happens even when the wanted direction is already present.
  RemoveLines(text, "unset " + AxisName(axis) + "tics");
  const std::string wanted = flag ? "in" : "out", other = flag ? "out" : "in";
  bool already = false;
  const bool ok = option_pair(text, tics, wanted, other, tics + " " + wanted, &already);
  return already || ok;
}

bool SetTicsRotate(std::string& text, int axis, bool flag) {
  const std::string tics = TicsCommand(axis);
  if (tics.empty()) return false;
  const std::string wanted = flag ? "rotate" : "norotate", other = flag ? "norotate" : "rotate";
  bool already = false;
  // The result is not passed on: false from this method means only that the axis has no tics
  // command. The same holds for SetRangeReverse.
  option_pair(text, tics, wanted, other, tics + " " + wanted, &already);
  return true;
}

bool SetTicsMirror(std::string& text, int axis, bool flag) {
  const std::string tics = TicsCommand(axis);
  if (tics.empty()) return false;
  const std::string wanted = flag ? "mirror" : "nomirror", other = flag ? "nomirror" : "mirror";
  bool already = false;
  const bool ok = option_pair(text, tics, wanted, other, tics + " " + wanted, &already);
  return already || ok;
}

bool SetTicsIncrement(std::string& text, int axis, const std::string& increment) {
  const std::string tics = TicsCommand(axis);
  if (tics.empty() || !safe_value(increment)) return false;
  const std::string current = GetTicsIncrement(text, axis);
  // Also covers an empty increment on an axis that has none: both texts are empty and nothing is
  // written.
  if (current == increment) return true;
  // The old increment itself serves as the option to replace. With "set xtics 5" and a new
  // increment of "10", current is "5" and gives way to "10" while the other words on the line
  // stay.
  return SetOption(text, tics, current, increment, tics + " " + increment);
}

bool SetAxisScale(std::string& text, int axis, const std::string& word) {
  const std::string name = AxisName(axis);
  if (name.empty()) return false;
  // Every earlier scale line for this axis is dropped, set and unset alike, so that no older line
  // can contradict the one inserted below.
  for (const char* phrase :
       {"unset autoscale ", "unset logscale ", "set autoscale ", "set logscale "})
    RemoveLines(text, phrase + name);
  std::string line;
  if (word == "autoscale")
    line = "set autoscale " + name;
  else if (word == "logscale")
    line = "set logscale " + name;
  return InsertBeforePlot(text, line);
}

// Takes away the logarithmic scale only; autoscale lines stay, unlike in SetAxisScale.
bool RemoveLogScale(std::string& text, int axis) {
  const std::string name = AxisName(axis);
  return !name.empty() && RemoveLines(text, "set logscale " + name);
}

// The whole line goes, and with it a "reverse" or "noreverse" written on it. A caller that needs
// the direction must call SetRangeReverse afterwards.
bool RemoveRange(std::string& text, int axis) {
  const std::string range = RangeCommand(axis);
  return !range.empty() && RemoveLines(text, range);
}

bool SetRangeReverse(std::string& text, int axis, bool flag) {
  const std::string range = RangeCommand(axis);
  if (range.empty()) return false;
  const std::string wanted = flag ? "reverse" : "noreverse", other = flag ? "noreverse" : "reverse";
  bool already = false;
  // When the axis has no range line, the inserted one has empty brackets, such as "set xrange []
  // reverse". GetAxisRange finds no two bounds in it, so the range still reads as automatic.
  option_pair(text, range, wanted, other, range + " [] " + wanted, &already);
  return true;
}

bool SetGrid(std::string& text, bool flag) {
  return SetSettingOnOff(text, "grid", kGridLine, flag);
}

bool SetBorder(std::string& text, bool flag) {
  return SetSettingOnOff(text, "border", kBorderLine, flag);
}

// --- Title, labels and fonts ----------------------------------------------------

bool SetLabel(std::string& text, int kind, const std::string& label) {
  if (kind < 0 || kind > 3) return false;
  for (unsigned char c : label)
    if (c < 32 || c == 127 || c == '"' || c == '\'' || c == '`') return false;
  // A final backslash would escape the closing quote.
  std::size_t slashes = 0;
  // Only the run of backslashes at the end counts. One leaves the closing quote escaped and is
  // refused; two are an escaped backslash and pass.
  for (auto it = label.rbegin(); it != label.rend() && *it == '\\'; ++it) ++slashes;
  if (slashes % 2) return false;
  const std::string setting = label_setting(kind);
  std::string value = label;
  // The script receives the escaped form, whether a line is replaced or inserted: "Cost $5" is
  // written as "Cost \$5". Quotes need no care here because they were refused above.
  EscapePattern(value);
  PadLeadingDigit(value);
  // Only group 6, the text between the quotes, is exchanged, so a font or offset after the label
  // survives. No second pattern is given; the alternative is a complete new line.
  return ReplaceOrInsert(text, setting, QuotedPattern(kSet, kLabelNames[kind]), "$1$2$3$4$5%s$7",
                         value, "", "", "", setting + " \"" + value + "\"");
}

bool GetFont(const std::string& text, int kind, std::string& face, std::string& size) {
  if (kind < 0 || kind > 3) return false;
  // The defaults are stored before the search, so a caller gets a usable face and size even when
  // the result is false. Only a kind out of range leaves both arguments untouched.
  face = "Arial";
  size = kind == 0 ? "14" : "12";
  std::string value;
  if (!ExtractGroup(text, QuotedPattern(label_setting(kind), "font"), 6, value)) return false;
  const std::vector<std::string> parts = SplitString(value, ',');
  // "Arial,14" gives two parts. A face without a size, or a longer list, keeps the defaults and
  // returns false.
  if (parts.size() != 2) return false;
  face = parts[0];
  size = parts[1];
  return true;
}

bool SetFont(std::string& text, int kind, const std::string& face, const std::string& size) {
  // An incomplete font means no change and counts as success; this is tested before the kind.
  if (face.empty() || size.empty()) return true;
  if (kind < 0 || kind > 3) return false;
  // A comma in the face would split into more than two parts when GetFont reads the font back.
  if (!safe_value(face) || !safe_value(size) || face.find(',') != std::string::npos) return false;
  const std::string setting = label_setting(kind);
  const std::string font = face + "," + size;
  const std::string words = "font \"" + font + "\"";
  // The three forms are: exchange the text in an existing font "...", add the font words to the
  // setting's line, or insert a line. The inserted line needs an empty label before the font, as
  // in: set title "" font "Arial,14".
  return ReplaceOrInsert(text, setting, QuotedPattern(setting, "font"), "$1$2$3$4$5%s$7", font,
                         FormatStdString(kFindLine, setting.c_str()), "$1 %s", words,
                         setting + " \"\" " + words);
}

// --- Key ----------------------------------------------------------------------------

namespace {
const std::string kKey = "set key";
}

bool IsKeyOn(const std::string& text) { return IsSettingOn(text, "key"); }

bool SetKeyOn(std::string& text, bool on) { return SetSettingOnOff(text, "key", kKeyLine, on); }

// Returns 0 both when no box style is written and when the style is 0, as in kKeyLine, so a caller
// cannot tell these apart.
int GetKeyBoxLineStyle(const std::string& text) {
  std::string value;
  if (!ExtractGroup(text, fill2(kOptionValue, kKey, "box linestyle"), 5, value)) return 0;
  return leading_int(value);
}

bool SetKeyBoxLineStyle(std::string& text, const std::string& number) {
  if (!safe_value(number)) return false;
  // An existing number is exchanged; a line such as "set key left top" gains "box linestyle 3" at
  // its end; without a key line a new one is inserted.
  return ReplaceOrInsert(text, kKey, fill2(kOptionValue, kKey, "box linestyle"), "$1$2$3$4 %s",
                         number, FormatStdString(kFindLine, kKey.c_str()), "$1 %s",
                         "box linestyle " + number, kKey + " box linestyle " + number);
}

bool IsKeyHorizontal(const std::string& text) { return HasOption(text, kKey, "horizontal"); }
bool IsKeyOutside(const std::string& text) { return HasOption(text, kKey, "outside"); }

// Exchanges one group of key words for another. The removed list must name every word the group
// can write, or an old word would stay beside the new one.
static bool key_words(std::string& text, std::initializer_list<const char*> removed,
                      const std::string& value) {
  // Tested before the first removal, so a refused value leaves the old words in place.
  if (!safe_value(value)) return false;
  for (const char* w : removed)
    if (!RemoveOption(text, kKey, w)) return false;
  // The old words are gone by now, so there is no option to replace and the value joins the key
  // line. Without such a line, kKeyLine plus the value is inserted, which turns the key on; a
  // caller wanting it off must call SetKeyOn last.
  return SetOption(text, kKey, "", value, std::string(kKeyLine) + " " + value);
}

bool SetKeyHorizontal(std::string& text, bool horizontal) {
  return key_words(text, {"horizontal", "vertical"}, horizontal ? "horizontal" : "vertical");
}

bool SetKeyOutside(std::string& text, bool outside) {
  return key_words(text, {"inside", "outside"}, outside ? "outside" : "inside");
}

bool SetKeyPosition(std::string& text, const std::string& position) {
  return key_words(text, {"top", "bottom", "left", "right", "center"}, position);
}

std::string GetKeyPosition(const std::string& text) {
  std::string out;
  // The words come out in this fixed order, whatever their order in the script: "set key top left"
  // gives "left top". Compare the result word by word, not with the position table.
  for (const char* w : {"left", "right", "top", "center", "bottom"})
    if (HasOption(text, kKey, w)) out += std::string(w) + " ";
  TrimRight(out);
  return out;
}

// --- 3D plots -------------------------------------------------------------------------

namespace {

// Gives the word's place counted from first, or 0 when it is not listed. With first 1, 0 means no
// match; with first 0, it also stands for the first word. The comparison is case-sensitive.
int word_index(const std::string& word, std::initializer_list<const char*> words, int first) {
  int n = first;
  for (const char* w : words) {
    if (word == w) return n;
    ++n;
  }
  return 0;
}

// A null value only removes the setting, an empty one writes the bare command, and any other text
// is written after it.
bool rewrite_line(std::string& text, const std::string& keyword, const std::string* value) {
  const std::string setting = kSet + " " + keyword;
  if (!RemoveLines(text, setting)) return false;
  if (!value) return true;
  // Gnuplot runs a script from top to bottom, so a setting written after the plot command would
  // not reach that plot.
  return InsertBeforePlot(text, value->empty() ? setting : setting + " " + *value);
}

}  // namespace

int GetContourSmoothing(const std::string& text) {
  return word_index(GetOptionValue(text, kSet, "cntrparam"), {"linear", "cubicspline", "bspline"},
                    0);
}

bool SetContourSmoothing(std::string& text, int smoothing) {
  static const char* const words[] = {"linear", "cubicspline", "bspline"};
  if (!RemoveLines(text, kSet + " cntrparam")) return false;
  // Uses the numbering of GetContourSmoothing, 0 to 2. Any other number gives an empty word, and
  // the command is written without a type.
  const std::string word = smoothing >= 0 && smoothing <= 2 ? words[smoothing] : "";
  return InsertBeforePlot(text, kSet + " cntrparam " + word);
}

// Counts from 1, leaving 0 for a script without a contour line or with an unlisted word.
int GetContourPlacement(const std::string& text) {
  return word_index(GetOptionValue(text, kSet, "contour"), {"base", "surface", "both"}, 1);
}

bool SetContourPlacement(std::string& text, int placement) {
  static const char* const words[] = {"base", "surface", "both"};
  if (!RemoveLines(text, kSet + " contour")) return false;
  // Placement 0 means no contours, so the removal above is already the whole change.
  if (placement == 0) return true;
  const std::string word = placement >= 1 && placement <= 3 ? words[placement - 1] : "";
  return InsertBeforePlot(text, kSet + " contour " + word);
}

std::string GetMapping(const std::string& text) { return GetOptionValue(text, kSet, "mapping"); }

bool SetMapping(std::string& text, const std::string& word) {
  if (!safe_value(word)) return false;
  if (!RemoveLines(text, kSet + " mapping")) return false;
  return InsertBeforePlot(text, kSet + " mapping " + word);
}

bool IsPaletteOn(const std::string& text) { return HasOption(text, kSet, "palette"); }
bool IsParametric(const std::string& text) { return HasOption(text, kSet, "parametric"); }
bool IsSurfaceOn(const std::string& text) { return HasOption(text, kSet, "surface"); }

bool SetPaletteOn(std::string& text, bool on) {
  const std::string none;
  // The old line is removed even when the palette is to be on, so arguments on an existing "set
  // palette" line are lost to the bare command.
  return rewrite_line(text, "palette", on ? &none : nullptr);
}

bool SetParametric(std::string& text, bool on) {
  const std::string none;
  return rewrite_line(text, "parametric", on ? &none : nullptr);
}

bool SetSurfaceOn(std::string& text, bool on) {
  const std::string none;
  return rewrite_line(text, "surface", on ? &none : nullptr);
}

// --- Style, box width, clip, ranges, line width and colours ---------------------

std::string GetStyleData(const std::string& text) {
  return GetOptionValue(text, kSet + " style", "data");
}

bool SetStyleData(std::string& text, const std::string& style) {
  if (!safe_value(style)) return false;
  const std::string setting = kSet + " style";
  // "set style data lines" with the style "boxes" becomes "set style data boxes"; group 5 is the
  // part exchanged.
  return ReplaceOrInsert(text, setting + " data", fill2(kOptionValue, setting, "data"),
                         "$1$2$3$4 %s", style, FormatStdString(kFindLine, setting.c_str()), "$1 %s",
                         "data " + style, setting + " data " + style);
}

std::string GetBoxWidth(const std::string& text) {
  if (!HasOption(text, kSet, "boxwidth")) return {};
  // A bare "set boxwidth", or one followed by a word, holds no width; without this test that word
  // could be returned as one.
  if (!HasOptionNumber(text, kSet, "boxwidth")) return {};
  return GetOptionValue(text, kSet, "boxwidth");
}

bool SetBoxWidth(std::string& text, const std::string& width) {
  if (!safe_value(width)) return false;
  if (!RemoveLines(text, kSet + " boxwidth")) return false;
  // An empty width writes the bare command, which GetBoxWidth reads back as empty, so an automatic
  // width survives a round trip.
  return InsertBeforePlot(text, width.empty() ? "set boxwidth" : "set boxwidth " + width);
}

std::string GetClipMode(const std::string& text) { return GetOptionValue(text, kSet, "clip"); }

bool SetClipMode(std::string& text, std::string mode) {
  if (!safe_value(mode)) return false;
  // Gnuplot's clip modes can be on side by side, so the old lines must go for the new mode to be
  // the only one.
  if (!RemoveLines(text, "unset clip") || !RemoveLines(text, "set clip")) return false;
  return InsertBeforePlot(text, "set clip " + mode);
}

bool SetClipOff(std::string& text) {
  return SetSettingOnOff(text, "clip", "set clip points", false);
}

// Returns the bounds as text, not as numbers. Both arguments are written only on success, so
// callers should pass in empty strings.
bool GetAxisRange(const std::string& text, int axis, std::string& minimum, std::string& maximum) {
  const std::string name = AxisName(axis);
  if (name.empty()) return false;
  std::string inner;
  if (!ExtractGroup(text,
                    FormatStdString(kQuoted, kSet.c_str(), (name + "range").c_str(), "\\[", "\\]"),
                    6, inner))
    return false;
  // Blanks can stand at the brackets and around the colon: " 0 : 10 " becomes "0" and "10".
  // SetAxisRange itself writes blanks inside the brackets.
  TrimRight(inner);
  TrimLeft(inner);
  std::vector<std::string> parts = SplitString(inner, ':');
  if (parts.size() != 2) return false;
  for (std::string& p : parts) {
    TrimRight(p);
    TrimLeft(p);
  }
  minimum = parts[0];
  maximum = parts[1];
  return true;
}

bool SetAxisRange(std::string& text, int axis, const std::string& minimum,
                  const std::string& maximum) {
  const std::string name = AxisName(axis);
  if (name.empty() || !safe_value(minimum) || !safe_value(maximum)) return false;
  const std::string setting = kSet + " " + name + "range";
  const std::string bounds = minimum + ":" + maximum;
  // An existing pair of brackets gets new content, and a "reverse" after it stays. A range line
  // without brackets has them added at its end; otherwise a new line is inserted.
  return ReplaceOrInsert(
      text, setting, FormatStdString(kQuoted, kSet.c_str(), (name + "range").c_str(), "\\[", "\\]"),
      "$1$2$3$4$5 %s $7", bounds, FormatStdString(kFindLine, setting.c_str()), "$1 %s",
      "[" + bounds + "]", RangeCommand(axis) + " [" + bounds + "]");
}

// Accepts the long and the short spelling of the option. The start word "plot" is also found
// inside "splot", so 3D graphs are covered. The result is -1 when no width is written.
int GetLineWidth(const std::string& text) {
  std::string value;
  if (!ExtractGroup(text, fill2(kOptionValue, "plot", "linewidth|lw"), 5, value)) return -1;
  return leading_int(value);
}

bool SetAreaColour(std::string& text, std::string colour) {
  // Refusing a bad colour before the removal keeps the rectangle that is already there.
  if (!hex_colour(colour)) return false;
  if (!RemoveLines(text, "object 2 rectangle")) return false;
  return InsertBeforePlot(text, FormatStdString(kAreaRectangle, colour.c_str()));
}

bool SetBackgroundColour(std::string& text, std::string colour) {
  if (!hex_colour(colour)) return false;
  if (!RemoveLines(text, "object 1 rectangle")) return false;
  return InsertBeforePlot(text, FormatStdString(kBackgroundRectangle, colour.c_str()));
}

// Not to be applied twice: "a.b" becomes "a\.b", and a second pass adds another backslash. A
// backslash is not in the list, so those already in the text are kept and the order of the
// characters does not matter.
void EscapePattern(std::string& text) {
  for (const char* c : {"^", "$", ".", "|", "?", "*", "+", "["})
    text = ReplaceAll(text, c, std::string("\\") + c);
}

}  // namespace vk::fe::GnuplotScript
