/*
 * Keeps a table whose cells are numbers, texts or missing, and carries out edits, sorts and
 * clipboard transfers on it. Each column has one double per row, NaN where there is no number, and
 * a list of texts that stays empty until a text arrives and then has one entry per row. The keys
 * in order_ travel with the rows, so resetSort can undo a sort. Typed and pasted cells both pass
 * through setTextRaw, which picks the kind of cell. Edits that can refuse return a message, empty
 * on success. Most methods index directly, so callers must pass positions inside the table.
 */
#include "frontend/data/dataset.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace vk::fe {

namespace {

// NaN marks a cell without a number; whether it is missing or a text depends on the column's
// texts.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The characters a heading may not hold, and those it may not begin with.
const QString& general_set() {
  static const QString s = QStringLiteral("-=+{}[]~#!\"") + QChar(0xA3) +
                           QStringLiteral("$%^&*();:'@<,>.?/\\|`") + QChar(0xAC) + QChar(0xA6);
  return s;
}
const QString& first_set() {
  static const QString s = QStringLiteral("0123456789") + general_set();
  return s;
}

// NaN needs its own test because it compares unequal to everything, itself included.
bool is_missing_value(double v) { return std::isnan(v) || v == kMissingCode; }

}  // namespace

// Returns the reason for refusal, or an empty string when the heading is acceptable. Blanks at the
// ends are trimmed before the checks, so just inner ones are refused. Digits are barred only in
// front: "x1" passes and "1x" does not.
QString ValidateHeading(const QString& raw) {
  const QString name = raw.trimmed();
  if (!name.isEmpty() && first_set().contains(name.front()))
    return "The first character of a column heading may not contain any of the characters: " +
           first_set();
  for (const QChar ch : name)
    if (general_set().contains(ch))
      return "The column heading may not contain any of the characters: " + general_set();
  // Tabs, line ends and other control characters count as blanks: a heading
  // goes into engine command lines, where a line end would start a command.
  for (const QChar ch : name)
    if (ch.isSpace() || ch.category() == QChar::Other_Control)
      return QStringLiteral("Column labels may not contain spaces.");
  // An empty heading also ends here and is accepted; uniqueness is a separate question, for
  // IsHeadingUnique.
  return {};
}

// Succeeds only when the whole range is one number, and takes a Fortran exponent written with d or
// D. The caller trims blanks first, since the grammar has no place for them.
bool ParseNumber(const char* begin, const char* end, double& value) {
  // The grammar first: from_chars alone would take "inf", "nan" and hex.
  const char* p = begin;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  std::size_t count = 0;
  while (p != end && *p >= '0' && *p <= '9') ++p, ++count;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && *p >= '0' && *p <= '9') ++p, ++count;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, while "." and "-" stop
  // here.
  if (count == 0) return false;
  const char* mantissa_end = p;
  bool fortran_exponent = false;
  if (p != end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
    fortran_exponent = *p == 'd' || *p == 'D';
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* exp_digits = p;
    while (p != end && *p >= '0' && *p <= '9') ++p;
    if (p == exp_digits) return false;
  }
  if (p != end) return false;
  // from_chars accepts a leading minus but no leading plus, so parsing starts after a plus.
  const char* from = *begin == '-' ? begin : digits;
  if (!fortran_exponent) {
    const auto r = std::from_chars(from, end, value);
    // A number too large or too small for a double, such as 1e999, is refused, so setTextRaw keeps
    // it as a text.
    if (r.ec == std::errc::result_out_of_range) return false;
    return r.ec == std::errc() && r.ptr == end;
  }
  // from_chars does not know the d exponent, so a copy gets an e in its place: "-1.5D+03" becomes
  // "-1.5e+03" and gives -1500. The index counts from the start of the copy, which leaves out a
  // leading plus.
  std::string copy(from, end);
  copy[std::size_t(mantissa_end - from)] = 'e';
  const auto r = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  return r.ec == std::errc() && r.ptr == copy.data() + copy.size();
}

bool ParseNumber(const QString& text, double& value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  return !bytes.isEmpty() &&
         ParseNumber(bytes.constData(), bytes.constData() + bytes.size(), value);
}

