/*
 * Shows a data file or a matrix as a read-only table and copies a selected block as text. Loading
 * is finished before the table is touched, so a failed load leaves the old cells and path in place
 * and only sets error_.
 */
#include "frontend/app/grid_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

namespace vk::fe {

CGridView::CGridView(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAlternatingRowColors(true);
  verticalHeader()->setDefaultSectionSize(20);
}

bool CGridView::OnOpenDocument(const QString& path, bool matrix) {
  const DataTable t = LoadDataTable(path, matrix);
  error_ = t.error;
  if (!error_.isEmpty()) return false;
  path_ = path;
  matrix_ = t.matrix;
  setColumnCount(int(t.headings.size()));
  setRowCount(int(t.rows.size()));
  setHorizontalHeaderLabels(t.headings);
  for (int r = 0; r < int(t.rows.size()); ++r)
    for (int c = 0; c < int(t.rows[r].size()); ++c) {
      // The table owns the items given to it. A row shorter than the headings leaves cells without
      // an item, which copyCommand reads as empty text.
      auto* item = new QTableWidgetItem(t.rows[r][c]);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      setItem(r, c, item);
    }
  resizeColumnsToContents();
  if (rowCount() && columnCount()) setCurrentCell(0, 0);
  return true;
}

void CGridView::setTitle(const QString& t) {
  title_ = t;
  show_document_title(this, t, false);
}

void CGridView::copyCommand() {
  // The selected block as tab-separated lines, as spreadsheets paste it.
  const auto ranges = selectedRanges();
  if (ranges.isEmpty()) return;
  // Of several selected blocks only the first is copied. Rows 1 2 and 3 4 become two lines, each
  // with a tab inside and a line end after it.
  const QTableWidgetSelectionRange& r = ranges.front();
  QString text;
  for (int i = r.topRow(); i <= r.bottomRow(); ++i) {
    QStringList cells;
    for (int j = r.leftColumn(); j <= r.rightColumn(); ++j)
      cells << (item(i, j) ? item(i, j)->text() : QString());
    text += cells.join('\t') + '\n';
  }
  QApplication::clipboard()->setText(text);
}

}  // namespace vk::fe
