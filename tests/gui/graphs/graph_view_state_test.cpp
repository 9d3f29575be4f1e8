// A graph window's state: presets, switches saved to the script, copies and
// the data files it reads.
#include "frontend/graphs/graph_view_state.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/gui/graphs/graph_test_files.hpp"

namespace vk::fe {
namespace {

using graph_test::read;
using graph_test::write;

TEST(GraphView, InitialUpdateTakesPresetsAndOneShotFlags) {
  QTemporaryDir dir;
  const QString script =
      write(dir, "g.gnu", "set grid back ls 81\nset key\nunset key\nset border 3\nplot x\n");
  const struct {
    // The current size comes as pixels and is turned into its preset name. "Large" is no pixel
    // pair, so it ends at Small like any size not recognised here.
    QString current, name;
  } sizes[] = {{"320,240", "Very Small"}, {"640,480", "Small"},       {"800,600", "Medium"},
               {"1024,768", "Large"},     {"1280,960", "Very Large"}, {"Large", "Small"}};
  for (const auto& s : sizes) {
    GraphViewState v;
    int opened = 0, add = 0;
    v.InitialUpdate(script, s.current, "small", 2, opened, add);
    EXPECT_EQ(v.sizeName(), s.name) << s.current.toStdString();
  }
  GraphViewState v;
  // Both flags are passed by reference and hold for one window only: InitialUpdate takes them over
  // and sets them back to zero, so the next window starts without them.
  int opened = 1, add = 1;
  EXPECT_TRUE(v.InitialUpdate(script, "1024,768", "small", 3, opened, add));
  EXPECT_EQ(opened + add, 0);
  EXPECT_EQ(v.ownFile(), 1);
  EXPECT_EQ(v.lineWidth(), 3);
  EXPECT_TRUE(v.grid());
  // The script has "set key" and then "unset key"; the later line decides.
  EXPECT_FALSE(v.key());
  EXPECT_TRUE(v.border());
  // "small" checks no font item; a known name does.
  EXPECT_EQ(v.FontSizeCommand(), 0);
  EXPECT_EQ(v.SizeCommand(), 55111);
  v.TakeFontSize("Medium");
  EXPECT_EQ(v.FontSizeCommand(), 55280);
  v.TakeSize("Odd");
  // A size name that fits no preset still gives a command, whereas the font "small" above gave 0.
  EXPECT_EQ(v.SizeCommand(), 55110);

  // Size presets render with their pixels, font presets with the size name.
  v.TakeSize("Large");
  // Only the size is replaced; the font is the one taken before. The state itself does not change,
  // which is why the font preset below still carries Large and not Very Small.
  const GraphRenderArgs s = v.SizePresetArgs("Very Small");
  EXPECT_EQ(s.size + "|" + s.font_size, "320,240|Medium");
  const GraphRenderArgs f = v.FontPresetArgs("Tiny");
  EXPECT_EQ(f.size + "|" + f.font_size, "Large|Tiny");
  // The refresh gives the size taken in pixels, where the font preset passed its name on.
  EXPECT_EQ(v.RefreshArgs().size, "1024,768");
}

TEST(GraphView, SwitchesAreWrittenAndSaved) {
  QTemporaryDir dir;
  const QString script = write(dir, "g.gnu", "set title 'T'\r\nplot x\r\n");
  GraphViewState v;
  int opened = 0, add = 0;
  v.InitialUpdate(script, "640,480", "small", 2, opened, add);
  v.ToggleGrid();
  // A switch saves the script at once and puts its line in front of the plot command, where it
  // takes effect. The title's apostrophes are normalised by the same write.
  EXPECT_EQ(read(script), "set title \"T\"\r\nset grid back linestyle 81\r\nplot x\r\n");
  v.ToggleGrid();
  EXPECT_FALSE(v.grid());
  EXPECT_EQ(read(script),
            "set title \"T\"\r\nset grid back linestyle 81\r\nunset grid\r\nplot x\r\n");
  v.ToggleBorder();
  EXPECT_TRUE(read(script).contains("set border 3 back linestyle 80\r\nplot x"));
  v.ToggleKey();
  EXPECT_TRUE(v.key());
  EXPECT_TRUE(read(script).contains("set key box linestyle 0\r\nplot x"));
  // Tells whether the text differed: the same source again is no change.
  EXPECT_FALSE(v.ApplySource(v.text()));
  EXPECT_TRUE(v.ApplySource("plot sin(x)\n"));
  EXPECT_EQ(read(script), "plot sin(x)\n");
}

TEST(GraphView, CopiesReadBackTheFileWrittenAndDataFilesAreListed) {
  QTemporaryDir dir;
  const QString script = write(dir, "sales_3.gnu", "plot 'b.dat', 'a.dat', 'b.dat'\n");
  write(dir, "a.dat", "1\n");
  write(dir, "b.dat", "2\n");
  write(dir, "other.gnu", "plot 'unrelated.dat'\n");
  GraphViewState v;
  int opened = 0, add = 0;
  v.InitialUpdate(script, "640,480", "small", 2, opened, add);
  QStringList refs;
  // Sorted and without duplicates: b, a, b in the plot gives a and b. The result holds full paths,
  // while refs gets the names as the script writes them.
  EXPECT_EQ(v.DataFiles(&refs), (QStringList{dir.filePath("a.dat"), dir.filePath("b.dat")}));
  EXPECT_EQ(refs, (QStringList{"a.dat", "b.dat"}));

  // Export onto an existing name writes other_1.gnu: the window takes that
  // text, not the unrelated script of the chosen name.
  EXPECT_EQ(v.CopyScriptTo(script, dir.filePath("other.gnu"), true), 1);
  EXPECT_TRUE(QFile::exists(dir.filePath("other_1.gnu")));
  EXPECT_EQ(v.text(), read(dir.filePath("other_1.gnu")).toStdString());
  EXPECT_EQ(read(dir.filePath("other.gnu")), "plot 'unrelated.dat'\n");

  // The trailing number is replaced, not extended: sales_3 leads to sales_1, a name not in use in
  // this folder, and not to sales_3_1.
  EXPECT_EQ(GraphViewState::SnapshotPath(script), dir.filePath("sales_1.gnu"));
  EXPECT_EQ(GraphDocumentPicturePath("/G/Sales.GNU"), "/G/Sales.png");
  EXPECT_TRUE(v.CanAddToWorkspace(0));
  v.MarkInWorkspace();
  EXPECT_FALSE(v.CanAddToWorkspace(0));
}

}  // namespace
}  // namespace vk::fe