void AppendNumber(std::string& out, double value) {
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 stays "0.1" and 100000 becomes "1e+05". The longest such text has 24 characters and fits
  // the buffer.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

QString NumberText(double value) {
  std::string s;
  AppendNumber(s, value);
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// ---------------------------------------------------------------- cells

Dataset::Dataset(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns) {
  for (auto& c : columns_) c.values.assign(rows, kNaN);
  // Keys start as 1 to rows, which leaves 0 free for a row inserted at the top.
  order_.resize(rows);
  std::iota(order_.begin(), order_.end(), std::int64_t(1));
}

void Dataset::setName(std::size_t c, const QString& name) {
  columns_[c].name = name;
  modified = true;
}

QStringList Dataset::names() const {
  QStringList out;
  for (const auto& c : columns_) out << c.name;
  return out;
}

// The comparison ignores case, so "Age" clashes with "age". Pass the column being renamed as skip,
// so that its own name does not count against it; a skip past the last column compares them all.
bool Dataset::IsHeadingUnique(const QString& name, std::size_t skip) const {
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (c != skip && columns_[c].name.compare(name, Qt::CaseInsensitive) == 0) return false;
  return true;
}

bool Dataset::isMissing(std::size_t r, std::size_t c) const {
  const DatasetColumn& col = columns_[c];
  return std::isnan(col.values[r]) && (col.texts.empty() || col.texts[r].isEmpty());
}

bool Dataset::isNumber(std::size_t r, std::size_t c) const {
  return !std::isnan(columns_[c].values[r]);
}

// The number is looked at first; a text counts only where the value is NaN. Writers therefore
// clear the text when they store a number.
QString Dataset::text(std::size_t r, std::size_t c) const {
  const DatasetColumn& col = columns_[c];
  if (!std::isnan(col.values[r])) return NumberText(col.values[r]);
  return col.texts.empty() ? QString() : col.texts[r];
}

// Decides what a cell becomes: blank or kMissingText makes it missing, a parsable number is stored
// as a value, and the rest is kept as trimmed text. It does not set modified, which is left to the
// callers.
void Dataset::setTextRaw(DatasetColumn& col, std::size_t r, const QString& raw) {
  const QString t = raw.trimmed();
  double v = 0;
  if (t.isEmpty() || t == QLatin1String(kMissingText)) {
    col.values[r] = kNaN;
  } else if (ParseNumber(t, v)) {
    // The missing code typed as a number turns into NaN, so a single form of missing is stored.
    col.values[r] = is_missing_value(v) ? kNaN : v;
  } else {
    col.values[r] = kNaN;
    // The list gets its full length at the first text, because other methods index it by row once
    // it is not empty.
    if (col.texts.empty()) col.texts.resize(rows_);
    col.texts[r] = t;
    return;
  }
  // An old text has to go, or a cell just made missing would show it again.
  if (!col.texts.empty()) col.texts[r].clear();
}

void Dataset::setText(std::size_t r, std::size_t c, const QString& text) {
  setTextRaw(columns_[c], r, text);
  modified = true;
}

void Dataset::setValue(std::size_t r, std::size_t c, double v) {
  DatasetColumn& col = columns_[c];
  col.values[r] = is_missing_value(v) ? kNaN : v;
  if (!col.texts.empty()) col.texts[r].clear();
  modified = true;
}

void Dataset::appendColumn(const QString& name, std::vector<double> values) {
  // The first column of an empty dataset sets the row count. Later columns are fitted to it: with
  // 3 rows, 5 values lose the last two and 2 values gain a NaN.
  if (columns_.empty() && rows_ == 0) {
    rows_ = values.size();
    order_.resize(rows_);
    std::iota(order_.begin(), order_.end(), std::int64_t(1));
  }
  values.resize(rows_, kNaN);
  for (double& v : values)
    if (is_missing_value(v)) v = kNaN;
  columns_.push_back({name, std::move(values), {}});
}

void Dataset::appendRows(std::size_t n) {
  for (auto& c : columns_) {
    c.values.resize(rows_ + n, kNaN);
    // Columns without texts are skipped, as an empty list already means no texts.
    if (!c.texts.empty()) c.texts.resize(rows_ + n);
  }
  for (std::size_t i = 0; i < n; ++i) order_.push_back(std::int64_t(rows_ + i + 1));
  rows_ += n;
}

void Dataset::clearCell(std::size_t r, std::size_t c) {
  columns_[c].values[r] = kNaN;
  if (!columns_[c].texts.empty()) columns_[c].texts[r].clear();
}

// Copies a cell and leaves the source as it was, so the shifting methods must clear the cell
// vacated at the end.
void Dataset::moveCell(std::size_t rf, std::size_t cf, std::size_t rt, std::size_t ct) {
  DatasetColumn& from = columns_[cf];
  DatasetColumn& to = columns_[ct];
  to.values[rt] = from.values[rf];
  const QString t = from.texts.empty() ? QString() : from.texts[rf];
  if (!t.isEmpty() && to.texts.empty()) to.texts.resize(rows_);
  // Written even when the source has no text, so that the target's old text does not survive the
  // move.
  if (!to.texts.empty()) to.texts[rt] = t;
}

// ---------------------------------------------------------------- editing

void Dataset::renumberHeadings() {
  // In a matrix the headings are column numbers, so inserting or deleting a column renumbers them
  // all and overrides a name passed to insertColumn.
  if (!matrix_mode) return;
  for (std::size_t c = 0; c < columns_.size(); ++c) columns_[c].name = QString::number(c + 1);
}

void Dataset::insertColumn(std::size_t at, const QString& name) {
  // A position past the end appends.
  at = std::min(at, columns_.size());
  DatasetColumn col{name, std::vector<double>(rows_, kNaN), {}};
  columns_.insert(columns_.begin() + std::ptrdiff_t(at), std::move(col));
  renumberHeadings();
  modified = true;
}

void Dataset::insertRow(std::size_t at) {
  at = std::min(at, rows_);
  for (auto& c : columns_) {
    c.values.insert(c.values.begin() + std::ptrdiff_t(at), kNaN);
    if (!c.texts.empty()) c.texts.insert(c.texts.begin() + std::ptrdiff_t(at), QString());
  }
  // The new row keeps its place after the row above it when the sort is reset.
  const std::int64_t key = at > 0 ? order_[at - 1] : 0;
  // The key repeats that of the row above: inserting after the row with key 2 in 1, 2, 3 gives 1,
  // 2, 2, 3. resetSort sorts stably, so equal keys keep their current order.
  order_.insert(order_.begin() + std::ptrdiff_t(at), key);
  ++rows_;
  modified = true;
}

QString Dataset::deleteColumn(std::size_t c) {
  if (columns_.size() <= 1) return QStringLiteral("The last column cannot be deleted.");
  columns_.erase(columns_.begin() + std::ptrdiff_t(c));
  renumberHeadings();
  modified = true;
  return {};
}

QString Dataset::deleteRow(std::size_t r) {
  if (rows_ <= 1) return QStringLiteral("The last row cannot be deleted.");
  for (auto& c : columns_) {
    c.values.erase(c.values.begin() + std::ptrdiff_t(r));
    if (!c.texts.empty()) c.texts.erase(c.texts.begin() + std::ptrdiff_t(r));
  }
  order_.erase(order_.begin() + std::ptrdiff_t(r));
  --rows_;
  modified = true;
  return {};
}

void Dataset::insertCellShiftRight(std::size_t r, std::size_t c) {
  // The extra column takes the row's last cell, which would otherwise be overwritten. It also sets
  // modified and renumbers a matrix.
  insertColumn(columns_.size());
  // Goes from right to left so that each cell is copied on before it is overwritten. With three
  // columns and c = 1, column 2 moves to 3, then 1 to 2, and column 1 is cleared.
  for (std::size_t j = columns_.size() - 1; j > c; --j) moveCell(r, j - 1, r, j);
  clearCell(r, c);
}

void Dataset::insertCellShiftDown(std::size_t r, std::size_t c) {
  appendRows(1);
  // Runs from the bottom up for the same reason; the other columns just gain a missing cell in the
  // added row.
  for (std::size_t i = rows_ - 1; i > r; --i) moveCell(i - 1, c, i, c);
  clearCell(r, c);
  modified = true;
}

void Dataset::deleteCellShiftLeft(std::size_t r, std::size_t c) {
  // Here the copying runs towards higher columns, since each target has already been read. The
  // column count stays the same, and the freed last cell becomes missing.
  for (std::size_t j = c; j + 1 < columns_.size(); ++j) moveCell(r, j + 1, r, j);
  clearCell(r, columns_.size() - 1);
  modified = true;
}

void Dataset::deleteCellShiftUp(std::size_t r, std::size_t c) {
  for (std::size_t i = r; i + 1 < rows_; ++i) moveCell(i + 1, c, i, c);
  clearCell(rows_ - 1, c);
  modified = true;
}

QString Dataset::rename(std::size_t c, const QString& name) {
  const QString refused = ValidateHeading(name);
  if (!refused.isEmpty()) return refused;
  setName(c, name.trimmed());
  return {};
}

// With a list, the numbers follow the list's order and not the column positions: prefix "x" and
// listed {4, 2} name column 4 "x1" and column 2 "x2". An empty list names every column.
void Dataset::renameMultiple(const QString& prefix, const std::vector<std::size_t>& listed) {
  if (listed.empty()) {
    for (std::size_t c = 0; c < columns_.size(); ++c)
      columns_[c].name = prefix + QString::number(c + 1);
  } else {
    for (std::size_t k = 0; k < listed.size(); ++k)
      columns_[listed[k]].name = prefix + QString::number(k + 1);
  }
  modified = true;
}

QString Dataset::setHeaderRow(std::size_t r) {
  if (rows_ < 2)
    return QStringLiteral("This operation cannot be performed when there is only one observation.");
  // Every column is checked before anything changes, so a refusal leaves the table as it was.
  // Numeric cells are refused because their text starts with a digit or a minus; empty cells pass
  // and give empty headings.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const QString t = text(r, c);
    bool bad = t.size() > 8 || (!t.isEmpty() && first_set().contains(t.front()));
    for (const QChar ch : t) bad = bad || general_set().contains(ch);
    if (bad)
      return QString(
                 "The cell contents of column %1 in the selected new header row are invalid. "
                 "Variable names must be less than eight characters long and must begin with a "
                 "letter of the alphabet.  This operation was not executed")
          .arg(c + 1);
  }
  for (std::size_t c = 0; c < columns_.size(); ++c) columns_[c].name = text(r, c);
  // The rows above the new header row go along with it: r = 2 removes rows 0, 1 and 2. The keys of
  // the remaining rows are kept, as only their relative order matters.
  const std::size_t gone = r + 1;
  for (auto& col : columns_) {
    col.values.erase(col.values.begin(), col.values.begin() + std::ptrdiff_t(gone));
    if (!col.texts.empty())
      col.texts.erase(col.texts.begin(), col.texts.begin() + std::ptrdiff_t(gone));
  }
  order_.erase(order_.begin(), order_.begin() + std::ptrdiff_t(gone));
  rows_ -= gone;
  modified = true;
  return {};
}

// perm[i] is the old row that lands at position i, so {2, 0, 1} brings row 2 to the top. It must
// hold each row exactly once, or rows would be lost or doubled.
void Dataset::applyOrder(const std::vector<std::size_t>& perm) {
  for (auto& col : columns_) {
    std::vector<double> v(rows_);
    for (std::size_t i = 0; i < rows_; ++i) v[i] = col.values[perm[i]];
    col.values = std::move(v);
    if (!col.texts.empty()) {
      std::vector<QString> t(rows_);
      for (std::size_t i = 0; i < rows_; ++i) t[i] = col.texts[perm[i]];
      col.texts = std::move(t);
    }
  }
  // The keys must move with the rows; otherwise resetSort could not tell where a row came from.
  std::vector<std::int64_t> o(rows_);
  for (std::size_t i = 0; i < rows_; ++i) o[i] = order_[perm[i]];
  order_ = std::move(o);
}

void Dataset::sort(std::size_t c, bool ascending) {
  // Empty cells first, then numbers, then texts; rows that compare equal keep
  // their order.
  const DatasetColumn& col = columns_[c];
  // Ranking first keeps NaN out of the comparison of values, where it would break the consistent
  // ordering that stable_sort requires.
  auto rank = [&](std::size_t r) {
    if (!std::isnan(col.values[r])) return 1;
    return col.texts.empty() || col.texts[r].isEmpty() ? 0 : 2;
  };
  auto less = [&](std::size_t a, std::size_t b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    if (ra == 1) return col.values[a] < col.values[b];
    if (ra == 2) return col.texts[a] < col.texts[b];
    return false;
  };
  std::vector<std::size_t> perm(rows_);
  std::iota(perm.begin(), perm.end(), std::size_t(0));
  // Descending swaps the arguments instead of reversing the result, which would also reverse rows
  // that compare equal. Texts then come first and empty cells last.
  if (ascending)
    std::stable_sort(perm.begin(), perm.end(), less);
  else
    std::stable_sort(perm.begin(), perm.end(),
                     [&](std::size_t a, std::size_t b) { return less(b, a); });
  applyOrder(perm);
}

// Sorts the rows by their keys. Values 30, 10, 20 with keys 1, 2, 3 sort to 10, 20, 30 with keys
// 2, 3, 1; the permutation here is then {2, 0, 1}, which restores 30, 10, 20.
void Dataset::resetSort() {
  std::vector<std::size_t> perm(rows_);
  std::iota(perm.begin(), perm.end(), std::size_t(0));
  std::stable_sort(perm.begin(), perm.end(),
                   [&](std::size_t a, std::size_t b) { return order_[a] < order_[b]; });
  applyOrder(perm);
}

// Numbering the rows as they stand makes the current order the one a later resetSort returns to.
void Dataset::lockSortOrder() { std::iota(order_.begin(), order_.end(), std::int64_t(1)); }

// ---------------------------------------------------------------- clipboard

QString Dataset::copyText(const CellRange& range, bool headings) const {
  QStringList lines;
  // A range reaching past the data is cut back to the last column and row.
  const std::size_t right = std::min(range.right, columns_.size() - 1);
  const std::size_t bottom = std::min(range.bottom, rows_ - 1);
  if (headings) {
    QStringList fields;
    for (std::size_t c = range.left; c <= right; ++c) fields << columns_[c].name;
    lines << fields.join('\t');
  }
  for (std::size_t r = range.top; r <= bottom; ++r) {
    QStringList fields;
    for (std::size_t c = range.left; c <= right; ++c) fields << text(r, c);
    lines << fields.join('\t');
  }
  // Line ends go between lines only, with none after the last; missing cells leave empty fields,
  // so the columns stay aligned.
  return lines.join(QStringLiteral("\r\n"));
}

// Writes into existing cells without growing the table: lines and fields past its edge are
// dropped. A row of -1 sends the first line to the headings and the next to row 0. The result
// tells which area was reached.
Dataset::Pasted Dataset::paste(std::int64_t row, std::size_t c0, const QString& text) {
  Pasted p;
  p.top = row;
  p.left = p.right = c0;
  QStringList lines = text.split('\n');
  // Text copied elsewhere usually ends with a line end: no empty row from it.
  if (lines.size() > 1 && lines.back().trimmed().isEmpty()) lines.removeLast();
  std::int64_t r = row;
  for (const QString& line : lines) {
    // rows_ is cast to signed because a negative r would otherwise convert to a huge unsigned
    // number and end the paste at once.
    if (r >= std::int64_t(rows_)) break;
    std::size_t c = c0;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the line closes the final field.
    // Each separator ends a field, so "1,,2" has an empty middle field that makes its cell
    // missing.
    for (qsizetype i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != '\t' && line[i] != ',' && line[i] != ' ') continue;
      if (c < columns_.size()) {
        // Trimming also removes the carriage return left by splitting "\r\n" at the line feed.
        const QString field = line.mid(start, i - start).trimmed();
        if (r < 0)
          columns_[c].name = field;
        else
          setTextRaw(columns_[c], std::size_t(r), field);
        p.right = std::max(p.right, c);
      }
      ++c;
      start = i + 1;
    }
    p.bottom = r;
    ++r;
  }
  modified = true;
  return p;
}

// Empties the cells and the headings of the columns in the range but removes no row or column;
// parts of the range outside the table are ignored.
void Dataset::cut(const CellRange& range) {
  for (std::size_t c = range.left; c <= range.right && c < columns_.size(); ++c) {
    for (std::size_t r = range.top; r <= range.bottom && r < rows_; ++r) clearCell(r, c);
    columns_[c].name.clear();
  }
  modified = true;
}

}  // namespace vk::fe
