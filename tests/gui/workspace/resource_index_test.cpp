// The resource index read into a tree, the look-up of a leaf's file, and the
// help viewer's link rule.
#include "frontend/workspace/resource_index.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace vk::fe::ws;

namespace {

// The index holds the awkward cases on purpose: two pages titled "Same" under different parents, a
// Video element that must be skipped, and a page outside any book.
const std::string kIndex =
    "<?xml version=\"1.0\"?>\n"
    "<!-- resources -->\n"
    "<VOSKET:Help>\n"
    "  <VOSKET:Book title=\"Guide\">\n"
    "    <VOSKET:Section title=\"Basics\">\n"
    "      <VOSKET:Page title=\"One\" location=\"help/one.html\"></VOSKET:Page>\n"
    "      <VOSKET:Page title=\"Two\" location=\"help/two.html\"></VOSKET:Page>\n"
    "      <VOSKET:Page title=\"Same\" location=\"help/basics-same.html\"></VOSKET:Page>\n"
    "    </VOSKET:Section>\n"
    "    <VOSKET:Video title=\"Skipped\" location=\"v.avi\"></VOSKET:Video>\n"
    "  </VOSKET:Book>\n"
    "  <VOSKET:Book title=\"Examples\">\n"
    "    <VOSKET:Page title=\"Same\" location=\"help/examples-same.html\"></VOSKET:Page>\n"
    "    <VOSKET:Input title=\"Fit\" location=\"help/ex/fit.vka\"></VOSKET:Input>\n"
    "    <VOSKET:Procedure title=\"Sq\" location=\"help/ex/sq.prc\"></VOSKET:Procedure>\n"
    "  </VOSKET:Book>\n"
    "  <VOSKET:Page title=\"Top\" location=\"help/top.html\"></VOSKET:Page>\n"
    "</VOSKET:Help>\n";

// Flattens a tree into one text, so that a single comparison covers titles, images, bold marks,
// nesting and order. Each level indents by two blanks, and "b" marks a bold item.
std::string outline(const std::vector<ResourceNode>& nodes, int depth = 0) {
  std::string s;
  for (const ResourceNode& n : nodes) {
    s += std::string(depth * 2, ' ') + n.title + ":" + std::to_string(n.image) +
         (n.bold ? "b" : "") + "\n";
    // Children follow their parent's line at once, which keeps the outline in the order of the
    // tree.
    s += outline(n.children, depth + 1);
  }
  return s;
}

}  // namespace

// The expected text has no line for the Video element, while its neighbours under the same book
// are kept.
TEST(ResourceIndex, BooksSectionsAndLeavesInDocumentOrder) {
  EXPECT_EQ(outline(BuildResourceTree(kIndex)),
            "Guide:3b\n"
            "  Basics:5\n"
            "    One:7\n"
            "    Two:7\n"
            "    Same:7\n"
            "Examples:3b\n"
            "  Same:7\n"
            "  Fit:8\n"
            "  Sq:9\n"
            "Top:7\n");
  // No help element: no items; a text that does not parse: one error item.
  EXPECT_TRUE(BuildResourceTree("<Other><VOSKET:Page title=\"x\"/></Other>").empty());
  // Both elements are left open, so the parse fails and the failure itself comes back as the
  // single item.
  const auto failed = BuildResourceTree("<VOSKET:Help><VOSKET:Book title=\"a\">");
  ASSERT_EQ(failed.size(), 1u);
  // Searching backwards from position 0 tests for a prefix; what follows "ErrorID: " is left open.
  EXPECT_EQ(failed[0].title.rfind("Failed to Load Resource Index, ErrorID: ", 0), 0u);
  EXPECT_EQ(failed[0].image, kResError);
  // An empty text counts as a failed parse, unlike the well-formed text without a help element
  // above, which gives no items.
  EXPECT_TRUE(BuildResourceTree("").size() == 1u);
}

