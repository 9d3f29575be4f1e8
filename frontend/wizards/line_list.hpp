// The editable line lists of the wizard pages (restrictions, hypotheses,
// nonlinear equations): one line of text per entry, kept in the user's order.
// "New" appends an empty entry and edits it in place; an edit that leaves an
// entry blank removes it, so a finished edit never leaves an empty line;
// "Delete" removes the selected entry; "Move Up", "Move Down" and dragging
// reorder. The selection follows the entry it was on. No widgets.
#pragma once

#include <string>
#include <vector>

namespace vk::fe::wiz {

class LineList {
 public:
  LineList() = default;
  explicit LineList(std::vector<std::string> entries) : entries_(std::move(entries)) {}

  const std::vector<std::string>& entries() const { return entries_; }
  int size() const { return static_cast<int>(entries_.size()); }
  // The selected entry, -1 for none.
  int selected() const { return selected_; }
  void select(int row) { selected_ = valid(row) ? row : -1; }

  // "New": an empty entry at the end, selected; its row (to edit in place).
  int add_new();
  // The in-place editor closed on row with text (the old text when it was
  // cancelled): the text is kept, or the entry removed when it is blank.
  void finish_edit(int row, const std::string& text);
  // "Delete": the selected entry goes; the one after it (else the one
  // before) is selected. Nothing happens without a selection.
  void remove_selected();
  // "Move Up" / "Move Down": the selected entry changes places with its
  // neighbour and stays selected; nothing at either end.
  void move_up();
  void move_down();
  // A drag: the entry at from is put at to (its row afterwards).
  void move(int from, int to);

 private:
  bool valid(int row) const { return row >= 0 && row < size(); }
  std::vector<std::string> entries_;
  int selected_ = -1;
};

}  // namespace vk::fe::wiz
