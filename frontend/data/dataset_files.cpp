#include "frontend/data/dataset_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string_view>
#include <vector>

#ifdef VK_HAVE_SHEETS
#include "platform/sheets/workbook.hpp"
#include "platform/sheets/xlsx_writer.hpp"
#endif

namespace vk::fe {

const char* const kNameTruncationMessage =
    "Invalid variable names detected. VOSKET variable names must contain only 8 characters or "
    "less.  Variable names longer than this will be truncated.";
const char* const kNameNotUniqueMessage =
    "Variable name %1 is not unique. VOSKET variable names must be unique when used in Analysis "
    "so please rename the variable before proceeding with estimation.";
const char* const kUnreadableTextMessage =
    "Unable to load data directly.  This file may not be a valid VOSKET readable format.\r\n\r\n"
    "Check you can load this file into a text editor (such as notepad) and if unusual characters "
    "appear anywhere in this file then VOSKET is unlikely to be able to read it.\r\n\r\n"
    "The Data Connector may be able to load it or consider using a combination of FORMAT and READ "
    "statements.";

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using Bytes = std::string_view;

QString from_bytes(Bytes b) { return QString::fromLocal8Bit(b.data(), qsizetype(b.size())); }

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

Bytes trim(Bytes b) {
  while (!b.empty() && is_space(b.front())) b.remove_prefix(1);
  while (!b.empty() && is_space(b.back())) b.remove_suffix(1);
  return b;
}

// A field: double quotes off both ends, then white space.
Bytes clean_field(Bytes f) {
  if (!f.empty() && f.front() == '"') f.remove_prefix(1);
  if (!f.empty() && f.back() == '"') f.remove_suffix(1);
  return trim(f);
}

// Columns being filled row by row.
struct ColumnBuilder {
  QString name;
  std::vector<double> values;
  std::vector<QString> texts;  // sized only once a text is met
};

// Stores one field: empty and the exact missing code make a missing value; a
// number its value; anything else stays as text.
void put(ColumnBuilder& col, std::size_t row, Bytes field) {
  double v = 0;
  if (field.empty() || field == kMissingText) {
    col.values[row] = kNaN;
  } else if (ParseNumber(field.data(), field.data() + field.size(), v)) {
    col.values[row] = v == kMissingCode ? kNaN : v;
  } else {
    col.values[row] = kNaN;
    if (col.texts.empty()) col.texts.resize(col.values.size());
    col.texts[row] = from_bytes(field);
  }
}

Dataset finish(std::vector<ColumnBuilder>& cols, std::size_t rows) {
  Dataset d;
  for (auto& c : cols) {
    c.values.resize(rows, kNaN);
    d.appendColumn(c.name, std::move(c.values));
    if (!c.texts.empty()) {
      c.texts.resize(rows);
      for (std::size_t r = 0; r < rows; ++r)
        if (!c.texts[r].isEmpty()) d.setText(r, d.columnCount() - 1, c.texts[r]);
    }
  }
  d.modified = false;
  return d;
}

// Rows at the end whose cells are all empty go.
std::size_t without_trailing_empty_rows(const std::vector<ColumnBuilder>& cols, std::size_t rows) {
  while (rows > 0) {
    bool empty = true;
    for (const auto& c : cols) {
      if (!std::isnan(c.values[rows - 1]) ||
          (rows - 1 < c.texts.size() && !c.texts[rows - 1].isEmpty())) {
        empty = false;
        break;
      }
    }
    if (!empty) break;
    --rows;
  }
  return rows;
}

// The records of a file with the line each starts on: a record ends at
// CR LF, LF or a lone CR (old Mac files). Where quotes count, a line break
// inside a quoted field ("a quote at a field's start up to its closing quote,
// two quotes standing for one) belongs to the field; a quote still open at
// the end of the file counts as a plain character.
struct Records {
  std::vector<Bytes> lines;
  std::vector<std::size_t> line_numbers;
};

Records split_lines(Bytes all, bool quotes) {
  for (int pass = quotes ? 0 : 1; pass < 2; ++pass) {
    Records out;
    const bool quoted = pass == 0;
    std::size_t at = 0, line = 1;
    bool open = false, unclosed = false;
    while (at < all.size()) {
      const std::size_t start = at, start_line = line;
      std::size_t end = all.size();
      bool field_start = true;
      for (std::size_t i = at; i < all.size(); ++i) {
        const char c = all[i];
        if (quoted && c == '"') {
          if (open) {
            if (i + 1 < all.size() && all[i + 1] == '"')
              ++i;
            else
              open = false;
          } else if (field_start) {
            open = true;
          }
          field_start = false;
          continue;
        }
        if (c == '\n' || c == '\r') {
          if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
          ++line;
          if (open) continue;
          end = c == '\r' && all[i] == '\n' ? i - 1 : i;
          at = i + 1;
          break;
        }
        field_start = c == ',' || c == ' ' || c == '\t';
      }
      if (end == all.size()) at = all.size();
      out.lines.push_back(all.substr(start, end - start));
      out.line_numbers.push_back(start_line);
      unclosed = open;
    }
    if (!unclosed) return out;
  }
  return {};
}

std::vector<Bytes> words_of(Bytes line) {
  std::vector<Bytes> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A quoted field at the start of `rest` (blanks before it skipped): its
// text with two quotes made one (kept in `store`) and what follows its
// separator. False when `rest` starts with no quoted field that ends at a
// separator or at the end of the record.
bool quoted_field(Bytes rest, bool comma_mode, std::deque<std::string>& store, Bytes& field,
                  Bytes& after, bool& plain) {
  std::size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  if (i >= rest.size() || rest[i] != '"') return false;
  std::string text;
  for (++i;; ++i) {
    if (i >= rest.size()) return false;
    if (rest[i] == '"') {
      if (i + 1 < rest.size() && rest[i + 1] == '"') {
        text += '"';
        ++i;
        continue;
      }
      break;
    }
    text += rest[i];
  }
  std::size_t j = i + 1;
  while (j < rest.size() && rest[j] == ' ') ++j;
  if (j < rest.size()) {
    const char sep = rest[j];
    if (sep == ',' || sep == '\t') {
      plain = false;
      ++j;
    } else if (comma_mode || j == i + 1) {
      return false;  // something other than a separator after the quote
    }
  }
  store.push_back(std::move(text));
  field = store.back();
  after = rest.substr(j);
  return true;
}

// One record's fields. Comma files split at commas (else tabs); other files at
// runs of blanks, a piece without blanks then at tabs, else at commas. Two
// commas or tabs in a row give an empty field. A comma or tab met clears
// `plain`. A field in quotes is taken whole, separators and line breaks
// included.
void split_fields(Bytes rest, bool comma_mode, std::vector<Bytes>& out, bool& plain,
                  std::deque<std::string>& store) {
  out.clear();
  store.clear();
  while (!rest.empty()) {
    Bytes field, after;
    if (quoted_field(rest, comma_mode, store, field, after, plain)) {
      out.push_back(field);
      rest = after;
      continue;
    }
    std::size_t end = Bytes::npos, skip = 1;
    if (comma_mode) {
      end = rest.find(',');
      if (end == Bytes::npos) end = rest.find('\t');
    } else {
      end = rest.find(' ');
      if (end != Bytes::npos) {
        while (end + skip < rest.size() && rest[end + skip] == ' ') ++skip;
      } else {
        end = rest.find('\t');
        if (end == Bytes::npos) end = rest.find(',');
      }
    }
    if (end == Bytes::npos) {
      out.push_back(clean_field(rest));
      return;
    }
    if (rest[end] == ',' || rest[end] == '\t') plain = false;
    out.push_back(clean_field(rest.substr(0, end)));
    rest.remove_prefix(end + skip);
  }
}

// "name : count" lines start a column; the words of the lines after it fill it.
bool read_named_blocks(const std::vector<Bytes>& lines, DatasetLoad& out) {
  std::vector<ColumnBuilder> cols;
  std::vector<std::vector<Bytes>> words;
  for (Bytes line : lines) {
    if (line.find(" : ") != Bytes::npos) {
      const Bytes head = trim(line);
      const std::size_t cut = head.find_first_of(" :");
      cols.push_back({from_bytes(head.substr(0, cut)), {}, {}});
      words.emplace_back();
      continue;
    }
    if (cols.empty()) continue;
    for (Bytes w : words_of(line)) words.back().push_back(w);
  }
  if (cols.empty()) return false;
  std::size_t rows = 0;
  for (const auto& w : words) rows = std::max(rows, w.size());
  for (std::size_t c = 0; c < cols.size(); ++c) {
    cols[c].values.assign(rows, kNaN);
    for (std::size_t r = 0; r < words[c].size(); ++r) put(cols[c], r, words[c][r]);
  }
  out.data = finish(cols, rows);
  return true;
}

// After the two header lines: the values row by row, c to a row, a row
// continuing over lines; words past the c-th on a line are dropped.
void read_matrix(const std::vector<Bytes>& lines, std::size_t c, DatasetLoad& out) {
  std::vector<ColumnBuilder> cols(c);
  for (std::size_t j = 0; j < c; ++j) cols[j].name = QString::number(j + 1);
  std::size_t rows = 0, filled = c;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (filled == c) {
      // A line after a complete row starts the next one, even a blank line.
      ++rows;
      for (auto& col : cols) {
        col.values.push_back(kNaN);
        if (!col.texts.empty()) col.texts.emplace_back();
      }
      filled = 0;
    }
    for (Bytes w : words_of(lines[i])) {
      if (filled == c) break;
      put(cols[filled++], rows - 1, w);
    }
  }
  // The final line of blanks a matrix file ends with makes no row.
  rows = without_trailing_empty_rows(cols, rows);
  out.data = finish(cols, rows);
  out.data.matrix_mode = true;
}

void read_text(const Records& records, std::size_t first, bool matrix_mode, bool comma_mode,
               std::size_t file_size, DatasetLoad& out) {
  const std::vector<Bytes>& lines = records.lines;
  bool plain = !comma_mode;
  // Line 1 says how many physical lines make a record: one more per "&".
  std::size_t extra = 0;
  if (!lines.empty())
    for (std::size_t i = 1; i < lines[0].size(); ++i) extra += lines[0][i] == '&';
  std::string joined;
  auto record = [&](std::size_t i) -> Bytes {
    if (extra == 0) {
      Bytes r = trim(lines[i]);
      if (r.find('&') == Bytes::npos) return r;
      joined.assign(r);
    } else {
      joined.clear();
      for (std::size_t k = 0; k <= extra; ++k) joined.append(lines[i + k]);
    }
    std::erase(joined, '&');
    return trim(joined);
  };
  std::vector<ColumnBuilder> cols;
  std::vector<Bytes> fields;
  std::deque<std::string> store;
  std::vector<std::size_t> ragged;  // lines with more values than there are columns
  std::size_t named = 0;            // columns the names line named
  std::size_t width = 0;            // fields of the first line (names or values)
  std::size_t rows = 0;
  bool names = false;
  for (std::size_t i = first; i < lines.size(); i += 1 + extra) {
    if (extra > 0 && i + extra >= lines.size()) break;  // the file ends inside a record
    const Bytes rec = record(i);
    if (rec.empty()) break;
    split_fields(rec, comma_mode, fields, plain, store);
    if (cols.empty()) {
      names = !matrix_mode && std::string_view("0123456789-.+").find(rec.front()) == Bytes::npos;
      if (fields.size() > file_size) {
        out.error = kUnreadableTextMessage;
        return;
      }
      cols.resize(fields.size());
      if (names) {
        // Repeats are found through the names seen so far, in one pass.
        QSet<QString> seen;
        seen.reserve(qsizetype(fields.size()));
        for (std::size_t j = 0; j < fields.size(); ++j) {
          QString name = fields[j] == kMissingText ? QString() : from_bytes(fields[j]);
          if (name.size() > 8) {
            name.truncate(8);
            out.names_cut = true;
          }
          if (!name.isEmpty()) {
            const QString key = name.toCaseFolded();
            if (seen.contains(key))
              out.repeated << name;
            else
              seen.insert(key);
          }
          cols[j].name = name;
        }
        named = cols.size();
        continue;
      }
      for (std::size_t j = 0; j < fields.size(); ++j)
        if (matrix_mode) cols[j].name = QString::number(j + 1);
    }
    if (width == 0) width = cols.size();
    // A line longer than the first: its values are kept in new columns
    // (missing above it), and the line is reported.
    if (fields.size() > width) ragged.push_back(records.line_numbers[i]);
    if (fields.size() > cols.size()) {
      const std::size_t had = cols.size();
      cols.resize(fields.size());
      for (std::size_t j = had; j < cols.size(); ++j) {
        cols[j].values.assign(rows, kNaN);
        if (matrix_mode) cols[j].name = QString::number(j + 1);
      }
    }
    for (auto& c : cols) c.values.push_back(kNaN);
    for (std::size_t j = 0; j < fields.size() && j < cols.size(); ++j) {
      if (!cols[j].texts.empty()) cols[j].texts.resize(rows + 1);
      put(cols[j], rows, fields[j]);
    }
    ++rows;
  }
  if (!ragged.empty()) {
    QStringList shown;
    for (std::size_t k = 0; k < ragged.size() && k < 10; ++k) shown << QString::number(ragged[k]);
    if (ragged.size() > 10) shown << QString("... (%1 lines in all)").arg(ragged.size());
    out.notes << QString(
                     "Line%1 %2 of the file hold%3 more values than %4: the extra values are "
                     "kept in new columns at the right of the table.")
                     .arg(ragged.size() == 1 ? "" : "s", shown.join(", "),
                          ragged.size() == 1 ? "s" : "",
                          named > 0 ? QStringLiteral("the names line has names")
                                    : QStringLiteral("the first line"));
  }
  rows = without_trailing_empty_rows(cols, rows);
  out.data = finish(cols, rows);
  out.data.matrix_mode = matrix_mode;
  out.data.plain_separators = plain;
}

QString lower_suffix(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// The bytes of a text file as the readers take them: UTF-16 text (with its
// byte order mark, or without one when its first characters have a zero
// byte each) becomes the program's 8-bit text; a UTF-8 byte order mark goes.
QByteArray decoded_text(QByteArray bytes) {
  auto utf16 = [&](QStringConverter::Encoding e, qsizetype skip) {
    QStringDecoder decode(e);
    return QString(decode(QByteArrayView(bytes).sliced(skip))).toLocal8Bit();
  };
  if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.sliced(3);
  if (bytes.startsWith("\xFF\xFE")) return utf16(QStringConverter::Utf16LE, 2);
  if (bytes.startsWith("\xFE\xFF")) return utf16(QStringConverter::Utf16BE, 2);
  const qsizetype probe = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 64);
  if (probe < 4) return bytes;
  bool le = true, be = true;
  for (qsizetype i = 0; i < probe; i += 2) {
    le = le && bytes[i] != 0 && bytes[i + 1] == 0;
    be = be && bytes[i] == 0 && bytes[i + 1] != 0;
  }
  if (le) return utf16(QStringConverter::Utf16LE, 0);
  if (be) return utf16(QStringConverter::Utf16BE, 0);
  return bytes;
}

#ifdef VK_HAVE_SHEETS
const char* const kSheetUnreadable =
    "VOSKET is unable to load this spreadsheet.  Please check the spreadsheet exists, contains "
    "data and is not open in another program.";

// The largest sheet a dataset takes (the sheet reader's own limit is lower:
// it serves the read-only view).
sheets::Limits dataset_limits() {
  sheets::Limits l;
  l.max_cells = 30'000'000;
  return l;
}

// Takes a worksheet's cells straight into columns, the first row aside (it
// may hold the names).
class ColumnsSink : public sheets::CellSink {
 public:
  explicit ColumnsSink(const sheets::Limits& limits) : limits_(limits) {}
  bool Put(std::uint32_t row, std::uint32_t column, sheets::Cell&& cell,
           std::string& error) override {
    if (row >= limits_.max_rows || column >= limits_.max_columns || ++count_ > limits_.max_cells) {
      error = sheets::too_large_sheet(std::size_t(row) + 1, std::size_t(column) + 1, limits_);
      return false;
    }
    if (row == 0) {
      if (first_row.size() <= column) first_row.resize(column + 1);
      first_row[column] = cell;
    }
    if (cols.size() <= column) cols.resize(column + 1);
    ColumnBuilder& col = cols[column];
    if (col.values.size() <= row) {
      col.values.resize(row + 1, kNaN);
      if (!col.texts.empty()) col.texts.resize(row + 1);
    }
    switch (cell.kind) {
      case sheets::CellKind::Number:
      case sheets::CellKind::Boolean:
        col.values[row] = cell.number == kMissingCode ? kNaN : cell.number;
        break;
      case sheets::CellKind::Text: {
        const QByteArray local = QString::fromStdString(cell.text).toLocal8Bit();
        put(col, row, Bytes(local.constData(), std::size_t(local.size())));
        break;
      }
      case sheets::CellKind::Empty:
        break;
    }
    return true;
  }
  std::vector<sheets::Cell> first_row;
  std::vector<ColumnBuilder> cols;

