// The autocomplete document (AutoComplete.xml): every command with its
// options and their descriptions, for the script view's completion lists and
// call tips. Written from the command and option tables when it is missing.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

namespace vk::fe {

class AutoCompleteDocument {
 public:
  struct Option {
    std::string name, description;
  };
  struct Command {
    std::string name, description;
    std::vector<Option> options;
  };

  // From the command-word list and each command's option words (no descriptions).
  static AutoCompleteDocument FromWordTables();
  bool Load(const QString& path);
  bool Save(const QString& path) const;

  // CVOSKETWApp::GetCommandNames and the rest, upper-case names.
  std::string GetCommandNames() const;                              // blank-separated
  std::string GetCommandOptions(const std::string& command) const;  // blank-separated
  std::string GetCommandDescription(const std::string& command) const;
  // The option is compared without its "=".
  std::string GetOptionDescription(const std::string& command, const std::string& option) const;

  std::vector<Command> commands;

 private:
  const Command* find(const std::string& command) const;
};

// The words of a blank-separated completion list that begin with what was
// typed (letter case ignored), in their order; the list as it stands for
// nothing typed.
std::string NarrowCompletionList(const std::string& words, const std::string& typed);
// Whether Enter (or Tab) takes the list's highlighted choice: it completes
// the typed word (or gives it the choice's letter case), or replaces a word
// nothing of which was typed yet. A word typed out exactly as the choice is
// left as it stands (Enter then starts a new line).
bool CompletionTakesChoice(const std::string& choice, const std::string& typed);

}  // namespace vk::fe
