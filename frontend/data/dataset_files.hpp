// The files a dataset is read from and saved to: the text formats the
// engine's READ and WRITE use (a names line, values between blanks, -99999
// for a missing value), csv and prn, matrix files, named blocks (read only),
// and spreadsheets (.xls read, .xlsx read and written). No widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "frontend/data/dataset.hpp"

namespace vk::fe {

// Whether the first row of a spreadsheet names the columns.
enum class FirstRowNames {
  Yes,
  No,
  Auto,  // when every filled cell of it is a text
};

struct LoadOptions {
  bool matrix_mode = false;  // the file was opened as a matrix
  std::size_t sheet = 0;     // the worksheet of a workbook, by its place
  FirstRowNames names = FirstRowNames::Yes;
};

struct DatasetLoad {
  Dataset data;
  QString error;            // why the file could not be read (the load failed)
  bool names_cut = false;   // a name longer than 8 characters was cut to 8
  QStringList repeated;     // names met a second time (ignoring case), in file order
  QStringList sheet_names;  // the worksheets of a workbook
  QStringList notes;        // what the reader changed or could not take as it stood (loaded still)
};

// The messages a text load may show once (each under its own profile value).
extern const char* const kNameTruncationMessage;
extern const char* const kNameNotUniqueMessage;  // %1: the name
extern const char* const kUnreadableTextMessage;

// Reads a data file, choosing the format by its extension and first lines.
// The file is only read, never written.
DatasetLoad LoadDataset(const QString& path, const LoadOptions& options = {});

// Writes the dataset in the format its extension names; sets `file_path` and
// `sheet_name` (a new sheet is "Sheet1") and clears `modified`. Returns the
// message of a failure, empty on success.
QString SaveDataset(Dataset& data, const QString& path);

// Rows first .. first + count - 1 of a table too large to be copied whole.
using DatasetBlock = std::function<Dataset(std::size_t first, std::size_t count)>;
// Saves a table of `rows` rows given block by block (at most block_rows rows
// a block, the names from the first), as SaveDataset would save it whole:
// text, csv and prn files are written a block at a time, so that no more
// than one block is ever copied; a workbook is made whole. Returns the
// message of a failure, empty on success.
QString SaveDatasetInBlocks(const QString& path, std::size_t rows, const DatasetBlock& block,
                            std::size_t block_rows = 65536);

// The parts of the text data format, for the writers of engine work files.
std::string TextDataBytes(const Dataset& data, bool names_line);

// Spreadsheet and format checks by extension (ignoring case).
bool IsSpreadsheetPath(const QString& path);

}  // namespace vk::fe
