/*
 * Carries the settings of a graph between its script text and the plain values of a property
 * sheet. ReadGraphProperties fills the values from the text, with the view's own values where the
 * script does not decide; ApplyGraphProperties writes them back through the script writers. The
 * Check functions return an empty text or the message to show, and ApplyGraphProperties does not
 * call them, so a caller runs them first. Choices travel as numbers that index the tables below,
 * and reader and writer must agree on them. Axes count from 0, label kinds are the axis plus 1,
 * and axis 3 addresses the tics as a whole.
 */
#include "frontend/graphs/graph_properties.hpp"

#include <QStringList>
#include <cstdlib>

#include "frontend/base/utility.hpp"
#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe {

namespace gs = GnuplotScript;

// The index is the line_style value and is shared with kGraphStyleNames: 2 is "linespoints" here
// and "Lines and Points" there. A new style needs an entry at the same place in both, and the
// count 29 is repeated in the reading loop and in the bounds test of ApplyGraphProperties.
const char* const kGraphStyleWords[29] = {
    "points",      "lines",          "linespoints",  "dots",         "impulses",     "boxes",
    "steps",       "errorbars",      "xerrorbar",    "xyerrorlines", "fsteps",       "errorlines",
    "xerrorlines", "yerrorbars",     "labels",       "histeps",      "financebars",  "xyerrorbars",
    "yerrorlines", "vectors",        "candlesticks", "circles",      "boxerrorbars", "filledcurves",
    "ellipses",    "boxxyerrorbars", "histograms",   "rgbalpha",     "boxplot"};
const char* const kGraphStyleNames[29] = {"Points",
                                          "Lines",
                                          "Lines and Points",
                                          "Dots",
                                          "Impulses",
                                          "Boxes",
                                          "Steps",
                                          "Error Bars",
                                          "X Error Bar",
                                          "XY Error Lines",
                                          "F-Steps",
                                          "Error Lines",
                                          "X Error Lines",
                                          "Y Error Bars",
                                          "Labels",
                                          "Hi-Steps",
                                          "Finance Bars",
                                          "XY Error Bars",
                                          "Y Error Lines",
                                          "Vectors",
                                          "Candlesticks",
                                          "Circles",
                                          "Box Error Bars",
                                          "Filled Curves",
                                          "Ellipses",
                                          "Box XY Error Bars",
                                          "Histograms",
                                          "RGB Alpha",
                                          "Boxplot"};
// Row by row from the top, so the index is 3 * row + column: "center right" is 3 * 1 + 2 = 5.
// key_position returns the same numbers.
const char* const kGraphKeyPositions[9] = {"left top",    "center top",    "right top",
                                           "center left", "center",        "center right",
                                           "bottom left", "bottom center", "bottom right"};
// The index is the font_size value. ApplyGraphProperties spells the same names out again, so a
// change is needed in both places.
const char* const kGraphFontSizeNames[4] = {"Tiny", "Small", "Medium", "Large"};

namespace {

// Script bytes pass through the local 8-bit encoding in both directions, this one for reading and
// b for writing. The conversion stops at the first zero byte.
QString q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string b(const QString& s) { return s.toLocal8Bit().toStdString(); }

bool has_word(const QString& words, const char* w) {
  return words.contains(QLatin1String(w), Qt::CaseInsensitive);
}

// Turns the words found in a key line into an index of kGraphKeyPositions, whatever their order.
int key_position(const QString& w) {
  const bool l = has_word(w, "left"), r = has_word(w, "right"), t = has_word(w, "top"),
             c = has_word(w, "center"), bo = has_word(w, "bottom");
  if (l && t) return 0;
  if (c && t) return 1;
  if (r && t) return 2;
  if (l && c) return 3;
  // Center alone. Top need not be excluded, since center with top has already returned 1.
  if (c && !l && !r && !bo) return 4;
  if (r && c) return 5;
  if (l && bo) return 6;
  if (c && bo) return 7;
  if (r && bo) return 8;
  // No words, or a single one such as "left", count as right top, which is gnuplot's default place
  // for the key.
  return 2;
}

const QString kLabelTail = QStringLiteral("\", ' or ` characters, please correct and reapply. ");
const QString kTitleTail = QStringLiteral("\", ' or ` characters, please correct and reapply.");

bool forbidden(const QString& label) {
  return label.contains('"') || label.contains('\'') || label.contains('`');
}

// A part of a tic interval read as atof reads it; 0 is no valid number.
bool valid_part(const QString& part) {
  // Reading stops at the first character that does not fit, so "5 cm" counts as 5, while a text
  // without a leading number gives 0 and is refused.
  return std::atof(part.trimmed().toLatin1().constData()) != 0.0;
}

}  // namespace

