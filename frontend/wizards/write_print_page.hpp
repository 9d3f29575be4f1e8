// The page of "Write or Print Active Variables" (1528): the variables in
// memory to choose from, the chosen list and sample (its first finish
// section), and the task, a write to a data file or a print (its second
// section, which writes the head of the command). No widgets.
#pragma once

#include <string>
#include <vector>

#include "frontend/wizards/pages.hpp"

namespace vk::fe::wiz {

struct WritePrintPage {
  int m_EditMode = 0;
  std::string m_EditOptions;    // not read by the page
  std::string m_SelectedNames;  // edit mode: names each followed by CR LF
  std::string m_FileName;       // 1513, at most 255 characters
  int m_TaskChoice = -1;        // 0 write to a file, 1 print; -1 at construction
  SampleChoice sample;
  std::vector<std::string> tree;      // "System"'s children: the variables in memory
  std::vector<std::string> selected;  // list 1522

  // Start-up: task and sample defaults, the tree from the memory's bar list,
  // edited names into the list. Returns the notice shown when the tree holds
  // no variable.
  Check start(const std::string& active_variables);
  bool file_enabled() const { return m_TaskChoice != 1; }
  // "&Add >>" on "System" (all) or on one variable; names already listed
  // (letter case ignored) are not added again.
  void add(const std::string& node);
};

// Order 4 of the finish: the list and the sample.
Check finish_write_print_variables(const WritePrintPage& pg, CommandParts& p);
// Order 21: the task. wizard: the step-by-step wizard's head ("=?write(",
// "=print "); the sheet marks its lines itself and writes "?write(" and
// "print ".
Check finish_write_print(const WritePrintPage& pg, CommandParts& p, const FinishContext& c);

// The file as the write command names it: trimmed, without its folder when
// it lies in the folder of the open workspace, ".vkd" appended unless its
// extension is a data file's; a name with blanks in double quotes.
std::string write_file_name(const std::string& typed, const std::string& workspace_path);

}  // namespace vk::fe::wiz
