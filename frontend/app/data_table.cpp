#include "frontend/app/data_table.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <charconv>

#ifdef VK_HAVE_SHEETS
#include "platform/sheets/workbook.hpp"
#endif

namespace vk::fe {

namespace {

const char* const kMissing = "-99999";
const char* const kUnreadable =
    "Unable to load data directly.  This file may not be a valid VOSKET readable format.";

QString clean_field(QString f) {
  if (f.startsWith('"')) f.remove(0, 1);
  if (f.endsWith('"')) f.chop(1);
  f = f.trimmed();
  return f == kMissing ? QString() : f;
}

// One record's fields. Comma files split at commas (else tabs); other files
// at runs of blanks, a piece without blanks then at tabs, else at commas.
// Two separators in a row give an empty field, except runs of blanks.
QStringList split_fields(const QString& record, bool comma_mode) {
  QStringList out;
  QString rest = record;
  while (!rest.isEmpty()) {
    int end = -1;
    int skip = 1;
    if (comma_mode) {
      end = rest.indexOf(',');
      if (end < 0) end = rest.indexOf('\t');
    } else {
      end = rest.indexOf(' ');
      if (end >= 0) {
        while (end + skip < rest.size() && rest[end + skip] == ' ') ++skip;
      } else {
        end = rest.indexOf('\t');
        if (end < 0) end = rest.indexOf(',');
      }
    }
    if (end < 0) {
      out << clean_field(rest);
      break;
    }
    out << clean_field(rest.left(end));
    rest = rest.mid(end + skip);
  }
  return out;
}

QStringList words_of(const QString& line) {
  return line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

bool row_is_empty(const QStringList& row) {
  for (const QString& c : row)
    if (!c.isEmpty()) return false;
  return true;
}

void drop_trailing_empty_rows(DataTable& t) {
  while (!t.rows.empty() && row_is_empty(t.rows.back())) t.rows.pop_back();
}

// "name : count" lines start a column; the words of the lines after it fill it.
DataTable read_named_blocks(const QStringList& lines) {
  DataTable t;
  std::vector<QStringList> columns;
  for (const QString& line : lines) {
    if (line.contains(" : ")) {
      const QString head = line.trimmed();
      const int cut = head.indexOf(QRegularExpression("[ :]"));
      t.headings << (cut < 0 ? head : head.left(cut));
      columns.emplace_back();
      continue;
    }
    if (columns.empty()) continue;
    columns.back() << words_of(line);
  }
  std::size_t n = 0;
  for (const auto& c : columns) n = std::max<std::size_t>(n, c.size());
  for (std::size_t r = 0; r < n; ++r) {
    QStringList row;
    for (const auto& c : columns) row << (r < std::size_t(c.size()) ? c[int(r)] : QString());
    t.rows.push_back(row);
  }
  return t;
}

// After the two header lines: the values row by row, c to a row, a row
// continuing over lines; words past the c-th on a line are dropped.
DataTable read_matrix(const QStringList& lines, int c) {
  DataTable t;
  t.matrix = true;
  for (int j = 1; j <= c; ++j) t.headings << QString::number(j);
  if (c <= 0) return t;
  QStringList row;
  for (int i = 2; i < lines.size(); ++i) {
    for (const QString& w : words_of(lines[i])) {
      if (row.size() == c) break;
      row << (w == kMissing ? QString() : w);
    }
    if (row.size() == c) {
      t.rows.push_back(row);
      row.clear();
    }
  }
  if (!row.isEmpty()) {
    while (row.size() < c) row << QString();
    t.rows.push_back(row);
  }
  return t;
}

DataTable read_text(const QStringList& lines, int first, bool matrix_mode, bool comma_mode,
                    qint64 file_size) {
  DataTable t;
  t.matrix = matrix_mode;
  if (first >= lines.size()) return t;
  // Line 1 says how many physical lines make a record: one more per "&".
  const int extra = int(lines[0].mid(1).count('&'));
  std::vector<QString> records;
  for (int i = first; i < lines.size(); i += 1 + extra) {
    if (i + extra >= lines.size() && extra > 0) break;  // the file ends inside a record
    QString rec;
    for (int k = 0; k <= extra; ++k) rec += lines[i + k];
    rec.remove('&');
    rec = rec.trimmed();
    if (rec.isEmpty()) break;
    records.push_back(rec);
  }
  if (records.empty()) return t;
  const QString head = records.front();
  const bool names = !matrix_mode && !QString("0123456789-.+").contains(head.front());
  std::size_t r0 = 0;
  if (names) {
    t.headings = split_fields(head, comma_mode);
    r0 = 1;
  } else {
    const int n = int(split_fields(head, comma_mode).size());
    for (int j = 0; j < n; ++j) t.headings << (matrix_mode ? QString::number(j + 1) : QString());
  }
  if (t.headings.size() > file_size) {
    t = DataTable{};
    t.error = kUnreadable;
    return t;
  }
  for (std::size_t r = r0; r < records.size(); ++r) {
    QStringList fields = split_fields(records[r], comma_mode);
    while (fields.size() > t.headings.size()) fields.removeLast();
    while (fields.size() < t.headings.size()) fields << QString();
    t.rows.push_back(fields);
  }
  drop_trailing_empty_rows(t);
  return t;
}

#ifdef VK_HAVE_SHEETS
// A number as the shortest text that reads back as the same value.
QString number_text(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString cell_text(const sheets::Cell& c) {
  switch (c.kind) {
    case sheets::CellKind::Number:
    case sheets::CellKind::Boolean:  // as the data they are: 1 and 0
      return number_text(c.number);
    case sheets::CellKind::Text:
      return QString::fromStdString(c.text);
    case sheets::CellKind::Empty:
      break;
  }
  return QString();
}

// The first worksheet; its first row names the columns when every filled cell
// of it is text, as a names line does in a text data file.
DataTable read_workbook(const QString& path) {
  DataTable t;
  sheets::Workbook book = sheets::ReadWorkbook(QFile::encodeName(path).toStdString());
  if (!book.error.empty()) {
    t.error = QString::fromStdString(book.error);
    return t;
  }
  std::size_t r0 = 0;
  bool names = !book.cells.empty();
  bool filled = false;
  for (const sheets::Cell& c : names ? book.cells.front() : std::vector<sheets::Cell>{}) {
    if (c.kind == sheets::CellKind::Empty) continue;
    filled = true;
    if (c.kind != sheets::CellKind::Text) names = false;
  }
  names = names && filled;
  for (std::size_t j = 0; j < book.columns; ++j)
    t.headings << (names ? cell_text(book.cells.front()[j]) : QString());
  if (names) r0 = 1;
  t.rows.reserve(book.cells.size() - std::min(book.cells.size(), r0));
  for (std::size_t i = r0; i < book.cells.size(); ++i) {
    QStringList row;
    row.reserve(int(book.columns));
    for (const sheets::Cell& c : book.cells[i]) row << cell_text(c);
    t.rows.push_back(std::move(row));
    book.cells[i].clear();  // the cells are copied: let them go as the table grows
  }
  return t;
}
#endif

}  // namespace

DataTable LoadDataTable(const QString& path, bool matrix_mode) {
  DataTable t;
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "xls" || ext == "xlsx" || ext == "xlsm") {
#ifdef VK_HAVE_SHEETS
    return read_workbook(path);
#else
    t.error = "Spreadsheets cannot be shown in this version: " + QFileInfo(path).fileName();
    return t;
#endif
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    t.error = QString("Can't open file %1, error = %2\n").arg(path).arg(int(f.error()));
    return t;
  }
  const QByteArray bytes = f.readAll();
  const qint64 size = bytes.size();
  QStringList lines = QString::fromLocal8Bit(bytes).split('\n');
  for (QString& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return t;
  const bool comma_mode = ext == "csv";
  if (!matrix_mode && lines[0].contains(" : ")) {
    DataTable blocks = read_named_blocks(lines);
    if (!blocks.headings.isEmpty()) return blocks;
  }
  const QString header = lines[0] + (lines.size() > 1 ? lines[1] : QString());
  if (header.contains("MATRIX")) {
    static const QRegularExpression by("(\\d*)(\\s*)(BY)(\\s*)(\\d*)(\\s*)(MATRIX)",
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = by.match(header);
    if (m.hasMatch()) return read_matrix(lines, m.captured(5).toInt());
    return read_text(lines, 2, true, comma_mode, size);
  }
  return read_text(lines, 0, matrix_mode, comma_mode, size);
}

}  // namespace vk::fe