GraphPropertyValues ReadGraphProperties(const std::string& t, const GraphViewValues& view) {
  GraphPropertyValues v;
  v.title = q(gs::ReadLabel(t, 0));
  // Grid, border and key come from the view, not from the script text.
  v.show_grid = view.grid;
  v.show_border = view.border;
  v.show_key = view.key;
  v.box_width = q(gs::GetBoxWidth(t));
  v.auto_box_width = v.box_width.isEmpty();
  // Small is the choice when the view's size name matches none of the four.
  v.font_size = 1;
  for (int i = 0; i < 4; ++i)
    if (view.font_size_name == kGraphFontSizeNames[i]) v.font_size = i;
  v.line_width = gs::GetLineWidth(t);
  // A negative width means that the plot line names none.
  if (v.line_width < 0) v.line_width = view.line_width;
  v.key_outside = gs::IsKeyOutside(t);
  // 0 is horizontal; a script that says nothing about it reads as 1, vertical.
  v.key_orientation = gs::IsKeyHorizontal(t) ? 0 : 1;
  v.key_box_style = gs::GetKeyBoxLineStyle(t);
  v.key_position = key_position(q(gs::GetKeyPosition(t)));
  const std::string bg = gs::GetBackgroundColour(t), area = gs::GetAreaColour(t);
  // A script without a rectangle of its own shows the colour from the view's options.
  v.graph_colour = HexToColour(bg.empty() ? view.background_option : q(bg));
  v.area_colour = HexToColour(area.empty() ? view.area_option : q(area));
  // No reader tells the directions apart: an explicit "unset tics" is None,
  // a tics line naming "out" is Outward, anything else gnuplot's default,
  // Inward (so applying an unchanged sheet keeps the tics as they were).
  std::string line;
  if (gs::FindLine(t, "unset tics", line))
    v.tics = 0;
  else if (gs::GetTicsShown(t) && gs::HasTicsDirection(t, 3) && gs::HasOption(t, "set tics", "out"))
    v.tics = 2;
  else
    v.tics = 1;
  const QString clip = q(gs::GetClipMode(t));
  v.clipping = clip.compare("points", Qt::CaseInsensitive) == 0 ? 1
               : clip.compare("one", Qt::CaseInsensitive) == 0  ? 2
               : clip.compare("two", Qt::CaseInsensitive) == 0  ? 3
                                                                : 0;
  const QString style = q(gs::GetStyleData(t));
  // A script with no data style, or one not in the table, reads as index 0, points.
  v.line_style = 0;
  for (int i = 0; i < 29; ++i)
    if (style.compare(kGraphStyleWords[i], Qt::CaseInsensitive) == 0) v.line_style = i;
  // Decides whether the Z axis and the 3D settings are read at all. The word counts anywhere in
  // the text, even inside a comment.
  v.three_d = q(t).contains("splot", Qt::CaseInsensitive);
  for (int a = 0; a < 3; ++a) {
    GraphAxisValues& x = v.axis[a];
    if (a == 2 && !v.three_d) break;
    x.label = q(gs::ReadLabel(t, a + 1));
    std::string lo, hi;
    // The result can be ignored: a failed read leaves both texts empty, which the next test takes
    // as an automatic range. One bound is enough to make the range a manual one.
    gs::GetAxisRange(t, a, lo, hi);
    if (lo.empty() && hi.empty())
      x.auto_range = true;
    else
      x.minimum = q(lo), x.maximum = q(hi);
    x.log = gs::GetLogScale(t, a);
    x.reverse = gs::GetRangeReverse(t, a);
    x.rotate = gs::GetTicsRotate(t, a);
    x.tics = q(gs::GetTicsIncrement(t, a));
    x.mirror = gs::GetTicsMirror(t, a);
  }
  if (v.three_d) {
    // One reading fills both fields, so parametric_allowed is true only for a script that is
    // already parametric.
    v.parametric = v.parametric_allowed = gs::IsParametric(t);
    v.surface_mesh = gs::IsSurfaceOn(t);
    v.palette_mapped = gs::IsPaletteOn(t);
    const QString m = q(gs::GetMapping(t));
    // The numbers match the mappings table in ApplyGraphProperties; 0 stands for none of the
    // three.
    v.mapping = m.compare("cartesian", Qt::CaseInsensitive) == 0     ? 1
                : m.compare("spherical", Qt::CaseInsensitive) == 0   ? 2
                : m.compare("cylindrical", Qt::CaseInsensitive) == 0 ? 3
                                                                     : 0;
    const int placement = gs::GetContourPlacement(t);
    // Placement 3 means both, so it sets this flag and the next one.
    v.contours_on_base = placement == 1 || placement == 3;
    v.contours_on_surface = placement == 2 || placement == 3;
    v.smoothing = gs::GetContourSmoothing(t);
  }
  return v;
}

