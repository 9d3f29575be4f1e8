// The Options sheet without widgets: the values its six pages show, read
// from the profile and the program's current values when it opens, written
// back in the sheet's order on OK, and the engine lines its Set button
// queues (the engine's SIZE and PAR).
#pragma once

#include <QString>
#include <string>

namespace vk::fe {

class Profile;
struct OptionValues;

// The pages' values; indices are those of the pages' lists (-1: none).
struct OptionsPages {
  // General
  QString files_path, procedures_path;
  int not_register_extns = 0;
  bool restore_done = false;
  // Environment
  int window_mode = 0, window_posn = 0, vertical_panels = 0, horizontal_panels = 0;
  int autoload = 0, not_ask_save = 0, suppress_save = 0, disable_groups = 0;
  bool layout_reset = false;
  // Console
  int back_colour = -1, font_colour = -1;
  QString font_size;
  int maximised = 0, hide_messages = 0;
  // Scripts
  int save_on_run = 0, capitalise = 0, syntax_colour = 0, default_talk = 0;
  int whitespace = 0, line_numbers = 0, folding = 0, breakpoints = 0;
  // Graphs
  int graph_size = 2, graph_font_size = 1;
  int line_thickness = 2;
  QString background = "ffffff", area_background = "ffffff";
  int hide_graph = 0, max_graph = 1, alternate_format = 1;
  // Performance
  int quad_precision = 0;
  long long par = 0, size = 0;

  // What the sheet read when it opened (written back for an index of -1).
  QString opened_back_colour, opened_font_colour, opened_graph_font_size;
  int opened_quad_precision = 0;
};

// The lists of the pages, in their order.
extern const char* const kConsoleColours[5];
extern const char* const kGraphSizes[5];       // "Very Small" ...
extern const char* const kGraphSizeValues[5];  // "320,240" ...
extern const char* const kGraphFontSizes[4];
extern const char* const kOptionsNote;
extern const char* const kLimitsWhileBusy;
extern const char* const kRestoreQuestion;
extern const char* const kRestoreDone;
extern const char* const kLayoutReset;

// Opening: the profile's values with the sheet's defaults, the console
// values from the program's current ones, PAR and SIZE as the engine last
// reported them.
OptionsPages LoadOptionsPages(const Profile& profile, const OptionValues& current, long long par,
                              long long size);

// OK: writes every value in the sheet's order (nothing after Restore
// Defaults) and copies the ones that take effect at once into current;
// files_path and procedures_path receive the normalised paths. True when
// the precision changed (the engine is to restart).
bool StoreOptionsPages(const OptionsPages& pages, Profile& profile, OptionValues& current,
                       QString& files_path, QString& procedures_path);

// A path as stored: trimmed, with one "/" at its end unless empty.
QString NormaliseOptionPath(const QString& path);

// Set: the message of the first limit out of range, empty when both fit.
QString CheckEngineLimits(long long par, long long size);
// The PAR an engine starts with on a profile that never set one, in
// kilobytes of work array, and the Performance page's label that shows it.
inline constexpr long long kEngineDefaultPar = 20480;
QString ParLimitLabel();
// The four lines that replace the engine's pending input, SIZE before PAR.
std::string EngineLimitLines(long long par, long long size);

}  // namespace vk::fe
