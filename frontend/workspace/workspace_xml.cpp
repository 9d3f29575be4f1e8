/*
 * Reads and edits a workspace held as one XML string, with no document kept between calls. Queries
 * and edits parse their text into a Parsed and reach the folder, then the item, through
 * find_child. Edits hand back the tree printed as a new string, so a caller that drops the result
 * loses the change. A failed parse or a missing root leaves the root pointer null, which turns
 * lookups into misses instead of errors. The helpers at the end work on plain lists of paths.
 */
#include "frontend/workspace/workspace_xml.hpp"

#include <tinyxml2.h>

#include <cctype>
#include <cstdio>

#include "frontend/base/file_types.hpp"

namespace vk::fe::ws {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// A parsed workspace: entities processed, white space kept as it stands.
struct Parsed {
  XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
  XMLElement* root = nullptr;
  bool ok = false;
  // root stays null both when the text does not parse and when it parses without a root element,
  // so code that follows root needs no separate test of ok.
  explicit Parsed(const std::string& text) {
    ok = doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
    if (ok) root = doc.FirstChildElement(kRootName);
  }
  std::string print() const {
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
  }
};

// A missing attribute reads as an empty string, so callers cannot tell it from one that is present
// but empty.
std::string attribute_of(const XMLElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? std::string(v) : std::string();
}

// Accepts a null parent so that find_item can pass on a failed folder lookup unchecked. Only
// direct children are compared, whatever their element name, and a child without a title matches
// an empty one.
XMLElement* find_child(XMLElement* parent, std::string_view title) {
  if (!parent) return nullptr;
  for (XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
    if (TitlesMatch(attribute_of(e, "title"), title)) return e;
  return nullptr;
}

XMLElement* find_folder(const Parsed& p, std::string_view folder) {
  return find_child(p.root, folder);
}

XMLElement* find_item(const Parsed& p, std::string_view folder, std::string_view title) {
  return find_child(find_folder(p, folder), title);
}

// The first item of that title in any folder.
XMLElement* find_item_anywhere(const Parsed& p, std::string_view title,
                               XMLElement** folder_out = nullptr) {
  // Walks the folders in document order, so of two items with one title the one in the earlier
  // folder wins. folder_out is written only on a hit.
  if (!p.root) return nullptr;
  for (XMLElement* f = p.root->FirstChildElement(); f; f = f->NextSiblingElement())
    if (XMLElement* item = find_child(f, title)) {
      if (folder_out) *folder_out = f;
      return item;
    }
  return nullptr;
}

}  // namespace

bool TitlesMatch(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }

std::string CreateWorkspaceXml(int major, int minor) {
  XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
  auto* declaration =
      doc.NewDeclaration("xml version=\"1.0\" encoding=\"US - ASCII\" standalone=\"no\"");
  doc.InsertFirstChild(declaration);
  char version[64];
  std::snprintf(version, sizeof version, " Version %d.%d ", major, minor);
  auto* version_comment = doc.NewComment(version);
  doc.InsertAfterChild(declaration, version_comment);
  doc.InsertAfterChild(version_comment, doc.NewComment(" Here begins the XML data "));
  XMLElement* root = doc.NewElement(kRootName);
  doc.InsertEndChild(root);
  root->SetAttribute("xmlns:VOSKET", kNamespaceUri);
  if (major < 12)
    for (const char* title : {"Analytics", "Data", "Graphs", "Other"})
      root->InsertNewChildElement(kFolderName)->SetAttribute("title", title);
  tinyxml2::XMLPrinter printer(nullptr, false);
  doc.Print(&printer);
  return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

// Unlike the editing functions, this one reports an unusable text, by an empty result, instead of
// printing whatever was parsed.
std::string NormaliseWorkspaceXml(const std::string& text) {
  Parsed p(text);
  if (!p.ok || !p.root) return {};
  return p.print();
}

// A plain substring search without a parse: a damaged text that mentions the root name passes here
// and still gives an empty string from NormaliseWorkspaceXml.
bool IsWorkspaceText(std::string_view text) { return text.find(kRootName) != std::string::npos; }

Strings GetFolderTitles(const std::string& text) {
  Parsed p(text);
  Strings out;
  if (p.root)
    for (XMLElement* e = p.root->FirstChildElement(); e; e = e->NextSiblingElement())
      out.push_back(attribute_of(e, "title"));
  return out;
}

// Gives one entry per child, empty where the attribute is missing, so lists fetched for different
// attributes of the same folder line up by index. MakeLocationsRelative depends on that.
Strings GetFolderItemAttributes(const std::string& text, std::string_view folder,
                                const char* attribute) {
  Parsed p(text);
  Strings out;
  if (XMLElement* f = find_folder(p, folder))
    for (XMLElement* e = f->FirstChildElement(); e; e = e->NextSiblingElement())
      out.push_back(attribute_of(e, attribute));
  return out;
}

std::string GetItemAttribute(const std::string& text, std::string_view folder,
                             std::string_view title, const char* attribute) {
  Parsed p(text);
  XMLElement* item = find_item(p, folder, title);
  return item ? attribute_of(item, attribute) : std::string();
}

std::string FindItemAttribute(const std::string& text, std::string_view title,
                              const char* attribute) {
  Parsed p(text);
  XMLElement* item = find_item_anywhere(p, title);
  if (!item) return {};
  const std::string v = attribute_of(item, attribute);
  std::string out;
  // Drops the CR of a CR LF pair and writes each LF as CR LF, so existing pairs are not doubled: a
  // value with one CR LF and one bare LF comes back with two CR LF. A lone CR stays.
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') continue;
    if (v[i] == '\n')
      out += "\r\n";
    else
      out += v[i];
  }
  return out;
}

std::string GetItemFolder(const std::string& text, std::string_view title) {
  Parsed p(text);
  XMLElement* folder = nullptr;
  return find_item_anywhere(p, title, &folder) ? attribute_of(folder, "title") : std::string();
}

bool HasItemTitle(const std::string& text, std::string_view title) {
  Parsed p(text);
  return find_item_anywhere(p, title) != nullptr;
}

bool HasFolderItemValue(const std::string& text, std::string_view folder, const char* attribute,
                        std::string_view value, std::string_view prefix) {
  Parsed p(text);
  if (XMLElement* f = find_folder(p, folder))
    for (XMLElement* e = f->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const std::string v = attribute_of(e, attribute);
      // With prefix "/w/", a stored "a.dat" answers to both "a.dat" and "/w/a.dat". An item
      // lacking the attribute counts as empty and so matches a value equal to the prefix.
      if (EqualsNoCase(v, value) || EqualsNoCase(std::string(prefix) + v, value)) return true;
    }
  return false;
}

// The title is not compared with those already there. Lookups by title stop at the first match, so
// a caller that needs unique folders has to check beforehand.
std::string AddWorkspaceFolder(const std::string& text, const std::string& title, bool at_front) {
  Parsed p(text);
  if (p.root) {
    XMLElement* folder = p.doc.NewElement(kFolderName);
    folder->SetAttribute("title", title.c_str());
    if (at_front)
      p.root->InsertFirstChild(folder);
    else
      p.root->InsertEndChild(folder);
  }
  return p.print();
}

std::string AddWorkspaceItem(const std::string& text, std::string_view folder, const Strings& names,
                             const Strings& values) {
  Parsed p(text);
  if (XMLElement* f = find_folder(p, folder)) {
    XMLElement* item = f->InsertNewChildElement(kItemName);
    // Names and values pair up by index, and surplus entries of the longer list are ignored.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
      item->SetAttribute(names[i].c_str(), values[i].c_str());
  }
  return p.print();
}

std::string RemoveWorkspaceItem(const std::string& text, std::string_view folder,
                                std::string_view title) {
  Parsed p(text);
  if (XMLElement* item = find_item(p, folder, title)) item->Parent()->DeleteChild(item);
  return p.print();
}

std::string SetItemAttribute(const std::string& text, std::string_view folder,
                             std::string_view title, const char* attribute,
                             const std::string& value) {
  Parsed p(text);
  if (XMLElement* item = find_item(p, folder, title)) item->SetAttribute(attribute, value.c_str());
  return p.print();
}

std::string SetFolderItemAttributes(const std::string& text, std::string_view folder,
                                    const char* attribute, const Strings& values) {
  Parsed p(text);
  if (XMLElement* f = find_folder(p, folder)) {
    // Values go by position, not by title, so items sharing a title each get their own. With three
    // items and two values the third keeps its attribute.
    std::size_t k = 0;
    for (XMLElement* e = f->FirstChildElement(); e && k < values.size();
         e = e->NextSiblingElement(), ++k)
      e->SetAttribute(attribute, values[k].c_str());
  }
  return p.print();
}

std::string MakeLocationsRelative(const std::string& text, const std::string& folder) {
  std::string out = text;
  for (const std::string& f : GetFolderTitles(text)) {
    const Strings titles = GetFolderItemAttributes(out, f, "title");
    const Strings locations = GetFolderItemAttributes(out, f, "location");
    for (std::size_t i = 0; i < titles.size() && i < locations.size(); ++i) {
      const PathParts parts = SplitPath(locations[i]);
      // A file in a subfolder keeps its path: for folder "/w/", "/w/a.dat" becomes "a.dat" while
      // "/w/sub/b.dat" stays.
      if (parts.dir.empty() || !EqualsNoCase(GetPathFolder(parts), folder)) continue;
      out = SetItemAttribute(out, f, titles[i], "location", GetPathFileName(parts));
    }
  }
  return out;
}

// The two lists are parallel, as GetFolderItemAttributes returns them. Types are compared with
// letter case, unlike titles.
Strings SelectDataLocations(const Strings& locations, const Strings& types) {
  Strings out;
  for (std::size_t i = 0; i < locations.size() && i < types.size(); ++i)
    if (types[i] == "Data" || types[i] == "Matrix") out.push_back(locations[i]);
  return out;
}

void PrefixBareFileNames(const std::string& prefix, Strings& paths) {
  for (std::string& p : paths) {
    const PathParts parts = SplitPath(p);
    // The prefix is joined as it stands, so it must already end in a separator.
    if (parts.drive.empty() && parts.dir.empty()) p = prefix + p;
  }
}

void ReduceToFileNames(Strings& paths) {
  for (std::string& p : paths) {
    const PathParts parts = SplitPath(p);
    if (!parts.drive.empty() || !parts.dir.empty()) p = GetPathFileName(parts);
  }
}

}  // namespace vk::fe::ws
