// The workspace text: the new text exactly, lookups by title, and the edits.
#include <gtest/gtest.h>

#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {
namespace {

// The text is compared whole, so a change in indentation, attribute order, quoting or the final
// newline fails here.
TEST(WorkspaceText, NewTextIsDeclarationCommentsRootAndFourFolders) {
  EXPECT_EQ(CreateWorkspaceXml(11, 5),
            "<?xml version=\"1.0\" encoding=\"US - ASCII\" standalone=\"no\"?>\n"
            "<!-- Version 11.5 -->\n"
            "<!-- Here begins the XML data -->\n"
            "<VOSKET:Workspace xmlns:VOSKET=\"http://www.vosket.org/workspace/\">\n"
            "    <VOSKET:Folder title=\"Analytics\"/>\n"
            "    <VOSKET:Folder title=\"Data\"/>\n"
            "    <VOSKET:Folder title=\"Graphs\"/>\n"
            "    <VOSKET:Folder title=\"Other\"/>\n"
            "</VOSKET:Workspace>\n");
  // The two arguments become the version comment, 12 and 0 giving 12.0. This text has no folders,
  // so the root is printed as one self-closing element.
  EXPECT_EQ(CreateWorkspaceXml(12, 0),
            "<?xml version=\"1.0\" encoding=\"US - ASCII\" standalone=\"no\"?>\n"
            "<!-- Version 12.0 -->\n"
            "<!-- Here begins the XML data -->\n"
            "<VOSKET:Workspace xmlns:VOSKET=\"http://www.vosket.org/workspace/\"/>\n");
  // Printing is a fixed point: the operations hand back the same layout.
  const std::string t = CreateWorkspaceXml(11, 5);
  EXPECT_EQ(NormaliseWorkspaceXml(t), t);
  // No item is titled "none", so the edit finds nothing to set and must give back the text
  // unchanged.
  EXPECT_EQ(SetItemAttribute(t, "Data", "none", "input", "1"), t);
}

// Builds the text the lookup and edit tests share: two items in Data, one in Other, none in
// Analytics or Graphs. The expected lists below rely on sales.vkd being added before m.mtx.
std::string sample() {
  std::string t = CreateWorkspaceXml(11, 5);
  // Names and values pair up by position, so "input" gets "1" here.
  t = AddWorkspaceItem(t, "Data", {"title", "location", "type", "input"},
                       {"sales.vkd", "sales.vkd", "Data", "1"});
  // Title and location differ for this item, so a lookup that reads the wrong attribute shows up.
  t = AddWorkspaceItem(t, "Data", {"title", "location", "type", "input"},
                       {"m.mtx", "/data/m.mtx", "Data", "0"});
  t = AddWorkspaceItem(t, "Other", {"title", "location", "type"},
                       {"run.vka", "/home/u/ws/run.vka", "Input"});
  return t;
}

TEST(WorkspaceText, LookupsIgnoreLetterCaseAndTakeTheFirstMatch) {
  const std::string t = sample();
  EXPECT_EQ(GetFolderTitles(t), (Strings{"Analytics", "Data", "Graphs", "Other"}));
  EXPECT_EQ(GetFolderItemAttributes(t, "data", "location"), (Strings{"sales.vkd", "/data/m.mtx"}));
  // Neither item has param1, yet each yields an empty string, which keeps the result aligned with
  // the folder's items. A missing folder gives an empty list instead.
  EXPECT_EQ(GetFolderItemAttributes(t, "data", "param1"), (Strings{"", ""}));
  EXPECT_TRUE(GetFolderItemAttributes(t, "Nowhere", "title").empty());
  EXPECT_EQ(GetItemAttribute(t, "DATA", "SALES.VKD", "input"), "1");
  EXPECT_EQ(GetItemAttribute(t, "Data", "sales.vk", "input"), "");  // whole titles only
  EXPECT_EQ(GetItemFolder(t, "RUN.vka"), "Other");
  EXPECT_TRUE(HasItemTitle(t, "M.MTX"));
  EXPECT_FALSE(HasItemTitle(t, "Data"));  // folders are not items
  // The stored location is the bare sales.vkd; it matches the full path only through the folder
  // given last, and letter case is ignored.
  EXPECT_TRUE(HasFolderItemValue(t, "Data", "location", "/ws/SALES.vkd", "/ws/"));
  EXPECT_TRUE(HasFolderItemValue(t, "Data", "location", "/DATA/m.mtx", ""));
  // Data holds this location but Other does not, so the search must stay within the named folder.
  EXPECT_FALSE(HasFolderItemValue(t, "Other", "location", "/data/m.mtx", ""));
  // Two items of one title: the first counts.
  const std::string twice = AddWorkspaceItem(t, "Data", {"title", "input"}, {"Sales.vkd", "0"});
  // The added item has input "0", so getting "1" proves that the earlier item answered.
  EXPECT_EQ(GetItemAttribute(twice, "Data", "sales.vkd", "input"), "1");
}

TEST(WorkspaceText, ValuesKeepTheirCharactersAndLineBreaks) {
  std::string t = CreateWorkspaceXml(11, 5);
  // The title needs escaping in XML, and param3 mixes a bare LF with a CR LF.
  t = AddWorkspaceItem(
      t, "Analytics", {"title", "location", "type", "param1", "param2", "param3"},
      {"OLS <y> & \"x\"", "", "Analytics", "Regression", "OLS", "OLSQ Y C X\nTEST X\r\nSTOP"});
  EXPECT_EQ(GetItemAttribute(t, "Analytics", "ols <Y> & \"X\"", "param1"), "Regression");
  // Read back from a file's text, the line breaks come as CR LF whatever was stored.
  const std::string again = NormaliseWorkspaceXml(t);
  EXPECT_EQ(NormaliseWorkspaceXml(again), again);
  // Both the edited text and its reprinted form must turn the lone LF after "X" into CR LF without
  // doubling the CR already before "STOP".
  for (const std::string& text : {t, again})
    EXPECT_EQ(FindItemAttribute(text, "OLS <y> & \"x\"", "param3"), "OLSQ Y C X\r\nTEST X\r\nSTOP");
}

TEST(WorkspaceText, EditsChangeOnlyWhatTheyAddress) {
  std::string t = sample();
  EXPECT_EQ(AddWorkspaceItem(t, "Nowhere", {"title"}, {"x"}), t);
  EXPECT_EQ(RemoveWorkspaceItem(t, "Other", "sales.vkd"), t);  // not in that folder
  const std::string removed = RemoveWorkspaceItem(t, "data", "SALES.VKD");
  EXPECT_EQ(GetFolderItemAttributes(removed, "Data", "title"), (Strings{"m.mtx"}));
  const std::string front = AddWorkspaceFolder(removed, "Extra", true);
  EXPECT_EQ(GetFolderTitles(front).front(), "Extra");
  EXPECT_EQ(GetFolderTitles(AddWorkspaceFolder(removed, "Extra", false)).back(), "Extra");
  // The edit adds no folder, but the text is still reprinted, hence the added newline.
  EXPECT_EQ(AddWorkspaceFolder("<a/>", "Extra", true), "<a/>\n");  // no root: unchanged
  // The sample gives m.mtx no param2, so setting it must create the attribute.
  const std::string set = SetItemAttribute(t, "Data", "m.mtx", "param2", "new");
  EXPECT_EQ(GetItemAttribute(set, "Data", "m.mtx", "param2"), "new");
  // Values go to the items in order: sales.vkd changes from 1 to 0 and m.mtx from 0 to 1, so an
  // item left out would be noticed.
  const std::string all = SetFolderItemAttributes(t, "Data", "input", {"0", "1"});
  EXPECT_EQ(GetFolderItemAttributes(all, "Data", "input"), (Strings{"0", "1"}));
}

TEST(WorkspaceText, LocationsInTheWorkspaceFolderBecomeFileNames) {
  std::string t = CreateWorkspaceXml(11, 5);
  t = AddWorkspaceItem(t, "Data", {"title", "location"}, {"a", "/home/u/ws/a.vkd"});
  t = AddWorkspaceItem(t, "Other", {"title", "location"}, {"b", "/HOME/U/WS/b.vka"});
  t = AddWorkspaceItem(t, "Other", {"title", "location"}, {"c", "/home/u/ws/sub/c.vka"});
  t = AddWorkspaceItem(t, "Other", {"title", "location"}, {"d", "d.vka"});
  // Only files directly in the folder are shortened, with letter case ignored: b loses its
  // upper-case prefix, while c keeps its full path because it lies in a subfolder.
  const std::string r = MakeLocationsRelative(t, "/home/u/ws/");
  EXPECT_EQ(GetFolderItemAttributes(r, "Data", "location"), (Strings{"a.vkd"}));
  EXPECT_EQ(GetFolderItemAttributes(r, "Other", "location"),
            (Strings{"b.vka", "/home/u/ws/sub/c.vka", "d.vka"}));
}

TEST(WorkspaceText, LocationListHelpers) {
  // Each name is kept or dropped by the type at its own index. Unlike title lookups this match is
  // case-sensitive, so "data" drops "d".
  EXPECT_EQ(SelectDataLocations({"a", "b", "c", "d"}, {"Data", "Connection", "Matrix", "data"}),
            (Strings{"a", "c"}));
  Strings p{"sub/a.dat", "/x/a.dat", "a.dat"};
  // Changes the list in place, and only names without any folder part get the prefix; "sub/a.dat"
  // stays relative.
  PrefixBareFileNames("/ws/", p);
  EXPECT_EQ(p, (Strings{"sub/a.dat", "/x/a.dat", "/ws/a.dat"}));
  Strings q{"sub/a.dat", "/x/a.dat", "a.dat"};
  // Names that become equal are all kept, so the list keeps its length.
  ReduceToFileNames(q);
  EXPECT_EQ(q, (Strings{"a.dat", "a.dat", "a.dat"}));
}

}  // namespace
}  // namespace vk::fe::ws
