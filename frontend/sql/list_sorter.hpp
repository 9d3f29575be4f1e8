// The pickers' list rows without their widget: a row text that holds the
// cell texts each followed by "|", and the column sorter that sorts the rows
// of a list by one column (as texts without case, or as integers) and gives
// every row back the datum it had.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk::sql {

// The cell texts of a row text: each cell is followed by "|"; text after the
// last "|" is ignored. Empty without any "|" (nothing to insert).
std::vector<std::string> split_list_row(std::string_view text);

// What the sorter needs of a list: its rows, a row's text in a column, the
// row's datum, and a sort of the rows by a comparison of their data.
class SortableList {
 public:
  virtual ~SortableList() = default;
  virtual int count() const = 0;
  virtual std::string text(int row, int column) const = 0;
  virtual std::uintptr_t datum(int row) const = 0;
  virtual void set_datum(int row, std::uintptr_t datum) = 0;
  // Sorts the rows; compare(a, b) < 0 puts the row of datum a first.
  virtual void sort(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare) = 0;
};

// Construct, Sort once, destroy: the rows' data are replaced by sort items
// while it lives and put back when it goes.
class CSortColumn {
 public:
  CSortColumn(SortableList& list, int column, bool numeric);
  ~CSortColumn();
  CSortColumn(const CSortColumn&) = delete;
  CSortColumn& operator=(const CSortColumn&) = delete;
  void Sort(bool ascending);

 private:
  struct SortItem {
    std::uintptr_t saved;
    std::string text;
    int number;
  };
  SortableList& list_;
  bool numeric_;
  std::vector<std::unique_ptr<SortItem>> items_;
};

// A list kept in memory (the tests, and any list without a widget).
class RowList : public SortableList {
 public:
  struct Row {
    std::vector<std::string> cells;
    std::uintptr_t datum = 0;
  };
  std::vector<Row> rows;
  // InsertListRow: the row of a row text at index; -1 when the text holds no "|".
  int InsertListRow(std::string_view text, int index);
  int count() const override { return static_cast<int>(rows.size()); }
  std::string text(int row, int column) const override;
  std::uintptr_t datum(int row) const override { return rows[row].datum; }
  void set_datum(int row, std::uintptr_t d) override { rows[row].datum = d; }
  void sort(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare) override;
};

}  // namespace vk::sql
