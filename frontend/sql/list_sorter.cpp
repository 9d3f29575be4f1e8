/*
 * Cuts row texts into cells and sorts a list by one column, using each row's datum as the link to
 * its sort key. The sorter's constructor swaps every datum for a pointer to an item that holds the
 * old datum and the key. The list's sort then compares those pointers and moves them with their
 * rows, so the destructor can put each old datum back on its own row in the new order.
 */
#include "frontend/sql/list_sorter.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vk::sql {

std::vector<std::string> split_list_row(std::string_view text) {
  std::vector<std::string> cells;
  std::size_t from = 0;
  // With "a||b|" the bars at 1, 2 and 4 give "a", an empty cell and "b".
  for (std::size_t bar = text.find('|'); bar != std::string_view::npos;
       bar = text.find('|', from)) {
    cells.emplace_back(text.substr(from, bar - from));
    from = bar + 1;
  }
  return cells;
}

CSortColumn::CSortColumn(SortableList& list, int column, bool numeric)
    : list_(list), numeric_(numeric) {
  const int n = list.count();
  items_.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    auto item = std::make_unique<SortItem>();
    item->saved = list.datum(r);
    item->text = list.text(r, column);
    item->number = std::atoi(item->text.c_str());
    // The datum only borrows the item. items_ owns it through a unique_ptr, so growth of the
    // vector does not move it.
    list.set_datum(r, reinterpret_cast<std::uintptr_t>(item.get()));
    items_.push_back(std::move(item));
  }
}

CSortColumn::~CSortColumn() {
  // Every datum is read as an item here, so no row may be added or given another datum while the
  // sorter lives.
  for (int r = 0; r < list_.count(); ++r) {
    const auto* item = reinterpret_cast<const SortItem*>(list_.datum(r));
    list_.set_datum(r, item->saved);
  }
}

void CSortColumn::Sort(bool ascending) {
  auto item = [](std::uintptr_t d) { return reinterpret_cast<const SortItem*>(d); };
  if (numeric_) {
    list_.sort([&](std::uintptr_t a, std::uintptr_t b) {
      const int x = item(a)->number, y = item(b)->number;
      if (x == y) return 0;
      return ascending ? (x > y ? 1 : -1) : (x < y ? 1 : -1);
    });
  } else {
    list_.sort([&](std::uintptr_t a, std::uintptr_t b) {
      return ascending ? strcasecmp(item(a)->text.c_str(), item(b)->text.c_str())
                       : strcasecmp(item(b)->text.c_str(), item(a)->text.c_str());
    });
  }
}

int RowList::InsertListRow(std::string_view text, int index) {
  std::vector<std::string> cells = split_list_row(text);
  if (cells.empty()) return -1;
  // A negative index inserts at the front, one past the end appends.
  index = std::clamp(index, 0, count());
  rows.insert(rows.begin() + index, Row{std::move(cells), 0});
  return index;
}

std::string RowList::text(int row, int column) const {
  const auto& cells = rows[static_cast<std::size_t>(row)].cells;
  return column >= 0 && column < static_cast<int>(cells.size()) ? cells[column] : std::string();
}

void RowList::sort(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare) {
  // Stable, so rows with equal keys keep their earlier order.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return compare(a.datum, b.datum) < 0; });
}

}  // namespace vk::sql
