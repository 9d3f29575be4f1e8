/*
 * Moves option values between the profile, the program's current values and an OptionsPages,
 * without touching a widget. LoadOptionsPages fills the structure on opening and also keeps some
 * texts as they were read; StoreOptionsPages turns list indices back into text, falling back on
 * those kept texts where a colour or font size has no valid index. The engine's limits take
 * another path: CheckEngineLimits tests them and EngineLimitLines turns them into input for the
 * engine, so they are not written to the profile here.
 */
#include "frontend/options/options_pages.hpp"

#include "frontend/base/settings.hpp"

namespace vk::fe {

// The position in this array is the index held in OptionsPages, while the profile holds the text.
// Reordering leaves stored settings valid, but a renamed entry no longer matches them.
const char* const kConsoleColours[5] = {"Black", "White", "Red", "Green", "Blue"};
const char* const kGraphSizes[5] = {"Very Small", "Small", "Medium", "Large", "Very Large"};
// Runs parallel to kGraphSizes, so both must keep the same order: index 2 is shown as "Medium" and
// stored as "800,600".
const char* const kGraphSizeValues[5] = {"320,240", "640,480", "800,600", "1024,768", "1280,960"};
const char* const kGraphFontSizes[4] = {"Tiny", "Small", "Medium", "Large"};
const char* const kOptionsNote =
    "All changes to default window settings take effect the next time window is opened or "
    "created.";
const char* const kLimitsWhileBusy =
    "VOSKET cannot adjust maximum allocatable memory nor the maximum number of variables while "
    "performing analysis.  Please try again once all active tasks are completed.";
const char* const kRestoreQuestion =
    "This will restore all user settings to their defaults. \r\n\r\nAre you sure you wish to "
    "continue?";
const char* const kRestoreDone = "All user settings have been restored to their defaults";
const char* const kLayoutReset =
    "Startup layout options have been reset.  Restart VOSKET for changes to take effect.";

namespace {

// Loading and storing share these section names, so that a value is looked up where it was
// written.
const QString kPaths = "Options\\Paths", kOther = "Options\\Other",
              kEnvironment = "Options\\Environment", kConsole = "Options\\Console",
              kEditor = "Options\\Editor", kGraph = "Options\\Graph",
              kPerformance = "Options\\Performance";

// The match is exact, including case: "Red" gives 2, while "red" gives -1.
int colour_index(const QString& text) {
  for (int i = 0; i < 5; ++i)
    if (text == kConsoleColours[i]) return i;
  return -1;
}

}  // namespace

OptionsPages LoadOptionsPages(const Profile& p, const OptionValues& current, long long par,
                              long long size) {
  // restore_done and layout_reset are not loaded and start out false; they record what happens
  // while the sheet is open.
  OptionsPages o;
  o.files_path = p.getString(kPaths, "UserDefinedFilesPath");
  o.procedures_path = p.getString(kPaths, "UserDefinedProceduresPath");
  o.not_register_extns = p.getInt(kOther, "NotRegisterFileExtns", 0);
  o.window_mode = p.getInt(kEnvironment, "WindowMode", 0);
  o.window_posn = p.getInt(kEnvironment, "WindowPosn", 0);
  o.vertical_panels = p.getInt(kEnvironment, "VerticalPanels", 0);
  o.horizontal_panels = p.getInt(kEnvironment, "HorizontalPanels", 0);
  o.autoload = p.getInt(kEnvironment, "Autoload", 0);
  o.not_ask_save = p.getInt(kEnvironment, "NotAskSaveProjectChanges", 0);
  o.suppress_save = p.getInt(kEnvironment, "SuppressSaveChanges", 0);
  o.disable_groups = p.getInt(kEnvironment, "DisableGroups", 0);
  // The texts are kept beside the indices because a colour outside the list has no index. A
  // current colour of "Yellow" gives -1, and storing that index writes "Yellow" back instead of
  // losing it.
  o.opened_back_colour = current.ConsoleBackColour;
  o.opened_font_colour = current.ConsoleFontColour;
  o.back_colour = colour_index(current.ConsoleBackColour);
  o.font_colour = colour_index(current.ConsoleFontColour);
  o.font_size = current.ConsoleFontSize;
  o.maximised = p.getInt(kConsole, "Maximised", 0);
  o.hide_messages = p.getInt(kConsole, "HideMessages", 0);
  o.save_on_run = p.getInt(kEditor, "SaveOnRun", 0);
  o.capitalise = p.getInt(kEditor, "Capitalise", 0);
  o.whitespace = p.getInt(kEditor, "Whitespace", 0);
  o.line_numbers = p.getInt(kEditor, "Linenumbers", 0);
  o.folding = p.getInt(kEditor, "Folding", 0);
  o.breakpoints = p.getInt(kEditor, "Breakpoints", 0);
  o.syntax_colour = p.getInt(kEditor, "SyntaxColour", 0);
  o.default_talk = p.getInt(kEditor, "DefaultTalk", 0);
  o.hide_graph = p.getInt(kGraph, "HideGraph", 0);
  o.max_graph = p.getInt(kGraph, "MaxGraph", 1);
  o.alternate_format = p.getInt(kGraph, "AlternateGraphFormat", 1);
  const QString size_text = p.getString(kGraph, "GraphSize");
  // Medium is the starting value, so the loop has no need to test index 2. "640,480" gives 1, and
  // a text matching no entry stays at 2 and is stored as "800,600" on OK.
  o.graph_size = 2;
  for (int i : {0, 1, 3, 4})
    if (size_text == kGraphSizeValues[i]) o.graph_size = i;
  o.opened_graph_font_size = p.getString(kGraph, "GraphFontSize");
  // A missing or unknown font size shows as index 1, "Small".
  o.graph_font_size = 1;
  for (int i = 0; i < 4; ++i)
    if (o.opened_graph_font_size == kGraphFontSizes[i]) o.graph_font_size = i;
  o.line_thickness = p.getInt(kGraph, "GraphLineThickness", 2);
  o.background = p.getString(kGraph, "BackgroundColor", "ffffff");
  o.area_background = p.getString(kGraph, "AreaBackgroundColor", "ffffff");
  // The second copy stays as it was on opening, so that storing can tell whether the precision
  // changed.
  o.quad_precision = o.opened_quad_precision = p.getInt(kPerformance, "QuadPrecision", 0);
  o.par = par;
  o.size = size;
  return o;
}

// " /data " becomes "/data/", "/data/" stays as it is, and a text of blanks becomes empty. The
// empty case gets no slash, since "/" would mean the root directory.
QString NormaliseOptionPath(const QString& path) {
  QString t = path.trimmed();
  if (!t.isEmpty() && !t.endsWith('/')) t += '/';
  return t;
}

bool StoreOptionsPages(const OptionsPages& o, Profile& p, OptionValues& current,
                       QString& files_path, QString& procedures_path) {
  // After a restore the structure still holds the values from before it, and writing them would
  // undo the restore. The two path arguments are left untouched in this case.
  if (o.restore_done) return false;
  files_path = NormaliseOptionPath(o.files_path);
  procedures_path = NormaliseOptionPath(o.procedures_path);
  p.setString(kPaths, "UserDefinedFilesPath", files_path);
  p.setString(kPaths, "UserDefinedProceduresPath", procedures_path);
  p.setInt(kOther, "NotRegisterFileExtns", o.not_register_extns);
  // A layout reset overrides the four window settings below with 0, whatever the page shows. The
  // other environment settings are stored as given.
  const bool reset = o.layout_reset;
  p.setInt(kEnvironment, "WindowMode", reset ? 0 : o.window_mode);
  p.setInt(kEnvironment, "WindowPosn", reset ? 0 : o.window_posn);
  p.setInt(kEnvironment, "VerticalPanels", reset ? 0 : o.vertical_panels);
  p.setInt(kEnvironment, "HorizontalPanels", reset ? 0 : o.horizontal_panels);
  p.setInt(kEnvironment, "NotAskSaveProjectChanges", o.not_ask_save);
  p.setInt(kEnvironment, "SuppressSaveChanges", o.suppress_save);
  p.setInt(kEnvironment, "Autoload", o.autoload);
  p.setInt(kEnvironment, "DisableGroups", o.disable_groups);
  // An index outside 0 to 4, such as the -1 of an unlisted colour, gives back the text read on
  // opening.
  auto colour = [](int i, const QString& opened) {
    return i >= 0 && i < 5 ? QString(kConsoleColours[i]) : opened;
  };
  current.ConsoleBackColour = colour(o.back_colour, o.opened_back_colour);
  p.setString(kConsole, "BackColour", current.ConsoleBackColour);
  current.ConsoleFontColour = colour(o.font_colour, o.opened_font_colour);
  p.setString(kConsole, "FontColour", current.ConsoleFontColour);
  current.ConsoleFontSize = o.font_size;
  p.setString(kConsole, "FontSize", o.font_size);
  p.setInt(kConsole, "Maximised", o.maximised);
  p.setInt(kConsole, "HideMessages", o.hide_messages);
  p.setInt(kEditor, "SaveOnRun", o.save_on_run);
  p.setInt(kEditor, "Capitalise", o.capitalise);
  p.setInt(kEditor, "SyntaxColour", o.syntax_colour);
  p.setInt(kEditor, "DefaultTalk", o.default_talk);
  p.setInt(kEditor, "Whitespace", o.whitespace);
  p.setInt(kEditor, "Linenumbers", o.line_numbers);
  p.setInt(kEditor, "Folding", o.folding);
  p.setInt(kEditor, "Breakpoints", o.breakpoints);
  const int gs = o.graph_size;
  // Any index without an entry, -1 included, is stored as the medium size, so the array is not
  // read out of bounds.
  current.CurrentGraphSize =
      gs == 0 || gs == 1 || gs == 3 || gs == 4 ? kGraphSizeValues[gs] : kGraphSizeValues[2];
  p.setString(kGraph, "GraphSize", current.CurrentGraphSize);
  current.CurrentGraphFontSize = o.graph_font_size >= 0 && o.graph_font_size < 4
                                     ? QString(kGraphFontSizes[o.graph_font_size])
                                     : o.opened_graph_font_size;
  p.setString(kGraph, "GraphFontSize", current.CurrentGraphFontSize);
  // Values copied into current apply to the running program, while the rest of this section goes
  // to the profile alone.
  current.DefaultLineThickness = o.line_thickness;
  p.setInt(kGraph, "GraphLineThickness", o.line_thickness);
  current.HideGraph = o.hide_graph;
  p.setInt(kGraph, "HideGraph", o.hide_graph);
  p.setInt(kGraph, "MaxGraph", o.max_graph);
  p.setInt(kGraph, "AlternateGraphFormat", o.alternate_format);
  current.GraphBackgroundColour = o.background;
  p.setString(kGraph, "BackgroundColor", o.background);
  current.GraphAreaColour = o.area_background;
  p.setString(kGraph, "AreaBackgroundColor", o.area_background);
  p.setInt(kPerformance, "QuadPrecision", o.quad_precision);
  // Compares with the value at opening, so switching to quad and back before OK gives false.
  return o.quad_precision != o.opened_quad_precision;
}

// Both ends of each range are allowed. PAR is tested first, so a PAR of 49 with a SIZE of 5
// reports PAR alone.
QString CheckEngineLimits(long long par, long long size) {
  if (par < 50 || par > 1797783552LL) return "Please enter an integer between 50 and 1797783552.";
  if (size < 100 || size > 10000000LL) return "Please enter an integer between 100 and 10000000.";
  return {};
}

// Does no range check, so the values should have passed CheckEngineLimits. With a PAR of 20480 and
// a SIZE of 10000, the middle lines are "=size 10000 " and "=par 20480 ", each with its blank
// before the line end.
std::string EngineLimitLines(long long par, long long size) {
  return "=set nooutput\r\n=size " + std::to_string(size) + " \r\n=par " + std::to_string(par) +
         " \r\n=stop save\r\n";
}

QString ParLimitLabel() {
  // PAR is in kilobytes, so dividing by 1024 gives megabytes: 20480 shows as 20 MB.
  return QString("Maximum operating memory (PAR): \n  Default: %1 (%2 MB)")
      .arg(kEngineDefaultPar)
      .arg(kEngineDefaultPar / 1024);
}

}  // namespace vk::fe