 private:
  const sheets::Limits& limits_;
  std::size_t count_ = 0;
};

void read_spreadsheet(const QString& path, const LoadOptions& opt, DatasetLoad& out) {
  const sheets::Limits limits = dataset_limits();
  ColumnsSink sink(limits);
  const sheets::Workbook book =
      sheets::ReadWorksheetCells(QFile::encodeName(path).toStdString(), sink, limits, opt.sheet);
  for (const auto& n : book.sheet_names) out.sheet_names << QString::fromStdString(n);
  if (!book.error.empty()) {
    out.error = book.error.find("holds no worksheet") != std::string::npos
                    ? QStringLiteral(
                          "This Microsoft Excel Workbook contains no sheets.  VOSKET is unable "
                          "to continue opening the Workbook")
                    : QString(kSheetUnreadable) + "\r\n\r\n" + QString::fromStdString(book.error);
    return;
  }
  std::size_t sheet_rows = 0;
  for (const auto& c : sink.cols) sheet_rows = std::max(sheet_rows, c.values.size());
  bool names = opt.names == FirstRowNames::Yes && sheet_rows > 0;
  if (opt.names == FirstRowNames::Auto) {
    bool filled = false, all_text = true;
    for (const sheets::Cell& c : sink.first_row) {
      if (c.kind == sheets::CellKind::Empty) continue;
      filled = true;
      all_text = all_text && c.kind == sheets::CellKind::Text;
    }
    names = filled && all_text;
  }
  for (std::size_t j = 0; j < sink.cols.size(); ++j) {
    ColumnBuilder& col = sink.cols[j];
    col.values.resize(sheet_rows, kNaN);
    if (!col.texts.empty()) col.texts.resize(sheet_rows);
    if (!names) continue;
    if (j < sink.first_row.size() && sink.first_row[j].kind == sheets::CellKind::Text)
      col.name = QString::fromStdString(sink.first_row[j].text);
    col.values.erase(col.values.begin());
    if (!col.texts.empty()) col.texts.erase(col.texts.begin());
  }
  out.data = finish(sink.cols, names ? sheet_rows - 1 : sheet_rows);
  out.data.sheet_name = qsizetype(opt.sheet) < out.sheet_names.size()
                            ? out.sheet_names[qsizetype(opt.sheet)]
                            : QString();
  out.data.plain_separators = false;
}
#endif

}  // namespace

