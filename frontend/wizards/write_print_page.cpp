/*
 * Turns a choice of variables, a sample and a task into pieces of engine command text. start()
 * fills the tree that add() draws on when all variables are taken, so it has to run first. The two
 * finish functions then read the page without changing it and write to separate fields of the
 * shared CommandParts: names and sample in one, the command head and write mode in the other.
 */
#include "frontend/wizards/write_print_page.hpp"

#include "frontend/base/file_types.hpp"
#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/command_edit.hpp"

namespace vk::fe::wiz {

namespace {

// Both CR and LF become bars, so "A\r\nB\r\n" turns into "A||B||"; the blank entries between the
// pairs are dropped and A and B remain.
std::vector<std::string> crlf_names(const std::string& text) {
  std::string bars = text;
  for (char& c : bars)
    if (c == '\r' || c == '\n') c = '|';
  std::vector<std::string> out;
  for (const std::string& n : bar_list_names(bars))
    if (!trim(n).empty()) out.push_back(n);
  return out;
}

bool listed(const std::vector<std::string>& list, const std::string& name) {
  const std::string l = lower_ascii(name);
  for (const std::string& e : list)
    if (lower_ascii(e) == l) return true;
  return false;
}

}  // namespace

Check WritePrintPage::start(const std::string& active_variables) {
  // Only an unset choice gets a default, so a sample restored from an edited command survives.
  if (sample.m_SampleChoice == -1) sample.m_SampleChoice = 0;
  if (m_TaskChoice != 1) m_TaskChoice = 0;
  tree = bar_list_names(active_variables);
  if (m_EditMode == 1)
    for (const std::string& n : crlf_names(m_SelectedNames)) selected.push_back(n);
  // This test comes last so that the defaults and edited names are in place even when the notice
  // is returned.
  if (tree.empty())
    return Refusal{
        "No variables were detected that are either active in the system or set to autoload in "
        "the workspace.",
        0};
  return std::nullopt;
}

void WritePrintPage::add(const std::string& node) {
  if (node == "System") {
    for (const std::string& n : tree)
      if (!listed(selected, n)) selected.push_back(n);
    return;
  }
  if (!listed(selected, node)) selected.push_back(node);
}

// Each name is followed by a blank, so X and Y give "X Y ". m_SampleText is written only for
// choice 1 and otherwise keeps what it held.
Check finish_write_print_variables(const WritePrintPage& pg, CommandParts& p) {
  p.m_VariableText.clear();
  if (pg.selected.empty()) return Refusal{"Please select one or more variables.", 48};
  for (const std::string& n : pg.selected) p.m_VariableText += n + " ";
  const SampleChoice& s = pg.sample;
  if (s.m_SampleChoice == 1) {
    if (s.m_SampleBegin.empty()) return Refusal{"Please specify a valid sample start.", 48};
    if (s.m_SampleEnd.empty()) return Refusal{"Please specify a valid sample end.", 48};
    p.m_SampleText = "sample " + s.m_SampleBegin + " " + s.m_SampleEnd;
  }
  return std::nullopt;
}

std::string write_file_name(const std::string& typed, const std::string& workspace_path) {
  std::string path;
  // Control characters are dropped, so a pasted line break cannot end up inside the command line.
  for (char c : trim(typed))
    if (static_cast<unsigned char>(c) >= 0x20) path += c;
  const PathParts entered = SplitPath(path);
  std::string name = path;
  if (!workspace_path.empty() &&
      EqualsNoCase(GetPathDirectory(SplitPath(workspace_path)), GetPathDirectory(entered)))
    name = entered.fname + entered.ext;
  // The extension is added, not swapped: an unrecognised "a.b" becomes "a.b.vkd".
  if (!IsDataExtension(entered.ext)) name += ".vkd";
  return name;
}

Check finish_write_print(const WritePrintPage& pg, CommandParts& p, const FinishContext& c) {
  const char* mark = c.wizard ? "=" : "";
  // Any value but 1 means write, including the initial -1, in step with file_enabled().
  if (pg.m_TaskChoice != 1) {
    p.m_OptionsText += std::string(mark) + "?write(";
    const std::string typed = trim(pg.m_FileName);
    if (typed.empty())
      return Refusal{"Please enter a filename for the variables to be written to.", 48};
    // The engine takes the name up to the first ")": a name holding one
    // would write another file and read the rest as variable names.
    if (typed.find(')') != std::string::npos)
      return Refusal{"A file name for the variables to be written to cannot contain \")\".", 48};
    p.m_OptionsText += write_file_name(typed, c.workspace_path) + ") ";
    p.m_WriteMode = 1;
  } else {
    p.m_OptionsText += std::string(mark) + "print ";
    p.m_WriteMode = 2;
  }
  return std::nullopt;
}

}  // namespace vk::fe::wiz
