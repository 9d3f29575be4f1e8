/*
 * Keeps the lines and the selected row in step while entries are added, edited, removed and
 * reordered. Whatever shifts the entries also adjusts selected_, which thus stays a valid row or
 * -1.
 */
#include "frontend/wizards/line_list.hpp"

#include <utility>

namespace vk::fe::wiz {

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

int LineList::add_new() {
  entries_.emplace_back();
  selected_ = size() - 1;
  return selected_;
}

void LineList::finish_edit(int row, const std::string& text) {
  if (!valid(row)) return;
  if (!blank(text)) {
    entries_[static_cast<std::size_t>(row)] = text;
    return;
  }
  // Rows behind the gap slide up by one: with selected_ 3, removing row 1 makes it 2.
  entries_.erase(entries_.begin() + row);
  if (selected_ == row)
    selected_ = valid(row) ? row : size() - 1;
  else if (selected_ > row)
    --selected_;
}

void LineList::remove_selected() {
  if (!valid(selected_)) return;
  entries_.erase(entries_.begin() + selected_);
  // Removing the last of three entries leaves selected_ at 2, so it becomes 1; an emptied list
  // gives -1.
  if (!valid(selected_)) selected_ = size() - 1;
}

void LineList::move_up() {
  if (!valid(selected_) || selected_ == 0) return;
  std::swap(entries_[static_cast<std::size_t>(selected_)],
            entries_[static_cast<std::size_t>(selected_ - 1)]);
  --selected_;
}

void LineList::move_down() {
  if (!valid(selected_) || selected_ + 1 >= size()) return;
  std::swap(entries_[static_cast<std::size_t>(selected_)],
            entries_[static_cast<std::size_t>(selected_ + 1)]);
  ++selected_;
}

void LineList::move(int from, int to) {
  if (!valid(from)) return;
  if (to < 0) to = 0;
  if (to >= size()) to = size() - 1;
  std::string e = std::move(entries_[static_cast<std::size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  // Here to counts rows after the erase: moving 0 to 2 in a, b, c gives b, c, a.
  entries_.insert(entries_.begin() + to, std::move(e));
  selected_ = to;
}

}  // namespace vk::fe::wiz
