/*
 * Reads the help index in two ways: BuildResourceTree parses it as XML and copies titles and
 * images into nodes for the tree, while FindResource searches the raw text for the file of a
 * chosen leaf, since the nodes carry no location. DecideHelpLink stands apart and sorts a link of
 * the help viewer by its prefix, by whether its file exists and by its extension. No state is kept
 * between calls; the index text is passed in each time.
 */
#include "frontend/workspace/resource_index.hpp"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>

#include "frontend/base/file_types.hpp"

namespace vk::fe::ws {

namespace {

void replace_every(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
}

// Having children, not the name, decides between container and leaf: a container is a book at the
// top and a section below it. Leaves are told apart by name, so a childless element of another
// name is dropped. Text and comment nodes stop at the ToElement test.
void fill_resource_tree(const tinyxml2::XMLNode* node, ResourceNode* parent,
                        std::vector<ResourceNode>& top) {
  const tinyxml2::XMLElement* e = node->ToElement();
  if (!e) return;
  std::vector<ResourceNode>& into = parent ? parent->children : top;
  const char* title = e->Attribute("title");
  ResourceNode item;
  item.title = title ? title : "";
  if (e->FirstChild()) {
    item.image = parent ? kResSection : kResBook;
    item.selected_image = parent ? kResSectionOpen : kResBookOpen;
    item.bold = !parent;
    into.push_back(item);
    // The reference stays valid through the loop because the recursion, given a parent, adds to
    // that node's children and does not grow the vector that holds it.
    ResourceNode& added = into.back();
    for (const tinyxml2::XMLNode* c = e->FirstChild(); c; c = c->NextSibling())
      fill_resource_tree(c, &added, top);
    return;
  }
  const char* name = e->Name();
  if (std::strcmp(name, "VOSKET:Page") == 0)
    item.image = kResPage;
  else if (std::strcmp(name, "VOSKET:Input") == 0)
    item.image = kResInput;
  else if (std::strcmp(name, "VOSKET:Procedure") == 0)
    item.image = kResProcedure;
  else
    return;
  item.selected_image = item.image;
  into.push_back(item);
}

bool file_exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

std::string ResourceMissingMessage() {
  return std::string(
             "The resource file you are attempting to access is missing or has been "
             "removed.\r\n\r\nPlease visit VOSKET online at ") +
         kWebAddress + " to download an update.";
}

std::vector<ResourceNode> BuildResourceTree(const std::string& index_text) {
  std::vector<ResourceNode> top;
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(index_text.data(), index_text.size()) != tinyxml2::XML_SUCCESS) {
    ResourceNode failed;
    failed.title = "Failed to Load Resource Index, ErrorID: " +
                   std::to_string(static_cast<int>(doc.ErrorID()));
    failed.image = failed.selected_image = kResError;
    top.push_back(failed);
    return top;
  }
  const tinyxml2::XMLElement* root = doc.FirstChildElement("VOSKET:Help");
  if (!root) return top;
  for (const tinyxml2::XMLNode* c = root->FirstChild(); c; c = c->NextSibling())
    fill_resource_tree(c, nullptr, top);
  return top;
}

ResourceLookup FindResource(const std::string& index_text, const std::string& parent,
                            const std::string& title) {
  ResourceLookup r;
  const std::string q = "\"";
  std::size_t from = 0;
  std::size_t key = std::string::npos;
  if (!parent.empty()) {
    const std::string book = "<VOSKET:Book title=" + q + parent + q + ">";
    from = index_text.find(book);
    if (from == std::string::npos)
      from = index_text.find("<VOSKET:Section title=" + q + parent + q + ">");
    if (from == std::string::npos) {
      r.kind = ResourceLookup::Corrupt;
      r.message =
          "The resource index is corrupt. Unable to find book or section parent called: " + book;
      return r;
    }
    const std::pair<const char*, ResourceLookup::Kind> leaves[] = {
        {"VOSKET:Page title=", ResourceLookup::Page},
        {"VOSKET:Input title=", ResourceLookup::Input},
        {"VOSKET:Procedure title=", ResourceLookup::Procedure}};
    // The kinds are tried in this order over the rest of the text, so a page wins over an input of
    // the same title even when it stands later.
    for (const auto& [tag, kind] : leaves) {
      key = index_text.find(tag + q + title + q, from);
      if (key != std::string::npos) {
        r.kind = kind;
        break;
      }
    }
  } else {
    key = index_text.find("VOSKET:Page title=" + q + title + q);
    if (key != std::string::npos) r.kind = ResourceLookup::Page;
  }
  if (key == std::string::npos) return {};
  const std::size_t at = index_text.find("location=" + q, key);
  // The searched prefix is 10 characters long, so the value starts at + 10 and runs to the next
  // quote followed by >. With at 0 and the value help/a.html, end is 21 and 11 characters are
  // taken.
  const std::size_t end = at == std::string::npos ? at : index_text.find(q + ">", at + 10);
  if (end == std::string::npos) return {};
  r.location = index_text.substr(at + 10, end - at - 10);
  return r;
}

HelpLink DecideHelpLink(const std::string& url) {
  HelpLink link;
  if (url.size() >= 4 && (url[0] == 'h' || url[0] == 'H') && (url[1] == 't' || url[1] == 'T') &&
      (url[2] == 't' || url[2] == 'T') && (url[3] == 'p' || url[3] == 'P'))
    return link;
  // A local link to /home/a%20b.html#top first gets its blank back, then loses scheme and anchor,
  // which leaves home/a b.html, and ends as /home/a b.html.
  std::string path = url;
  replace_every(path, "%20", " ");
  replace_every(path, "file:///", "");
  const auto hash = path.rfind('#');
  if (hash != std::string::npos) path.erase(hash);
  // A Linux path keeps its leading separator after the scheme.
  if (!path.empty() && path.front() != '/' && url.rfind("file:///", 0) == 0)
    path.insert(path.begin(), '/');
  link.path = path;
  if (!file_exists(path)) {
    link.action = HelpLink::Missing;
    return link;
  }
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // The dot must come after the last slash, or a dot in a folder name would be read as the start
  // of an extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      IsKnownFileExtension(path.substr(dot)))
    link.action = HelpLink::OpenInProgram;
  return link;
}

}  // namespace vk::fe::ws
