// The graph properties sheet without its widgets: the values of its three
// pages (General, Axes, 3D Plots) read from a script, the checks of the Axes
// page, and the writing of every value back into the script. The sheet's
// widgets only show and edit these values.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace vk::fe {

struct GraphAxisValues {
  QString label;
  bool auto_range = false;
  QString minimum, maximum;
  bool log = false, reverse = false, rotate = false, mirror = false;
  QString tics;
};

struct GraphPropertyValues {
  // General.
  QString title;
  bool show_grid = false, show_border = false, show_key = false;
  QString box_width;
  bool auto_box_width = false;
  int font_size = 1;   // 0 Tiny, 1 Small, 2 Medium, 3 Large
  int line_width = 2;  // 1 to 9
  bool key_outside = false;
  int key_orientation = 1;                                       // 0 horizontal, 1 vertical
  int key_box_style = 0;                                         // 0 to 9
  int key_position = 2;                                          // 0 T/L ... 8 B/R
  std::int32_t graph_colour = 0xFFFFFF, area_colour = 0xFFFFFF;  // 0x00BBGGRR
  int tics = 1;                                                  // 0 none, 1 inward, 2 outward
  int clipping = 0;                                              // 0 none, 1 points, 2 one, 3 two
  int line_style = 0;                                            // position in GraphLineStyles()
  // Axes (x, y, z).
  bool three_d = false;
  GraphAxisValues axis[3];
  // 3D Plots.
  bool parametric = false, parametric_allowed = false;
  bool surface_mesh = false, palette_mapped = false;
  int mapping = 0;  // 0 none, 1 cartesian, 2 spherical, 3 cylindrical
  bool contours_on_base = false, contours_on_surface = false;
  int smoothing = 0;  // 0 linear, 1 cubic spline, 2 B-spline
  bool no_contours = false;
};

// The view's part of the sheet's values (not read from the script).
struct GraphViewValues {
  bool grid = false, border = false, key = false;
  QString font_size_name = "small";
  int line_width = 2;
  QString background_option = "e0e6ef";  // when the script sets no background
  QString area_option = "ffffff";        // when the script sets no area colour
};

// The style words in the order of the line-style list, and the list's texts.
extern const char* const kGraphStyleWords[29];
extern const char* const kGraphStyleNames[29];
extern const char* const kGraphKeyPositions[9];
extern const char* const kGraphFontSizeNames[4];

GraphPropertyValues ReadGraphProperties(const std::string& text, const GraphViewValues& view);

// The checks of the Axes page; the message of the first failure, empty when
// the values pass.
QString CheckTicInterval(const QString& axis_name, const QString& text);
QString CheckLogscaleRange(const QString& axis_name, const QString& minimum, const QString& maximum,
                           bool log, bool auto_range);
QString CheckAxesPage(const GraphPropertyValues& values);
// What a tic-interval edit keeps of a typed text: unchanged when every
// character is a sign, digit, comma, point or blank; else those characters
// without the blanks.
QString FilterNumericText(const QString& text);

// Writes every value into the text. On a refused label the text is left as
// it was and the message is returned; empty on success. The font-size name
// and line width the sheet renders with are set from the General page.
QString ApplyGraphProperties(std::string& text, const GraphPropertyValues& values,
                             QString& font_size_name, int& line_width);

}  // namespace vk::fe