bool IsSpreadsheetPath(const QString& path) { return lower_suffix(path).contains("xls"); }

DatasetLoad LoadDataset(const QString& path, const LoadOptions& opt) {
  DatasetLoad out;
  if (IsSpreadsheetPath(path)) {
#ifdef VK_HAVE_SHEETS
    read_spreadsheet(path, opt, out);
#else
    out.error = "Spreadsheets cannot be read in this version: " + QFileInfo(path).fileName();
#endif
    out.data.file_path = path;
    return out;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    out.error = QString("Can't open file %1: %2").arg(path, f.errorString());
    return out;
  }
  const QByteArray raw = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    // What was read before the failure is not shown as if it were the file.
    out.error = "Unable to load grid data";
    return out;
  }
  const QByteArray bytes = decoded_text(raw);
  f.close();
  const Records records = split_lines(Bytes(bytes.constData(), std::size_t(bytes.size())), true);
  const std::vector<Bytes>& lines = records.lines;
  const bool comma_mode = lower_suffix(path) == "csv";
  if (lines.empty()) {
    out.data.file_path = path;
    return out;
  }
  if (!opt.matrix_mode && lines[0].find(" : ") != Bytes::npos && read_named_blocks(lines, out)) {
    out.data.file_path = path;
    return out;
  }
  const std::string header =
      std::string(lines[0]) + (lines.size() > 1 ? std::string(lines[1]) : std::string());
  if (header.find("MATRIX") != std::string::npos) {
    static const QRegularExpression by("(\\d*)(\\s*)(BY)(\\s*)(\\d*)(\\s*)(MATRIX)",
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = by.match(QString::fromLatin1(header.data(), qsizetype(header.size())));
    if (m.hasMatch()) {
      // Each value takes a byte at least: a header that gives more columns
      // than the file has bytes is not this file's.
      bool ok = false;
      const qulonglong columns = m.captured(5).isEmpty() ? 0 : m.captured(5).toULongLong(&ok);
      if (!m.captured(5).isEmpty() && (!ok || columns > qulonglong(bytes.size()))) {
        out.error = QString(
                        "The matrix file %1 says it has %2 columns, more than its %3 bytes "
                        "can hold: it cannot be read.")
                        .arg(QFileInfo(path).fileName(), m.captured(5))
                        .arg(bytes.size());
        return out;
      }
      read_matrix(lines, std::size_t(columns), out);
    } else {
      read_text(records, 2, true, comma_mode, std::size_t(bytes.size()), out);
    }
  } else {
    read_text(records, 0, opt.matrix_mode, comma_mode, std::size_t(bytes.size()), out);
  }
  out.data.file_path = path;
  return out;
}