// Accepts an empty text, one number, or three in the order beginning, interval, end. Returns an
// empty text when the entry is acceptable, otherwise the message to show.
QString CheckTicInterval(const QString& n, const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  QStringList parts;
  for (const std::string& p : gs::SplitString(b(t), ',')) parts << q(p);
  const QString format = "Invalid format for " + n;
  if (parts.size() == 1)
    return valid_part(parts[0]) ? QString()
                                : format +
                                      " custom tic interval string.  Please check that the entry "
                                      "is a valid number.";
  if (parts.size() == 3) {
    static const char* const invalid[] = {
        " custom tic interval string.  Please check that 1st entry is a valid number.",
        " custom tic interval string.  Please check that 2nd entry is a valid number.",
        " custom tic interval string.  Please check that 3rd entry is a valid number."};
    for (int i = 0; i < 3; ++i)
      if (!valid_part(parts[i])) return format + invalid[i];
    const double be = std::atof(parts[0].trimmed().toLatin1().constData());
    const double in = std::atof(parts[1].trimmed().toLatin1().constData());
    const double en = std::atof(parts[2].trimmed().toLatin1().constData());
    // Written as a negation so that equal limits, and a "nan" entry that compares false with
    // everything, are refused too.
    if (!(be < en))
      return "Invalid " + n +
             " tic interval limits.  Please check that 3rd entry is larger than the 1st.";
    // The interval may fill the span but not exceed it: 10,15,25 passes because 25 - 10 is 15,
    // while 10,20,25 is refused.
    if (in > en - be)
      return "Invalid " + n +
             " tic interval limits.  Please check that interval specified does not exceed the "
             "difference between the beginning and end limits.";
    return {};
  }
  return format +
         " custom tic interval string.  Please check that there is either 1 entry for <interval> "
         "OR 3 entries separated by 2 commas in the form <beginning>,<interval>,<end> eg. "
         "0,5,100.";
}

QString CheckLogscaleRange(const QString& n, const QString& minimum, const QString& maximum,
                           bool log, bool auto_range) {
  // An automatic range has no limits to test, and a linear axis may include zero and negative
  // values.
  if (!log || auto_range) return {};
  const double lo = std::strtod(minimum.toLatin1().constData(), nullptr);
  const double hi = std::strtod(maximum.toLatin1().constData(), nullptr);
  // A logarithm needs positive limits. An empty or unreadable limit converts to 0 and is refused
  // here as well.
  if (lo <= 0 || hi <= 0)
    return "Invalid range specified for " + n + " logscale.  Please check the range is above zero.";
  return {};
}

QString CheckAxesPage(const GraphPropertyValues& v) {
  static const char* const names[] = {"X", "Y", "Z"};
  // All three tic intervals are tested before any range, so a bad Z interval is reported ahead of
  // a bad X range. Only the first problem is returned.
  for (int a = 0; a < 3; ++a) {
    const QString m = CheckTicInterval(names[a], v.axis[a].tics);
    if (!m.isEmpty()) return m;
  }
  for (int a = 0; a < 3; ++a) {
    const GraphAxisValues& x = v.axis[a];
    const QString m = CheckLogscaleRange(names[a], x.minimum, x.maximum, x.log, x.auto_range);
    if (!m.isEmpty()) return m;
  }
  return {};
}

QString FilterNumericText(const QString& text) {
  static const QString allowed = "+-0123456789,. ";
  bool all = true;
  for (QChar c : text) all = all && allowed.contains(c);
  // An acceptable text comes back untouched, blanks included. Once one character is wrong, blanks
  // are dropped as well: "1, 5" stays as it is, but "1, 5x" becomes "1,5".
  if (all) return text;
  QString out;
  for (QChar c : text)
    if (allowed.contains(c) && c != ' ') out += c;
  return out;
}