// The look-up works on the index text and needs the parent's title to tell equal titles apart. An
// empty parent stands for the top level. An unknown title under a known parent gives None with no
// location.
TEST(ResourceIndex, LeavesAreFoundAfterTheirParent) {
  struct Case {
    std::string parent, title;
    ResourceLookup::Kind kind;
    std::string location;
  } cases[] = {
      {"Basics", "Two", ResourceLookup::Page, "help/two.html"},
      // Two pages share a title: the one after the clicked page's parent.
      {"Basics", "Same", ResourceLookup::Page, "help/basics-same.html"},
      {"Examples", "Same", ResourceLookup::Page, "help/examples-same.html"},
      {"Examples", "Fit", ResourceLookup::Input, "help/ex/fit.vka"},
      {"Examples", "Sq", ResourceLookup::Procedure, "help/ex/sq.prc"},
      {"", "Top", ResourceLookup::Page, "help/top.html"},
      {"Examples", "Nothing", ResourceLookup::None, ""},
  };
  for (const Case& c : cases) {
    const ResourceLookup r = FindResource(kIndex, c.parent, c.title);
    EXPECT_EQ(r.kind, c.kind) << c.title;
    EXPECT_EQ(r.location, c.location) << c.title;
  }
  // "One" does exist, but an unknown parent is reported as a corrupt index before any leaf is
  // returned.
  const ResourceLookup corrupt = FindResource(kIndex, "Lost", "One");
  EXPECT_EQ(corrupt.kind, ResourceLookup::Corrupt);
  EXPECT_EQ(corrupt.message,
            "The resource index is corrupt. Unable to find book or section parent called: "
            "<VOSKET:Book title=\"Lost\">");
}

// Web links go ahead with an empty path, even when they end in .vka. File links are checked on
// disk, so the page and the script have to be created first.
TEST(ResourceIndex, HelpLinks) {
  // The blanks in the folder and page names make the links depend on "%20" being decoded.
  const auto dir = std::filesystem::temp_directory_path() / "vk help links";
  std::filesystem::create_directories(dir);
  const std::string page = (dir / "page one.html").string();
  const std::string script = (dir / "fit.vka").string();
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // link is tested.
  std::ofstream(page) << "<html></html>";
  std::ofstream(script) << "STOP\n";
  auto encoded = [](std::string p) {
    // Each search starts again from the front; it ends because "%20" contains no blank.
    for (std::size_t at; (at = p.find(' ')) != std::string::npos;) p.replace(at, 1, "%20");
    return "file://" + p;
  };
  struct Case {
    std::string url;
    HelpLink::Action action;
    std::string path;
  } cases[] = {
      {"http://www.example.org/x.vka", HelpLink::Go, ""},
      {"HTTPS://www.example.org/", HelpLink::Go, ""},
      // Blanks and the anchor: the file is tested without them.
      {encoded(page) + "#part", HelpLink::Go, page},
      {encoded(script), HelpLink::OpenInProgram, script},
      {encoded((dir / "gone.html").string()), HelpLink::Missing, (dir / "gone.html").string()},
  };
  for (const Case& c : cases) {
    const HelpLink l = DecideHelpLink(c.url);
    EXPECT_EQ(l.action, c.action) << c.url;
    EXPECT_EQ(l.path, c.path) << c.url;
  }
  EXPECT_EQ(ResourceMissingMessage(),
            "The resource file you are attempting to access is missing or has been removed.\r\n"
            "\r\nPlease visit VOSKET online at www.vosket.org to download an update.");
  // EXPECT checks do not leave the test on failure, so the folder is removed after a mismatch too.
  std::filesystem::remove_all(dir);
}

TEST(ResourceIndex, TheInstalledIndexNamesFilesThatExist) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/help/resources.xml");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto tree = BuildResourceTree(text);
  ASSERT_FALSE(tree.empty());
  int leaves = 0;
  // A lambda cannot call itself by name through auto, so the walk is held in a std::function
  // captured by reference.
  std::function<void(const std::vector<ResourceNode>&, const std::string&)> walk =
      [&](const std::vector<ResourceNode>& nodes, const std::string& parent) {
        for (const ResourceNode& n : nodes) {
          // An item with children is only descended into, and its title becomes the parent for the
          // look-ups below. An item without children is looked up as a leaf.
          if (!n.children.empty()) {
            walk(n.children, n.title);
            continue;
          }
          const ResourceLookup r = FindResource(text, parent, n.title);
          EXPECT_NE(r.kind, ResourceLookup::None) << n.title;
          // Locations in the index are relative to the source directory.
          EXPECT_TRUE(std::filesystem::exists(std::string(VK_SOURCE_DIR) + "/" + r.location))
              << r.location;
          ++leaves;
        }
      };
  walk(tree, "");
  // An index that cannot be read still yields one error item, which passes the check for an empty
  // tree; the count of leaves catches that case.
  EXPECT_GT(leaves, 5);
}
