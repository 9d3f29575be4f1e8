/*
 * Keeps the commands and their options in memory, filled from the word tables or from an XML file,
 * and answers the lookups from there. Both ways of filling store names in upper case and find()
 * raises its argument too, so a lookup works in any letter case. The free functions at the end
 * work on blank-separated lists like those GetCommandNames and GetCommandOptions build.
 */
#include "frontend/editor/autocomplete.hpp"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cctype>

#include "frontend/base/line_wrap.hpp"
#include "frontend/editor/vosket_lexer.hpp"

namespace vk::fe {

namespace {

// Every "=" goes, wherever it stands, so "list=" and "LIST" compare as equal.
std::string without_equals(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '='), s.end());
  return upper_ascii(s);
}

}  // namespace

AutoCompleteDocument AutoCompleteDocument::FromWordTables() {
  AutoCompleteDocument doc;
  for (const std::string& c : command_names()) {
    Command cmd;
    cmd.name = upper_ascii(c);
    for (const std::string& o : command_options(c)) cmd.options.push_back({upper_ascii(o), {}});
    doc.commands.push_back(std::move(cmd));
  }
  return doc;
}

// Everything is read into a local list first, so a missing or malformed file leaves the present
// commands untouched.
bool AutoCompleteDocument::Load(const QString& path) {
  // The document's first top-level element named "commands": each child
  // element is a command, each of its children an option (their element
  // names do not matter), with the attributes "name" and "description".
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&f);
  std::vector<Command> loaded;
  bool found = false;
  // Reads from the element the reader stands on, so it must be called before moving on to a child.
  // A missing attribute gives an empty string.
  auto attribute = [&xml](const char* name) {
    return xml.attributes().value(QLatin1String(name)).toString().toStdString();
  };
  while (!found && xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("commands")) {
      xml.skipCurrentElement();
      continue;
    }
    found = true;
    while (xml.readNextStartElement()) {
      Command c;
      c.name = upper_ascii(attribute("name"));
      c.description = attribute("description");
      while (xml.readNextStartElement()) {
        c.options.push_back({upper_ascii(attribute("name")), attribute("description")});
        // Moves past the option's end tag. Without it the next readNextStartElement would stop at
        // that tag and end the command after its first option.
        xml.skipCurrentElement();
      }
      loaded.push_back(std::move(c));
    }
  }
  if (!found || xml.hasError()) return false;
  commands = std::move(loaded);
  return true;
}

bool AutoCompleteDocument::Save(const QString& path) const {
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // save keeps the old file.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter xml(&f);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("commands");
  for (const Command& c : commands) {
    xml.writeStartElement("command");
    xml.writeAttribute("name", QString::fromStdString(c.name));
    xml.writeAttribute("description", QString::fromStdString(c.description));
    for (const Option& o : c.options) {
      xml.writeStartElement("option");
      xml.writeAttribute("name", QString::fromStdString(o.name));
      xml.writeAttribute("description", QString::fromStdString(o.description));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return f.commit();
}

// The first of several equal names wins. The pointer leads into the commands vector and is good
// only until that vector changes.
const AutoCompleteDocument::Command* AutoCompleteDocument::find(const std::string& command) const {
  const std::string u = upper_ascii(command);
  for (const Command& c : commands)
    if (c.name == u) return &c;
  return nullptr;
}

std::string AutoCompleteDocument::GetCommandNames() const {
  std::string out;
  for (const Command& c : commands) out += (out.empty() ? "" : " ") + c.name;
  return out;
}

std::string AutoCompleteDocument::GetCommandOptions(const std::string& command) const {
  std::string out;
  if (const Command* c = find(command))
    for (const Option& o : c->options) out += (out.empty() ? "" : " ") + o.name;
  return out;
}

std::string AutoCompleteDocument::GetCommandDescription(const std::string& command) const {
  const Command* c = find(command);
  return c ? c->description : std::string();
}

std::string AutoCompleteDocument::GetOptionDescription(const std::string& command,
                                                       const std::string& option) const {
  const Command* c = find(command);
  if (!c) return {};
  const std::string want = without_equals(option);
  for (const Option& o : c->options)
    if (without_equals(o.name) == want) return o.description;
  return {};
}

namespace {
// An empty start matches every word. The casts are needed because std::toupper is undefined for
// negative char values.
bool begins_with_no_case(const std::string& word, const std::string& start) {
  if (start.size() > word.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) !=
        std::toupper(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}
}  // namespace

// For example "PLOT PRINT OLS" with "p" typed gives "PLOT PRINT".
std::string NarrowCompletionList(const std::string& words, const std::string& typed) {
  std::string out;
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    if (!word.empty() && begins_with_no_case(word, typed)) out += (out.empty() ? "" : " ") + word;
    // Steps over the blank. Two blanks in a row give an empty word, which is skipped above, and
    // after the last word this passes the end and stops the loop.
    at = end + 1;
  }
  return out;
}

// With the choice "PRINT", typing "pri", "print" or nothing gives true, while "PRINT" or "plot"
// gives false.
bool CompletionTakesChoice(const std::string& choice, const std::string& typed) {
  return !choice.empty() && choice != typed && begins_with_no_case(choice, typed);
}

}  // namespace vk::fe