QString ApplyGraphProperties(std::string& text, const GraphPropertyValues& v,
                             QString& font_size_name, int& line_width) {
  // All writers work on this copy. A refused label or title returns before the copy is stored, so
  // the caller's script is never left half changed.
  std::string w = text;
  static const char* const leads[] = {"Graph X-label cannot contain ",
                                      "Graph Y-label cannot contain ",
                                      "Graph Z-label cannot contain "};
  for (int a = 0; a < 3; ++a) {
    if (a == 2 && !v.three_d) break;
    const GraphAxisValues& x = v.axis[a];
    // Tested here because SetLabel's result is not looked at below; this is where the user gets a
    // message that names the axis.
    if (forbidden(x.label)) return leads[a] + kLabelTail;
    gs::SetLabel(w, a + 1, b(x.label));
    if (x.auto_range)
      gs::RemoveRange(w, a);
    else
      gs::SetAxisRange(w, a, b(x.minimum), b(x.maximum));
    if (x.log)
      gs::SetAxisScale(w, a, "logscale");
    else
      gs::RemoveLogScale(w, a);
    // Must follow the range step: RemoveRange deletes the whole range line, which would take a
    // direction written earlier with it.
    gs::SetRangeReverse(w, a, x.reverse);
    gs::SetTicsRotate(w, a, x.rotate);
    gs::SetTicsIncrement(w, a, b(x.tics));
    gs::SetTicsMirror(w, a, x.mirror);
  }
  if (v.three_d) {
    gs::SetParametric(w, v.parametric);
    gs::SetSurfaceOn(w, v.surface_mesh);
    gs::SetPaletteOn(w, v.palette_mapped);
    static const char* const mappings[] = {"", "cartesian", "spherical", "cylindrical"};
    // An empty word still writes a mapping line, only without a coordinate system.
    gs::SetMapping(w, v.mapping >= 0 && v.mapping <= 3 ? mappings[v.mapping] : "");
    int placement = 0;
    // no_contours wins over both surface and base flags and leaves placement 0, which removes the
    // contour line.
    if (!v.no_contours)
      placement = v.contours_on_base && v.contours_on_surface ? 3
                  : v.contours_on_surface                     ? 2
                  : v.contours_on_base                        ? 1
                                                              : 0;
    gs::SetContourPlacement(w, placement);
    gs::SetContourSmoothing(w, v.smoothing);
  }
  font_size_name = v.font_size == 0   ? "Tiny"
                   : v.font_size == 2 ? "Medium"
                   : v.font_size == 3 ? "Large"
                                      : "Small";
  // The width is handed back to the caller, like the font size name; neither is written into the
  // script here.
  line_width = v.line_width;
  if (forbidden(v.title)) return "Graph titles cannot contain " + kTitleTail;
  gs::SetLabel(w, 0, b(v.title));
  gs::SetGrid(w, v.show_grid);
  gs::SetBorder(w, v.show_border);
  // An empty width makes SetBoxWidth write the bare command, which reads back as automatic.
  gs::SetBoxWidth(w, v.auto_box_width ? std::string() : b(v.box_width));
  gs::SetKeyOutside(w, v.key_outside);
  gs::SetKeyPosition(
      w, v.key_position >= 0 && v.key_position < 9 ? kGraphKeyPositions[v.key_position] : "");
  gs::SetKeyHorizontal(w, v.key_orientation == 0);
  // Style 0 is also what a missing style reads as, so it is left alone and an existing box style
  // stays.
  if (v.key_box_style > 0) gs::SetKeyBoxLineStyle(w, std::to_string(v.key_box_style));
  // Has to come after the other key writers: each of them may insert a "set key" line, which would
  // bring back a key that had been switched off.
  gs::SetKeyOn(w, v.show_key);
  // The numbers are those of ReadGraphProperties: 1 inward, 2 outward, anything else no tics.
  if (v.tics == 1)
    gs::SetTicsDirection(w, 3, true);
  else if (v.tics == 2)
    gs::SetTicsDirection(w, 3, false);
  else
    gs::SetTicsShown(w, 3, false);
  static const char* const clips[] = {"", "points", "one", "two"};
  if (v.clipping >= 1 && v.clipping <= 3)
    gs::SetClipMode(w, clips[v.clipping]);
  else
    gs::SetClipOff(w);
  gs::SetStyleData(
      w, v.line_style >= 0 && v.line_style < 29 ? kGraphStyleWords[v.line_style] : "lines");
  // The writers accept exactly six hex digits; any other text leaves the existing rectangle as it
  // is.
  gs::SetBackgroundColour(w, b(ColourToHex(v.graph_colour)));
  gs::SetAreaColour(w, b(ColourToHex(v.area_colour)));
  text = w;
  return {};
}

}  // namespace vk::fe
