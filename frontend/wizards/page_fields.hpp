// What every option page of the procedure wizard shows, as a list of fields
// bound to its page model: check boxes, edits, radio groups, drop-down lists,
// line lists, two-list pickers and the buttons of the page's small dialogs.
// One generic page widget builds its controls from such a list; the fields
// read and write the model and nothing else, so the page holds no logic of
// its own. No widgets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/wizards/sub_dialogs.hpp"
#include "frontend/wizards/wizard_run.hpp"

namespace vk::fe::wiz {

// The note under the variable pickers: which variables may be picked.
extern const char* const kAutoReadVariablesNote;

struct Field {
  enum Kind {
    Heading,    // a bold line of text
    Note,       // a plain, word-wrapped line of text
    Check,      // bool
    Edit,       // text
    Radio,      // int: the index of the chosen entry of choices
    Combo,      // text: one of choices (an empty text: none)
    Pick,       // a list chosen from a source list
    Dialog,     // a button that opens a dialog of its own fields
    EditList,   // a list of lines edited in place, with New, Delete, Move Up, Move Down
    Rows,       // name and value rows added from two edits ("Add") and removed
    Equations,  // equations added through the "Add Equation" dialog and removed
  };
  Kind kind = Check;
  std::string label;  // check, edit, group or button text
  std::vector<std::string> choices;
  std::function<bool()> get_bool;
  std::function<void(bool)> set_bool;
  std::function<std::string()> get_text;
  std::function<void(const std::string&)> set_text;
  std::function<int()> get_int;
  std::function<void(int)> set_int;
  std::function<std::vector<std::string>()> get_list;
  std::function<void(const std::vector<std::string>&)> set_list;
  // Pick: the entries to choose from; with set_source the picked entries
  // move out of it (and back on removal), else the source stays whole.
  std::function<std::vector<std::string>()> get_source;
  std::function<void(const std::vector<std::string>&)> set_source;
  // Pick: the entries come from the tree of the workspace's data and memory
  // (when the page has one) instead of get_source.
  bool variable_tree = false;
  // Pick from the tree: it holds one entry at most, shown one line high;
  // "Add" replaces it and "Remove" takes it away.
  bool single = false;
  // Pick from the tree: the tree shows these names under "System" alone,
  // without datasets and without "Get Data..." (unset: the page's source).
  std::function<std::vector<std::string>()> tree_memory;
  // Pick: the label above the list to choose from and the two buttons.
  std::string source_label = "Variables available:", add_label = "&Add >>",
              remove_label = "<< &Remove";
  // Edit: a "..." button beside it asks for a file to save under this title
  // (empty: no button), offering the files of browse_kind; the chosen path,
  // trimmed, becomes the text.
  std::string browse_title;
  int browse_kind = 0;
  // Edit: the most characters it takes (0: no limit).
  int max_length = 0;
  // The values a dialog's Cancel puts back (unset: what the getters read as
  // the dialog opens): gives the setter that restores them.
  std::function<std::function<void()>()> keep;
  // Combo: the entries when they depend on the model (read at each load).
  std::function<std::vector<std::string>()> get_choices;
  // Enabled while true (read after every change); unset: always enabled.
  std::function<bool()> enabled;
  // Dialog: its caption and its fields, made when it opens (they may depend
  // on the page's current choices). OK writes them back, Cancel nothing.
  std::string caption;
  std::function<std::string()> get_caption;  // when the caption follows the model
  std::function<std::vector<Field>()> dialog;
  // Dialog: the check that OK must pass (empty: none).
  std::function<wiz::Check()> dialog_ok;
  // Rows: the rows, and "Add" with the two edits' texts (its refusal, or the
  // row appended).
  std::function<std::vector<CoefRow>()> get_rows;
  std::function<void(const std::vector<CoefRow>&)> set_rows;
  std::function<wiz::Check(std::vector<CoefRow>&, const std::string&, const std::string&)> add_row;
  // Equations: an equation the dialog made goes into the model's list (which
  // keeps its own order); "Remove" writes the list back through set_list.
  std::function<void(const std::string&)> add_entry;
};

struct PageFields {
  std::string title;  // the bold heading of the page
  std::vector<Field> fields;
};

// The fields of a page of the plan (every page id but 202, 204, 212 and 205,
// which have widgets of their own); empty fields for an unknown id.
// variables: the names offered by the variable pickers.
PageFields page_fields(int page_id, Pages& pages, const std::vector<std::string>& variables);

// The buttons of the OLS page's small dialogs: model form, weighting,
// influence, advanced options (with the stepwise dialog) and saved names.
std::vector<Field> ols_dialog_fields(OlsPage& o);

// The fields of the lag dialog of the variables page (221 with the advanced
// choices of 222) on one entry.
std::vector<Field> lag_dialog_fields(LagDialog& d, LagDialog::Advanced& a);

// The parameter fields of the distribution chosen on the distribution page
// (the settings dialog of that distribution) and its caption.
std::vector<Field> distribution_settings_fields(DistribPage& pg);
std::string distribution_settings_caption(const std::string& entry);

}  // namespace vk::fe::wiz
