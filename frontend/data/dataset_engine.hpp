// A dataset handed to the engine: the lines that load it into the engine's
// variables, and the round trip that generates a new variable from an
// equation (a script and two data files in the program's temporary folder,
// the result read back as a new column). No widgets: the data window calls
// these and shows what they return.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/data/dataset.hpp"

namespace vk::fe {

// The end marker of a load: the engine echoes it once the data are read.
inline constexpr char kLoadDataMarker[] = "'****EVENT_COMMAND_INPUT_LOAD_DATA****";
// The work files of a variable generation, in the temporary folder.
inline constexpr char kGenerateDataFile[] = "vkcaldat.tmp";
inline constexpr char kGenerateScriptFile[] = "vkcalc.tmp";
inline constexpr char kGenerateOutputFile[] = "vkcalout.tmp";

// What a command did: started, or refused with a message for the user.
struct DatasetCommand {
  QString message;              // empty: started
  int icon = kIconInformation;  // of the message
  bool show_running = false;    // status pane 2 is to show "Running..."
  bool ok() const { return message.isEmpty(); }
};

// The load's five lines, each ended by CR LF, for a dataset saved at `path`;
// a refusal instead when a heading is empty or no name the engine can take,
// or when the path would break the READ line.
DatasetCommand DatasetLoadLines(const Dataset& data, const QString& path, std::string& lines);

// Load data immediately: checks the headings, writes the dataset as a text
// data file into `temp_folder` (which ends with '/'; the user's own file is
// never written by a load), clears the messages pane and begins the grid
// load: the load's lines replace the engine's pending input.
DatasetCommand LoadIntoEngine(Dataset& data, const QString& temp_folder, RunController& run,
                              HostSink& sink);

// What a generation remembers between runs (the dialog shows it again).
struct GenerateState {
  QString name, equation;
  int first_row = 1, last_row = 1;
  std::string output;  // engine output gathered during a generation
};

// Before the dialog: every column needs a name, and a unique one.
QString CheckGenerateColumns(const Dataset& data);

// The dialog's OK: trims and checks the name (a heading the engine can take,
// unless the dataset is a matrix) and the equation, and remembers all four
// values whatever the checks say.
DatasetCommand AcceptGenerateDialog(const Dataset& data, GenerateState& gen, const QString& name,
                                    const QString& equation, int first, int last);

// The generation's script, each line ended by CR LF.
std::string GenerateScript(const Dataset& data, int first, int last, const QString& data_path,
                           const QString& output_path, const QString& name,
                           const QString& equation);

// Writes the work files into `temp_folder` (which ends with '/') and begins
// the generation: the engine gets the line that runs the script, and ended
// is called once it has done (true after a syntax error).
DatasetCommand WriteGenerateScript(Dataset& data, GenerateState& gen, RunController& run,
                                   HostSink& sink, const QString& temp_folder,
                                   std::function<void(bool syntax_error)> ended);

// Reads the generated variable from the output file into a new column right
// of `focus_column` (after the last column when there is none), from the
// first row of the generation on. Returns the new column's place and a
// message when the file could not be read.
struct ReadBack {
  std::size_t column = 0;
  QString message;
};
ReadBack ReadGeneratedVariable(Dataset& data, GenerateState& gen, RunState& state,
                               std::optional<std::size_t> focus_column, const QString& output_path);

}  // namespace vk::fe