// ---------------------------------------------------------------- writers

namespace {

// Headings are written only when there is one at all: a names line of
// nothing would read back as the end of the data (text) or as a row of empty
// cells (csv, spreadsheets).
bool any_name(const Dataset& d) {
  for (std::size_t c = 0; c < d.columnCount(); ++c)
    if (!d.name(c).trimmed().isEmpty()) return true;
  return false;
}

// A text as a field of a file whose fields `sep` separates (' ' for the
// files split at blanks): in quotes, with a quote doubled, when reading it
// back as it stands would split it, trim it or take its quotes off.
void append_text(std::string& out, const std::string& t, char sep) {
  bool quote = !t.empty() &&
               (t.front() == '"' || t.back() == '"' || is_space(t.front()) || is_space(t.back()));
  for (char ch : t)
    quote =
        quote || ch == ',' || ch == '\t' || ch == '\r' || ch == '\n' || (sep == ' ' && ch == ' ');
  if (!quote) {
    out += t;
    return;
  }
  out += '"';
  for (char ch : t) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void append_cell(std::string& out, const Dataset& d, std::size_t r, std::size_t c,
                 bool missing_code, char sep) {
  if (d.isNumber(r, c)) {
    AppendNumber(out, d.value(r, c));
  } else if (d.isMissing(r, c)) {
    if (missing_code) out += kMissingText;
  } else {
    append_text(out, d.column(c).texts[r].toLocal8Bit().toStdString(), sep);
  }
}

// Rows from the headings (unless left out), fields joined by `sep`.
std::string separated_bytes(const Dataset& d, char sep, bool names_line = true) {
  std::string out;
  out.reserve(d.rowCount() * d.columnCount() * 20 + 64);
  if (names_line && !d.matrix_mode && any_name(d)) {
    for (std::size_t c = 0; c < d.columnCount(); ++c) {
      if (c) out += sep;
      append_text(out, d.name(c).trimmed().toLocal8Bit().toStdString(), sep);
    }
    out += "\r\n";
  }
  for (std::size_t r = 0; r < d.rowCount(); ++r) {
    for (std::size_t c = 0; c < d.columnCount(); ++c) {
      if (c) out += sep;
      append_cell(out, d, r, c, false, sep);
    }
    out += "\r\n";
  }
  return out;
}

// The matrix file as the engine's WRITE makes it: name and cell count, the
// dimensions, then each row's values five to a line.
std::string matrix_bytes(const Dataset& d, const QString& path) {
  std::string out = " " + QFileInfo(path).completeBaseName().toLocal8Bit().toStdString() +
                    std::string(24, ' ') + ":" + std::string(6, ' ') +
                    std::to_string((d.rowCount() + 1) * (d.columnCount() + 1)) + "\r\n";
  out += "  " + std::to_string(d.rowCount()) + " BY " + std::to_string(d.columnCount()) +
         " MATRIX\r\n  ";
  for (std::size_t r = 0; r < d.rowCount(); ++r)
    for (std::size_t c = 0; c < d.columnCount(); ++c) {
      // An empty cell is written as the missing code: nothing would shift
      // the values after it into the wrong places.
      append_cell(out, d, r, c, true, ' ');
      out += (c + 1) % 5 == 0 || c + 1 == d.columnCount() ? "\r\n  " : "      ";
    }
  return out;
}

// Why an existing file may not be replaced, empty when it may: a file this
// user may not write, or one with no write permission for anybody (which a
// save never overrides, even where the system would allow it).
QString read_only_refusal(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  if (::stat(name.constData(), &st) != 0) return {};
  if (::access(name.constData(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
    return {};
  return QString("Can't create file %1: Existing file %1 is not writable").arg(path);
}

// The mode a saved file gets: the mode of the file it replaces, else what
// the user's file creation mask leaves of read and write for all.
mode_t saved_file_mode(const QByteArray& name) {
  struct stat st {};
  if (::stat(name.constData(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = 022;
  // A file of /proc tells no size: it is read to its end.
  QFile status("/proc/self/status");
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) mask = mode_t(m);
        break;
      }
  return 0666 & ~mask;
}

// A file written beside the file it replaces and put in its place at the
// end: a failed write leaves the old file as it was. A link is followed: the
// file it names is the one replaced.
class ReplacingFile {
 public:
  ~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
  }
  // The reason it cannot be written, empty when it is open.
  QString open(const QString& given) {
    const QFileInfo info(given);
    const QString path = info.isSymLink() ? info.symLinkTarget() : given;
    if (QString refused = read_only_refusal(path); !refused.isEmpty()) return refused;
    name_ = QFile::encodeName(path);
    mode_ = saved_file_mode(name_);
    QByteArray temp = name_ + ".XXXXXX";
    fd_ = ::mkstemp(temp.data());
    if (fd_ < 0)
      return QString("Can't create file %1: %2").arg(given, QString(std::strerror(errno)));
    temp_ = temp;
    return {};
  }
  void write(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size() && error_ == 0;) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += std::size_t(n);
      else if (n < 0 && errno != EINTR)
        error_ = errno;
    }
  }
  // Puts the file in place; `failed` and the cause when it cannot be.
  QString commit(const QString& failed) {
    if (error_ == 0 && ::fchmod(fd_, mode_) != 0) error_ = errno;
    // A full disk may show only when the data reach it.
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && ::rename(temp_.constData(), name_.constData()) != 0) error_ = errno;
    if (error_ != 0) return failed + " (" + QString(std::strerror(error_)) + ")";
    temp_.clear();
    return {};
  }

 private:
  QByteArray name_, temp_;
  mode_t mode_ = 0644;
  int fd_ = -1;
  int error_ = 0;
};

QString write_bytes(const QString& path, const std::string& bytes, const QString& failed) {
  ReplacingFile f;
  if (QString refused = f.open(path); !refused.isEmpty()) return refused;
  f.write(bytes);
  return f.commit(failed);
}

#ifdef VK_HAVE_SHEETS
struct KeptSheet {
  QString name;
  sheets::Workbook cells;  // empty for the dataset's own sheet
  bool ours = false;
};

QString write_xlsx(Dataset& d, const QString& path) {
  if (QString refused = read_only_refusal(path); !refused.isEmpty()) return refused;
  const QString bak = path + ".bak";
  const bool existed = QFileInfo::exists(path);
  if (existed) {
    QFile::remove(bak);
    if (!QFile::copy(path, bak))
      return QStringLiteral(
          "VOSKET was unable to safely save this file as it was not possible to back up this "
          "file before performing the save operation.  Please ensure that the file is not being "
          "accessed by another program or choose 'Save As...' and select a new name.");
  }
  // The workbook it was read from keeps its other sheets (their values).
  std::vector<KeptSheet> sheets_out;
  QString sheet = d.sheet_name;
  if (existed && QFileInfo(path).absoluteFilePath().compare(
                     QFileInfo(d.file_path).absoluteFilePath(), Qt::CaseInsensitive) == 0) {
    const std::string p = QFile::encodeName(path).toStdString();
    sheets::Workbook first = sheets::ReadWorkbook(p, dataset_limits(), 0);
    if (!first.error.empty())
      return QString(kSheetUnreadable) + "\r\n\r\n" + QString::fromStdString(first.error);
    for (std::size_t i = 0; i < first.sheet_names.size(); ++i)
      sheets_out.push_back({QString::fromStdString(first.sheet_names[i]), {}, false});
    for (std::size_t i = 0; i < sheets_out.size(); ++i) {
      if (sheets_out[i].name == sheet) continue;
      sheets_out[i].cells =
          i == 0 ? std::move(first) : sheets::ReadWorkbook(p, dataset_limits(), i);
      if (!sheets_out[i].cells.error.empty())
        return QString(kSheetUnreadable) + "\r\n\r\n" +
               QString::fromStdString(sheets_out[i].cells.error);
    }
  }
  bool found = false;
  for (auto& s : sheets_out)
    if (!sheet.isEmpty() && s.name == sheet) s.ours = found = true;
  if (!found) {
    sheet = QStringLiteral("Sheet1");
    for (auto& s : sheets_out)
      if (s.name == sheet) s.ours = found = true;  // never a second sheet of one name
    if (!found) sheets_out.push_back({sheet, {}, true});
  }

  // Into a new file beside the workbook, put in its place only when complete.
  QTemporaryFile tmp(path + ".XXXXXX");
  tmp.setAutoRemove(true);
  if (!tmp.open()) return QString("Can't create file %1: %2").arg(path, tmp.errorString());
  const QByteArray tmp_name = QFile::encodeName(tmp.fileName());
  tmp.close();

  sheets::XlsxWriter book(tmp_name.toStdString());
  for (const KeptSheet& s : sheets_out) {
    if (!book.error().empty()) break;
    if (!book.AddSheet(s.name.toUtf8().toStdString())) {
      if (!book.error().empty()) break;
      return QString("Unable to save the workbook: the sheet name \"%1\" is not allowed")
          .arg(s.name);
    }
    if (!s.ours) {
      for (std::size_t r = 0; r < s.cells.cells.size(); ++r)
        for (std::size_t c = 0; c < s.cells.columns; ++c) {
          const sheets::Cell& cell = s.cells.cells[r][c];
          const auto row = std::uint32_t(r);
          const auto col = std::uint32_t(c);
          if (cell.kind == sheets::CellKind::Number)
            book.Number(row, col, cell.number);
          else if (cell.kind == sheets::CellKind::Boolean)
            book.Boolean(row, col, cell.number != 0);
          else if (cell.kind == sheets::CellKind::Text)
            book.Text(row, col, cell.text);
        }
      continue;
    }
    std::uint32_t row = 0;
    if (!d.matrix_mode && any_name(d)) {
      for (std::size_t c = 0; c < d.columnCount(); ++c) {
        const QByteArray n = d.name(c).trimmed().toUtf8();
        if (!n.isEmpty())
          book.Text(row, std::uint32_t(c), std::string_view(n.constData(), std::size_t(n.size())),
                    true);
      }
      ++row;
    }
    for (std::size_t r = 0; r < d.rowCount(); ++r, ++row)
      for (std::size_t c = 0; c < d.columnCount(); ++c) {
        if (d.isNumber(r, c)) {
          book.Number(row, std::uint32_t(c), d.value(r, c));
        } else if (!d.isMissing(r, c)) {
          const QByteArray t = d.column(c).texts[r].trimmed().toUtf8();
          book.Text(row, std::uint32_t(c), std::string_view(t.constData(), std::size_t(t.size())));
        }
      }
  }
  if (!book.Close())
    return QString("Unable to save the workbook %1: %2")
        .arg(path, QString::fromStdString(book.error()));
  // The workbook keeps the mode of the one it replaces, as text saves do.
  if (::chmod(tmp_name.constData(), saved_file_mode(QFile::encodeName(path))) != 0)
    return QString("Unable to save the workbook %1: %2").arg(path, QString(std::strerror(errno)));
  if (std::rename(tmp_name.constData(), QFile::encodeName(path).constData()) != 0)
    return QString("Unable to save the workbook %1: %2").arg(path, QString(std::strerror(errno)));
  tmp.setAutoRemove(false);  // it is the workbook now
  QFile::remove(bak);
  d.sheet_name = sheet;
  return {};
}
#endif

}  // namespace

std::string TextDataBytes(const Dataset& d, bool names_line) {
  std::string out;
  out.reserve(d.rowCount() * d.columnCount() * 20 + 64);  // about what full digits take
  if (names_line && any_name(d)) {
    for (std::size_t c = 0; c < d.columnCount(); ++c) {
      const QString n = d.name(c).trimmed();
      if (n.isEmpty()) continue;
      out += ' ';
      append_text(out, n.toLocal8Bit().toStdString(), ' ');
    }
    out += "\r\n";
  }
  for (std::size_t r = 0; r < d.rowCount(); ++r) {
    for (std::size_t c = 0; c < d.columnCount(); ++c) {
      out += ' ';
      append_cell(out, d, r, c, true, ' ');
    }
    out += "\r\n";
  }
  return out;
}

QString SaveDataset(Dataset& d, const QString& path) {
  const QString ext = lower_suffix(path);
  QString failed;
  if (ext == "xls") {
    failed = QStringLiteral(
        "VOSKET cannot write .xls workbooks. Please save the dataset as an .xlsx workbook "
        "instead.");
  } else if (IsSpreadsheetPath(path)) {
#ifdef VK_HAVE_SHEETS
    failed = write_xlsx(d, path);
#else
    failed = "Spreadsheets cannot be written in this version: " + QFileInfo(path).fileName();
#endif
  } else if (ext == "csv") {
    failed = write_bytes(path, separated_bytes(d, ','), QStringLiteral("Unable to save csv file"));
  } else if (ext == "prn") {
    failed = write_bytes(path, separated_bytes(d, ' '), QStringLiteral("Unable to save prn file"));
  } else if (d.matrix_mode && d.columnCount() >= 1) {
    return write_bytes(path, matrix_bytes(d, path), QStringLiteral("Unable to save grid list"));
  } else {
    failed = write_bytes(path, TextDataBytes(d, !d.matrix_mode),
                         QStringLiteral("Unable to save grid data. If this keeps happening, "
                                        "please report it to VOSKET support."));
  }
  if (failed.isEmpty()) {
    d.file_path = path;
    d.modified = false;
  }
  return failed;
}

QString SaveDatasetInBlocks(const QString& path, std::size_t rows, const DatasetBlock& block,
                            std::size_t block_rows) {
  const QString ext = lower_suffix(path);
  const bool csv = ext == "csv", prn = ext == "prn";
  const bool text = !csv && !prn && !IsSpreadsheetPath(path);
  if (!csv && !prn && !text) {
    // A workbook is made whole.
    Dataset whole = block(0, rows);
    return SaveDataset(whole, path);
  }
  block_rows = std::max<std::size_t>(block_rows, 1);
  ReplacingFile f;
  if (QString refused = f.open(path); !refused.isEmpty()) return refused;
  for (std::size_t first = 0; first < rows || first == 0; first += block_rows) {
    const Dataset part = block(first, std::min(block_rows, rows - first));
    f.write(text ? TextDataBytes(part, first == 0)
                 : separated_bytes(part, csv ? ',' : ' ', first == 0));
    if (rows == 0) break;
  }
  return f.commit(csv   ? QStringLiteral("Unable to save csv file")
                  : prn ? QStringLiteral("Unable to save prn file")
                        : QStringLiteral("Unable to save grid data. If this keeps happening, "
                                         "please report it to VOSKET support."));
}

}  // namespace vk::fe
