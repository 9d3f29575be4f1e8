// File kinds of the dialogs, extension classes, path parts and title stems.
#include <gtest/gtest.h>

#include "frontend/base/file_types.hpp"

namespace vk::fe {
namespace {

// EnsureExtension keeps an extension the kind accepts, in the letter case given, and otherwise
// replaces it or adds one. Kind 4 leaves "/d/a.text" alone but turns "/d/a.mtx" into "/d/a.vkd".
// Kind 3 changes nothing.
TEST(FileKinds, SavedNamesGetTheKindsExtension) {
  const struct {
    // The filter can change the answer within one kind: for kind 16, "/d/a.dat" stays under filter
    // 1 and becomes "/d/a.mtx" under filter 2.
    int kind, filter;
    const char* in;
    const char* out;
  } cases[] = {
      {2, 1, "/w/report.txt", "/w/report.vkw"},
      {2, 1, "/w/REPORT.VKW", "/w/REPORT.VKW"},
      {2, 1, "/w/report", "/w/report.vkw"},
      {4, 1, "/d/a.csv", "/d/a.csv"},
      {4, 1, "/d/a.text", "/d/a.text"},
      {4, 1, "/d/a.mtx", "/d/a.vkd"},
      {5, 1, "/d/a.vkd", "/d/a.mtx"},
      {10, 1, "/g/x.png", "/g/x.gnu"},
      {10, 2, "/g/x.gnu", "/g/x.png"},
      {10, 3, "/g/x.gnu", "/g/x.tif"},
      {10, 4, "/g/x.BMP", "/g/x.BMP"},
      {11, 1, "/s/a.vosk", "/s/a.vosk"},
      {11, 1, "/s/a.txt", "/s/a.vka"},
      {12, 1, "/o/a.txt", "/o/a.out"},
      {13, 1, "/s/a.prc", "/s/a.vka"},
      {13, 2, "/s/a.vka", "/s/a.prc"},
      {13, 2, "/s/a.pro", "/s/a.pro"},
      {14, 1, "/s/a", "/s/a.prc"},
      {15, 1, "/g/a.png", "/g/a.gnu"},
      {16, 1, "/d/a.dat", "/d/a.dat"},
      {16, 1, "/d/a.xyz", "/d/a.vkd"},
      {16, 2, "/d/a.dat", "/d/a.mtx"},  // the Matrices filter gives a matrix file
      {16, 2, "/d/a.MTX", "/d/a.MTX"},
      {17, 1, "/d/a.txt", "/d/a.txt"},
      {18, 0, "/d/a.xlsm", "/d/a.xlsm"},
      {18, 0, "/d/a.csv", "/d/a.xlsx"},
      {19, 0, "/d/a.csv", "/d/a.prn"},
      {20, 0, "/d/a.prn", "/d/a.csv"},
      {21, 0, "/d/a", "/d/a.png"},
      {22, 0, "/d/a.png", "/d/a.tif"},
      {23, 0, "/d/a.png", "/d/a.bmp"},
      {3, 0, "/d/a.png", "/d/a.png"},
  };
  for (const auto& c : cases) {
    // The path is rewritten in place, so each row works on its own copy.
    std::string p = c.in;
    EnsureExtension(p, c.kind, c.filter);
    EXPECT_EQ(p, c.out) << "kind " << c.kind << " filter " << c.filter << " " << c.in;
  }
}

// The first pattern in the parentheses supplies the extension: "(*.vkd *.dat *.txt)" turns
// "/d/prices" into "/d/prices.vkd". Wildcards such as "*" and "*.*" supply none, an empty name
// stays empty, and an extension already typed is kept even when the filter does not list it.
TEST(FileKinds, NamesTypedWithoutExtensionGetTheChosenFilters) {
  const struct {
    const char* filter;
    const char* in;
    const char* out;
  } cases[] = {
      {"VOSKET Script (*.vka)", "/s/model", "/s/model.vka"},
      {"VOSKET Data Files (*.vkd *.dat *.txt)", "/d/prices", "/d/prices.vkd"},
      {"Comma Separated Values (*.csv)", "/d/prices", "/d/prices.csv"},
      {"All VOSKET Items (*.vkw; *.vkp; *.vka)", "/w/space", "/w/space.vkw"},
      {"VOSKET Data Files (*.vkd *.dat *.txt)", "/d/prices.txt", "/d/prices.txt"},
      {"VOSKET Script (*.vka)", "/d/notes.r", "/d/notes.r"},  // an extension typed stays
      {"All Files (*)", "/d/prices", "/d/prices"},
      {"All Files (*.*)", "/d/prices", "/d/prices"},
      {"VOSKET Script (*.vka)", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithFilterExtension(c.in, c.filter), QString(c.out)) << c.filter << " " << c.in;
}

TEST(FileKinds, FiltersAndDefaultExtensions) {
  const auto all = GetFileFilters(0);
  // The size is asserted because the checks below index up to entry 12.
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[0].first,
            "All VOSKET Items (*.vkw; *.vkp; *.vka; *.vkz; *.prc; *.pro; *.proc; *.out; *.vkd; "
            "*.dat; *.txt; *.dta; *.mtx; *.gnu)");
  EXPECT_EQ(all[1].second, "*.vkw");
  EXPECT_EQ(all[12].first, "All Files (*.*)");
  EXPECT_EQ(all[12].second, "*.*");
  const auto graphs = GetFileFilters(10);
  // Two filters are listed, yet EnsureExtension also answers filters 3 and 4 for this kind, as the
  // first table shows.
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[1].first, "PNG Format (*.png)");
  // The second half of a pair is the bare pattern list, joined by semicolons without blanks; the
  // label in the first half has a blank after each semicolon.
  EXPECT_EQ(GetFileFilters(1).front().second,
            "*.vka;*.vkz;*.prc;*.pro;*.proc;*.pro;*.out;*.vkd;*.dat;*.txt;*.dta;*.mtx;*.gnu");
  EXPECT_EQ(GetFileFilters(4).size(), 4u);
  // A kind without filters gives an empty dialog string further down, although EnsureExtension
  // still handles kind 18.
  EXPECT_TRUE(GetFileFilters(18).empty());
  // As the file dialog takes them: blanks between the patterns, which it
  // reads from the parentheses.
  EXPECT_EQ(FileDialogFilters(0).substr(0, 36), "All VOSKET Items (*.vkw *.vkp *.vka ");
  // Two semicolons separate the dialog's filters. Searching with them on both sides proves that
  // the Excel entry is whole and stands between two others.
  EXPECT_NE(FileDialogFilters(0).find(";;Microsoft Excel (*.xls *.xls*);;"), std::string::npos);
  // The order matters: filter 1 is scripts and filter 2 procedures, which is how EnsureExtension
  // picks .vka or .prc for kind 13.
  EXPECT_EQ(FileDialogFilters(13),
            "VOSKET Scripts (*.vka *.vkz);;VOSKET Procedures (*.prc *.proc *.pro)");
  EXPECT_EQ(FileDialogFilters(5),
            "VOSKET Matrices (*.mtx);;Formatted Text Data (Comma separated) (*.csv);;Formatted "
            "Text Data (Space delimited) (*.prn)");
  EXPECT_EQ(FileDialogFilters(18), "");
  EXPECT_EQ(GetDefaultExtension(2), ".vkw");
  EXPECT_EQ(GetDefaultExtension(13), ".vka");
  EXPECT_EQ(GetDefaultExtension(16), ".vkd");
  // An empty default does not mean that names stay bare: EnsureExtension still falls back to .vkd
  // for kind 4.
  EXPECT_EQ(GetDefaultExtension(4), "");
}

// Extensions are compared whole, with their leading dot and in any letter case, so ".VKA" passes
// while "vka" and ".vkaa" do not.
TEST(FileKinds, ExtensionClassesAndItemTypes) {
  EXPECT_TRUE(IsScriptExtension(".VKA"));
  EXPECT_FALSE(IsScriptExtension("vka"));
  EXPECT_FALSE(IsScriptExtension(".vkaa"));
  EXPECT_TRUE(IsDataExtension(".Text"));
  EXPECT_FALSE(IsDataExtension(".mtx"));
  EXPECT_TRUE(IsExcelExtension(".xlt"));
  EXPECT_TRUE(IsKnownFileExtension(".GNU"));
  EXPECT_FALSE(IsKnownFileExtension(".csvx"));
  // The known extensions are a narrower set than those a file may be saved with: kind 18 writes
  // .xlsx, which is not among them.
  EXPECT_FALSE(IsKnownFileExtension(".xlsx"));
  EXPECT_TRUE(IsDataItemType("ExcelLink"));
  EXPECT_FALSE(IsDataItemType("data"));
}

// Only a dot in the last component starts an extension, and the last one wins: "/x.y/b.tar.gz"
// gives "/x.y/", "b.tar" and ".gz". Server and share are taken out of the directory. "//srv"
// without a share is no network path, so "srv" becomes the file name.
TEST(PathParts, SplitLikeTheRuntimeSplitter) {
  const struct {
    const char* path;
    const char *dir, *fname, *ext, *server, *share;
  } cases[] = {
      {"/home/u/a.vkd", "/home/u/", "a", ".vkd", "", ""},
      {"sub/a.dat", "sub/", "a", ".dat", "", ""},
      {"a.dat", "", "a", ".dat", "", ""},
      {"/a", "/", "a", "", "", ""},
      {"/x.y/b.tar.gz", "/x.y/", "b.tar", ".gz", "", ""},
      {"//srv/shr/a/b/f.txt", "/a/b/", "f", ".txt", "srv", "shr"},
      {"//srv", "", "srv", "", "", ""},
  };
  for (const auto& c : cases) {
    const PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.drive, "") << c.path;
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.fname, c.fname) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
    EXPECT_EQ(p.server, c.server) << c.path;
    EXPECT_EQ(p.share, c.share) << c.path;
  }
  const PathParts unc = SplitPath("//srv/shr/a/b/f.txt");
  // The folder leaves out server and share, so it cannot by itself lead back to a network file.
  EXPECT_EQ(GetPathFolder(unc), "/a/b/");
  // The stem keeps the folder and drops the extension; the file name does the reverse.
  EXPECT_EQ(GetPathStem(SplitPath("/w/a.vkd")), "/w/a");
  EXPECT_EQ(GetPathFileName(SplitPath("/w/a.vkd")), "a.vkd");
  // The input has 5007 bytes. A path over the limit is shortened to exactly kMaxPathBytes, not
  // refused.
  const std::string deep = "/" + std::string(5000, 'd') + "/f.vkd";
  EXPECT_EQ(SplitPath(deep).path.size(), kMaxPathBytes);
}

// "Script:" and "Data:" in front are dropped, but "Output: x" gives "Output". Blanks at the ends
// go too, and "a.b:c" is cut at its first dot to "a".
TEST(PathParts, TitleStems) {
  const struct {
    const char *title, *stem;
  } cases[] = {{"Script: a.vka", "a"},  {"  plain  ", "plain"}, {"a.b:c", "a"},
               {"Output: x", "Output"}, {"Data: m.mtx ", "m"},  {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(GetTitleStem(c.title), c.stem) << c.title;
}

}  // namespace
}  // namespace vk::fe
