#include "frontend/editor/autocomplete.hpp"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cctype>

#include "frontend/app/line_wrap.hpp"
#include "frontend/editor/vosket_lexer.hpp"

namespace vk::fe {

namespace {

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

bool AutoCompleteDocument::Load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&f);
  std::vector<Command> loaded;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("Command")) {
      Command c;
      c.name = upper_ascii(xml.attributes().value("name").toString().toStdString());
      c.description = xml.attributes().value("description").toString().toStdString();
      loaded.push_back(std::move(c));
    } else if (xml.name() == QLatin1String("Option") && !loaded.empty()) {
      loaded.back().options.push_back(
          {upper_ascii(xml.attributes().value("name").toString().toStdString()),
           xml.attributes().value("description").toString().toStdString()});
    }
  }
  if (xml.hasError()) return false;
  commands = std::move(loaded);
  return true;
}

bool AutoCompleteDocument::Save(const QString& path) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter xml(&f);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("AutoComplete");
  for (const Command& c : commands) {
    xml.writeStartElement("Command");
    xml.writeAttribute("name", QString::fromStdString(c.name));
    xml.writeAttribute("description", QString::fromStdString(c.description));
    for (const Option& o : c.options) {
      xml.writeStartElement("Option");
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

}  // namespace vk::fe
