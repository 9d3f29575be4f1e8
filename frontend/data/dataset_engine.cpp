/*
 * Hands a dataset to the engine as text: a work file with the numbers, plus command lines that
 * name that file and the columns. A load checks the headings, writes the file and passes its lines
 * to the run controller. A generation goes through four calls in order: check the columns, accept
 * the dialog's values into the shared GenerateState, write data and script and begin the run, then
 * read the output back as a new column. Nothing waits for the engine here, so the read back
 * belongs after the run has ended.
 */
#include "frontend/data/dataset_engine.hpp"

#include <QFile>
#include <QSaveFile>

#include "frontend/data/dataset_files.hpp"

namespace vk::fe {

namespace {

// The engine reads the loaded dataset from this copy in the temporary folder:
// loading never writes the user's own file, whatever its format.
const char* const kLoadDataFile = "vkloaddat.tmp";

// Names, paths and equations are pasted into engine lines, where a break would end the command
// early. A NUL character counts as a break too.
bool has_line_break(const QString& s) {
  return s.contains('\r') || s.contains('\n') || s.contains(QChar(0));
}

const char* const kLineBreakInPath =
    "The data cannot be handed to the engine: the path of the temporary folder holds a line "
    "break.";

// The same local 8-bit encoding that TextDataBytes uses, so a name in a command matches the name
// in the data file byte for byte.
std::string bytes(const QString& s) { return s.toLocal8Bit().toStdString(); }

// The "=?DELETE" line that clears the dataset's names from the engine.
std::string delete_line(const Dataset& data, const char* head) {
  // Headings "A" and " B " with head "=?DELETE" give "=?DELETE A B" and CR LF.
  std::string line = head;
  for (std::size_t c = 0; c < data.columnCount(); ++c) line += ' ' + bytes(data.name(c).trimmed());
  return line + "\r\n";
}

// Headings must be names the engine takes before they go into its lines.
QString check_names(const Dataset& data) {
  // An empty heading passes ValidateHeading, so callers that need names test for empty ones
  // themselves.
  for (std::size_t c = 0; c < data.columnCount(); ++c) {
    const QString refused = ValidateHeading(data.name(c));
    if (!refused.isEmpty()) return refused;
  }
  return {};
}

QString write_file(const QString& path, const std::string& text) {
  // QSaveFile puts the new file in place only at commit, so an error or a short write leaves an
  // earlier file of that name as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.commit())
    return QString("Can't write file %1: %2").arg(path, f.errorString());
  return {};
}

}  // namespace

// All checks come before the first assignment to `lines`: after a refusal the caller's string is
// unchanged.
DatasetCommand DatasetLoadLines(const Dataset& data, const QString& path, std::string& lines) {
  DatasetCommand cmd;
  for (std::size_t c = 0; c < data.columnCount(); ++c)
    if (data.name(c).trimmed().isEmpty()) {
      // This refusal keeps the default information icon; the two below set the exclamation icon.
      cmd.message = QStringLiteral(
          "All variables must contain relevant names before the dataset can loaded.  This is so "
          "VOSKET can identify variables for subsequent analysis.");
      return cmd;
    }
  if (QString refused = check_names(data); !refused.isEmpty()) {
    cmd.message = refused;
    cmd.icon = kIconExclamation;
    return cmd;
  }
  if (has_line_break(path)) {
    cmd.message = kLineBreakInPath;
    cmd.icon = kIconExclamation;
    return cmd;
  }
  lines = delete_line(data, "=?DELETE");
  lines += "=SAMPLE 1 " + std::to_string(data.rowCount()) + "\r\n";
  lines += "=READ(" + bytes(path) + ") / NAMES EOF CLOSE\r\n";
  lines += "SET ECHO\r\n";
  // The marker has to stay last: its echo is taken as the sign that the READ before it is done.
  lines += std::string(kLoadDataMarker) + "\r\n";
  return cmd;
}

DatasetCommand LoadIntoEngine(Dataset& data, const QString& temp_folder, RunController& run,
                              HostSink& sink) {
  const QString path = temp_folder + kLoadDataFile;
  std::string lines;
  DatasetCommand cmd = DatasetLoadLines(data, path, lines);
  if (!cmd.ok()) return cmd;
  // The file must be complete before the load begins, since the lines tell the engine to read it.
  // The names line is written even for a matrix, because the READ asks for NAMES.
  if (QString failed = write_file(path, TextDataBytes(data, true)); !failed.isEmpty()) {
    cmd.message = failed;
    cmd.icon = kIconStop;
    return cmd;
  }
  sink.clearMessages();
  cmd.show_running = run.beginGridLoad(lines);
  return cmd;
}

QString CheckGenerateColumns(const Dataset& data) {
  for (std::size_t c = 0; c < data.columnCount(); ++c) {
    if (data.name(c).trimmed().isEmpty())
      return QStringLiteral(
          "All variables must contain relevant names before new variables can be generated.");
    if (!data.IsHeadingUnique(data.name(c), c))
      return QStringLiteral(
          "All variables must contain unique names before new variables can be generated.");
  }
  // Runs after the loop above, which has already turned away the empty headings that this check
  // lets through.
  if (QString refused = check_names(data); !refused.isEmpty()) return refused;
  // The engine reads the grid as numbers only: a text cell would fail the
  // whole READ, which would show as an error in the equation.
  for (std::size_t c = 0; c < data.columnCount(); ++c)
    for (std::size_t r = 0; r < data.rowCount(); ++r)
      if (!data.isNumber(r, c) && !data.isMissing(r, c))
        return QString(
                   "The column \"%1\" holds text (row %2: \"%3\"), which the engine cannot "
                   "read as numbers, so new variables cannot be generated this way. Delete "
                   "or convert that column, or generate the variable in the Script Editor "
                   "instead.")
            .arg(data.name(c))
            .arg(r + 1)
            .arg(data.text(r, c).left(40));
  return {};
}

DatasetCommand AcceptGenerateDialog(const Dataset& data, GenerateState& gen, const QString& name,
                                    const QString& equation, int first, int last) {
  DatasetCommand cmd;
  cmd.icon = kIconExclamation;
  // Stored before any check, so a refused entry is still there when the dialog is shown again.
  gen.name = name.trimmed();
  gen.equation = equation.trimmed();
  gen.first_row = first;
  gen.last_row = last;
  // A matrix has numbers for headings, so the heading rules are not applied to its new column.
  // Only line breaks and blanks are refused, as they would split the GENR and WRITE lines.
  if (!data.matrix_mode) {
    cmd.message = ValidateHeading(gen.name);
    if (!cmd.ok()) return cmd;
  } else if (has_line_break(gen.name) || gen.name.contains(' ')) {
    cmd.message = QStringLiteral("Column labels may not contain spaces.");
    return cmd;
  }
  // Needed for both branches above, as each of them accepts an empty name.
  if (gen.name.isEmpty()) {
    cmd.message = QStringLiteral("Please enter a valid name for the new variable.");
    return cmd;
  }
  if (gen.equation.isEmpty()) {
    cmd.message = QStringLiteral("Please enter an equation.");
    return cmd;
  }
  // A line break would start another engine command after the GENR.
  if (has_line_break(gen.equation)) {
    cmd.message = QStringLiteral("The equation must be one line: it may not hold a line break.");
    return cmd;
  }
  return cmd;
}

std::string GenerateScript(const Dataset& data, int first, int last, const QString& data_path,
                           const QString& output_path, const QString& name,
                           const QString& equation) {
  std::string s = "SET NOSCAN\r\n";
  s += delete_line(data, "=?DELETE");
  s += "SAMPLE 1 " + std::to_string(data.rowCount()) + "\r\n";
  s += "READ(" + bytes(data_path) + ") / NAMES CLOSE\r\n";
  // The READ needs the full sample; only then is it narrowed, so GENR and WRITE cover just the
  // chosen rows. With 100 rows and a range of 11 to 20, the file is read under SAMPLE 1 100 and
  // ten values are written.
  s += "SAMPLE " + std::to_string(first) + " " + std::to_string(last) + "\r\n";
  s += "SET SKIPMISS\r\n";
  s += "GENR " + bytes(name) + "=" + bytes(equation) + "\r\n";
  // Free form: every digit the engine holds comes back (its default listing
  // keeps seven).
  s += "WRITE(" + bytes(output_path) + ") " + bytes(name) + " / NAMES FORMAT=FREE CLOSE\r\n";
  s += "=STOP RESET\r\n";
  return s;
}

DatasetCommand WriteGenerateScript(Dataset& data, GenerateState& gen, RunController& run,
                                   HostSink& sink, const QString& temp_folder,
                                   std::function<void(bool)> ended) {
  DatasetCommand cmd;
  cmd.icon = kIconStop;
  const QString script = temp_folder + kGenerateScriptFile;
  const QString data_path = temp_folder + kGenerateDataFile;
  const QString output = temp_folder + kGenerateOutputFile;
  const std::string line = "=?file input " + bytes(script) + "   ";
  if (has_line_break(temp_folder)) {
    cmd.message = kLineBreakInPath;
    return cmd;
  }
  // The fixed text takes 16 bytes, its three closing blanks included, which leaves 113 for the
  // script's path. The file name uses 10 of them, so the folder may have 103 bytes with its final
  // slash.
  if (line.size() > 129) {
    cmd.message =
        "The path of the temporary folder is too long for the engine's input line: " + temp_folder;
    return cmd;
  }
  // An output file left from an earlier run could otherwise be read back as the result of this one
  // if the engine writes none.
  for (const QString& p : {script, data_path, output}) QFile::remove(p);
  if (QString failed = write_file(data_path, TextDataBytes(data, true)); !failed.isEmpty()) {
    cmd.message = failed;
    return cmd;
  }
  const std::string text =
      GenerateScript(data, gen.first_row, gen.last_row, data_path, output, gen.name, gen.equation);
  if (QString failed = write_file(script, text); !failed.isEmpty()) {
    cmd.message = failed;
    return cmd;
  }
  sink.clearMessages();
  gen.output.clear();
  run.beginGeneration(line, bytes(script), std::move(ended));
  return cmd;
}

ReadBack ReadGeneratedVariable(Dataset& data, GenerateState& gen, RunState& st,
                               std::optional<std::size_t> focus_column,
                               const QString& output_path) {
  ReadBack back;
  gen.output.clear();
  st.GenerateOutput.clear();
  // With five columns and the focus on column 2, the new column goes in at 3; without a valid
  // focus it goes in at 5. An empty dataset gets it at 0.
  const std::size_t target = focus_column && *focus_column < data.columnCount()
                                 ? *focus_column
                                 : (data.columnCount() ? data.columnCount() - 1 : 0);
  back.column = data.columnCount() ? target + 1 : 0;
  // Inserted before the file is opened, so the column exists, with empty cells, even when the read
  // fails. It also has to come before gen.name is cleared below.
  data.insertColumn(back.column, gen.name);
  QFile f(output_path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    back.message = QString("%1: %2\r\n\r\n").arg(output_path, f.errorString()) +
                   "Unable to calculate new variable - A serious error has occurred.  Please "
                   "contact VOSKET.";
  } else {
    f.readLine();  // the names line
    // The output starts at the generation's first row: first_row 11 fills from index 10, and the
    // rows above stay empty.
    std::size_t r = gen.first_row > 0 ? std::size_t(gen.first_row - 1) : 0;
    while (!f.atEnd()) {
      const QString line = QString::fromLocal8Bit(f.readLine()).trimmed();
      // Values beyond the last data row are dropped; the dataset does not grow.
      if (r >= data.rowCount()) break;
      // Only the missing code itself is a missing value (setText): a value
      // that merely begins with its digits is a number.
      data.setText(r, back.column, line);
      ++r;
    }
  }
  // Reset after a failed read as well, so the next dialog starts blank with rows 1 to 1.
  gen.name.clear();
  gen.equation.clear();
  gen.first_row = gen.last_row = 1;
  return back;
}

}  // namespace vk::fe
