// Rendering: the driver script, the presets, the rewrites before a render,
// the check for commands that reach outside gnuplot, and real gnuplot runs.
#include "frontend/graphs/graph_render.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "frontend/graphs/gnuplot_sandbox.hpp"
#include "frontend/graphs/gnuplot_script.hpp"
#include "tests/gui/graphs/graph_test_files.hpp"

namespace vk::fe {
namespace {

namespace gs = GnuplotScript;

using graph_test::read;
using graph_test::write;

TEST(GraphDriver, TheTenLinesOfTheDriverScript) {
  // Both presets are found whatever their case: "LARGE" gives 16 points and "very large" 1280,960.
  // The cd to the script's folder lets the data names in it be relative, and terminal, output and
  // background have to be set before the load, because the plot is drawn while the script loads.
  const std::string d = gs::BuildDriverScript("/data/g.gnu", "LARGE", "very large", "e0e6ef",
                                              "ffffff", "g.png", "g.gnu");
  EXPECT_EQ(d,
            "reset\r\n"
            "cd \"/data/\"\r\n"
            "set terminal pngcairo size 1280,960 enhanced font \"Verdana,16\" fontscale 0.9\r\n"
            "set size 1.0, 1.0\r\n"
            "set output 'g.png'\r\n"
            "set object 1 rectangle from screen 0,0 to screen 1,1 fillcolor rgbcolor \"#e0e6ef\" "
            "behind fs noborder\r\n"
            "set object 2 rectangle from graph 0, graph 0 to graph 1, graph 1 fillcolor rgbcolor "
            "\"#ffffff\" behind fs noborder\r\n"
            "load 'g.gnu'\r\n"
            "quit\r\n"
            "exit\r\n\r\n");
  // Folder and file names cannot end their strings or run anything.
  const std::string odd = gs::BuildDriverScript("/d\\x/a\"b`id`/it's.gnu", "", "", "e0e6ef",
                                                "ffffff", "it's.png", "/t/it's.gnu");
  // Inside double quotes gnuplot reads backslash escapes and runs backquoted text. Backslashes are
  // therefore doubled, quotes escaped, and a backquote is written as its octal code \140.
  EXPECT_NE(odd.find("cd \"/d\\\\x/a\\\"b\\140id\\140/\"\r\n"), std::string::npos) << odd;
  // In apostrophes only the apostrophe itself is special, and doubling it keeps it in the string.
  EXPECT_NE(odd.find("set output 'it''s.png'\r\n"), std::string::npos);
  EXPECT_NE(odd.find("load '/t/it''s.gnu'\r\n"), std::string::npos);
}

TEST(GraphDriver, SizeAndFontPresets) {
  const struct {
    // SizeText ignores case, also takes a typed "width,height" with blanks around the numbers, and
    // gives an empty text for what it cannot read. SizePresetToPixels knows the preset names in
    // their exact spelling only and falls back to 640,480, so "MEDIUM" gives 800,600 from the
    // first and 640,480 from the second.
    std::string preset, size, pixels;
  } sizes[] = {
      {"Very Small", "320,240", "320,240"},
      {"small", "640,480", "640,480"},
      {"MEDIUM", "800,600", "640,480"},
      {"Large", "1024,768", "1024,768"},
      {"very large", "1280,960", "640,480"},
      {"1024,768", "1024,768", "640,480"},
      {" 300 , 200 ", "300,200", "640,480"},
      {"800,600\nsystem('x')", "", "640,480"},
      {"Huge", "", "640,480"},
      {"0,0", "", "640,480"},
  };
  for (const auto& s : sizes) {
    EXPECT_EQ(gs::SizeText(s.preset), s.size) << s.preset;
    EXPECT_EQ(gs::SizePresetToPixels(s.preset), s.pixels) << s.preset;
  }
  // The exact spelling, against "very large" in the table, which got the fallback.
  EXPECT_EQ(gs::SizePresetToPixels("Very Large"), "1280,960");
  const struct {
    // Case does not matter here, and an empty or unknown name gives the 12 points of Small.
    std::string preset, points;
  } fonts[] = {{"Tiny", "10"},  {"small", "12"}, {"Medium", "14"},
               {"LARGE", "16"}, {"", "12"},      {"giant", "12"}};
  for (const auto& f : fonts) EXPECT_EQ(gs::FontSize(f.preset), f.points) << f.preset;
}

TEST(GraphDriver, RewritesBeforeARender) {
  std::string t = "set data style lines\r\nset nokey\r\nplot 'a.dat' lw 3\r\nset label 'x'\r\n";
  // This one returns a new text; the two calls after it change the string in place.
  t = gs::NormaliseQuotesText(t);
  gs::SetDataStyle(t);
  gs::SetLineWidth(t, 2);
  // The old "set data style" and "set nokey" have become today's forms, the apostrophes are double
  // quotes, and lw 3 is lw 2.
  EXPECT_EQ(t, "set style data lines\r\nset key off\r\nplot \"a.dat\" lw 2\r\nset label \"x\"\r\n");

  const struct {
    std::string in, out;
  } widths[] = {
      // Only the number is replaced: the comma and the next option stay.
      {"plot \"a\" lw 3, \"b\" lw 3,\\\n \"c\" lw 35\n",
       "plot \"a\" lw 2, \"b\" lw 2,\\\n \"c\" lw 35\n"},
      {"plot \"a\" using 1:2 lw 1.5 title \"A\"\n", "plot \"a\" using 1:2 lw 2 title \"A\"\n"},
      {"plot \"a\" lw w\n", "plot \"a\" lw w\n"},
      {"plot \"a\" linewidth 3\n", "plot \"a\" linewidth 3\n"},
      {"set title \"lw 3\"\nset xlabel \"a lw 3\"\nplot x\n",
       "set title \"lw 3\"\nset xlabel \"a lw 3\"\nplot x\n"},
  };
  // Widths written as "lw" and a number are replaced, 1.5 as well as 3. A variable after lw, the
  // long word linewidth, and "lw 3" inside a quoted title or label stay as they are, and so does
  // the lw 35 on the continued line.
  for (const auto& w : widths) {
    std::string s = w.in;
    gs::SetLineWidth(s, 2);
    EXPECT_EQ(s, w.out) << w.in;
  }
}

// Reported are system and shell, a "!" that begins a command (also after a semicolon), backquotes
// in double quotes, and file names that begin with "<" or "|", even when spelled \074. Loading
// another script, eval, @ macros and a %c format count too, because the text alone does not show
// what they will run. The same characters pass where they mean nothing special: "!" in a title or
// in "x != 1", "|" and "<" in the middle of a text, words in a comment.
TEST(GraphDriver, CommandsThatReachOutsideGnuplotAreFound) {
  const struct {
    std::string script;
    bool found;
  } cases[] = {
      {"plot x\nprint system(\"id\")\n", true},
      {"plot x\n  !rm -f a\n", true},
      {"set grid; !ls\nplot x\n", true},
      {"set title \"`id`\"\nplot x\n", true},
      {"plot \"< cat a.dat\" using 1\n", true},
      {"plot '<cat a.dat'\n", true},
      {"set print \"| lpr\"\nplot x\n", true},
      {"plot \"\\074cat a.dat\"\n", true},
      {"load 'other.gnu'\nplot x\n", true},
      {"l 'other.gnu'\nplot x\n", true},
      {"cmd = \"sys\".\"tem('id')\"\neval cmd\nplot x\n", true},
      {"cmd = \"print 1\"\n@cmd\nplot x\n", true},
      {"shell\nplot x\n", true},
      {"plot sprintf(\"%cls\", 60)\n", true},
      {"if (1) { system \"id\" }\nplot x\n", true},
      // Ordinary scripts pass.
      {" set title \"Residual Plot\"\n plot \"D000.GNU\" using 1:2 w lines lt rgb \"#ff0000\"\n",
       false},
      {"set title \"Hello! a|b <c> user@example.org\"\nplot x != 1 ? x : 0\n", false},
      {"# `date` in a comment, system too\nplot x\n", false},
      {"set title '`date`'\nplot x\n", false},  // not substituted in apostrophes
      {"set format y \"%.1f\"\nset label \"system load\" at 1,1\nplot x\n", false},
  };
  // Only whether something was found is compared; the findings themselves are printed when a case
  // fails.
  for (const auto& c : cases)
    EXPECT_EQ(!gs::FindShellEscapes(c.script).isEmpty(), c.found)
        << c.script << " -> " << gs::FindShellEscapes(c.script).join("; ").toStdString();
}

// Base of the tests that run the real gnuplot; each is skipped where it is not installed. dir_
// holds the scripts and data and receives the pictures, while temp_ takes the render's own working
// files, so a test can check either folder for leftovers.
class GnuplotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("gnuplot").isEmpty()) GTEST_SKIP() << "no gnuplot";
    ASSERT_TRUE(dir_.isValid() && temp_.isValid());
  }
  // Leaves trusted at its default, so a script with shell commands is refused unless the test sets
  // the flag itself.
  GraphRenderRequest request(const QString& script, const QString& size, const QString& font) {
    GraphRenderRequest r;
    r.script = script;
    r.temp_folder = temp_.path();
    r.font_size = font;
    r.picture_size = size;
    r.time_limit_ms = 120000;  // generous: a loaded machine must still pass
    return r;
  }
  QTemporaryDir dir_, temp_;
};

// A stored script in the engine's form, apostrophes and old syntax included.
const QByteArray kStored =
    "# VOSKET GLOBAL STYLES HEADER - START\r\n"
    "set style line 80 lt 1 lc rgb \"#404040\"\r\n"
    "set style line 81 lt 0 lc rgb \"#808080\" # dash\r\n"
    "# VOSKET GLOBAL STYLES HEADER - END\r\n"
    "set title 'Actual and fitted'\r\n"
    "set data style lines\r\n"
    "set nokey\r\n"
    "plot 'fit.dat' using 1:2 lw 3, 'fit.dat' using 1:3 lw 3\r\n"
    "quit\r\n";

TEST_F(GnuplotRun, EachPresetGivesAPictureOfItsSize) {
  write(dir_, "fit.dat", "1 2.0 2.1\n2 2.5 2.4\n3 3.1 3.0\n4 3.9 4.1\n");
  // The stored form goes in unchanged, so this also shows that a render copes with the old
  // commands and the apostrophes.
  const QString script = write(dir_, "fit.gnu", kStored);
  const struct {
    QString size;
    int w, h;
  } sizes[] = {{"Very Small", 320, 240}, {"Small", 640, 480},       {"Medium", 800, 600},
               {"Large", 1024, 768},     {"Very Large", 1280, 960}, {"500,300", 500, 300}};
  for (const auto& s : sizes) {
    const GraphRenderResult r = RenderGnuplotScript(request(script, s.size, "Small"));
    ASSERT_FALSE(r.failed) << s.size.toStdString() << ": " << r.error.toStdString();
    EXPECT_EQ(r.title, "Actual and fitted");
    // Taken from the PNG file itself and not from the request, so a size that gnuplot did not
    // follow would show.
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngSize(r.picture, w, h));
    EXPECT_EQ(w, s.w) << s.size.toStdString();
    EXPECT_EQ(h, s.h) << s.size.toStdString();
  }
  for (const QString font : {"Tiny", "Small", "Medium", "Large"}) {
    const GraphRenderResult r = RenderGnuplotScript(request(script, "Medium", font));
    ASSERT_FALSE(r.failed) << font.toStdString() << ": " << r.error.toStdString();
    // Reported in points, not as the preset's name: "Tiny" must come back as 10.
    EXPECT_EQ(r.font_size_used, QString::fromStdString(gs::FontSize(font.toStdString())));
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngSize(r.picture, w, h));
    // Width and height packed into one number, 8000600 for 800 by 600, so that one check covers
    // both.
    EXPECT_EQ(w * 10000 + h, 800 * 10000 + 600) << font.toStdString();
  }
  // The user's script is never rewritten by a render; nothing is left
  // behind but the picture.
  EXPECT_EQ(read(script), kStored);
  // The picture takes the script's name with .png, next to the script. Hidden files are listed
  // too, or a leftover working file with a leading dot would go unnoticed.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"fit.dat", "fit.gnu", "fit.png"}));
  EXPECT_TRUE(QDir(temp_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(GnuplotRun, AScriptWithShellCommandsIsRenderedOnlyWhenTrusted) {
  // The touch names no folder, and gnuplot works in the script's folder, so the marker appears
  // there exactly when the command ran.
  const QString marker = dir_.filePath("ran");
  const QString script = write(dir_, "s.gnu", "x = system('touch ran')\nplot x\n");
  GraphRenderResult r = RenderGnuplotScript(request(script, "Small", "Small"));
  EXPECT_TRUE(r.failed);
  // The names found are handed back, so that the user can be told what the script wants to run.
  EXPECT_EQ(r.shell_escapes, QStringList{"system"});
  EXPECT_FALSE(QFile::exists(marker));
  // Refused before any drawing: there is no picture either.
  EXPECT_FALSE(QFile::exists(dir_.filePath("s.png")));
  // After the user agreed.
  GraphRenderRequest asked = request(script, "Small", "Small");
  asked.trusted = true;
  r = RenderGnuplotScript(asked);
  EXPECT_FALSE(r.failed) << r.error.toStdString();
  EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(GnuplotRun, FailuresLeaveNoPicture) {
  // No plot command: nothing written, deleted or run.
  const QString only_set = write(dir_, "n.gnu", "set grid\n");
  write(dir_, "n.png", "old");
  GraphRenderResult r = RenderGnuplotScript(request(only_set, "Small", "Small"));
  EXPECT_TRUE(r.failed);
  // The check for a plot command comes before the old picture is removed, so the picture outlives
  // this failure.
  EXPECT_EQ(read(dir_.filePath("n.png")), "old");
  // A script error: the old picture is gone, so no stale picture is shown.
  const QString bad = write(dir_, "b.gnu", "plot 'missing.dat' using 1\n");
  write(dir_, "b.png", "old");
  r = RenderGnuplotScript(request(bad, "Small", "Small"));
  EXPECT_TRUE(r.failed);
  // gnuplot's own message is passed on, with the name of the file it could not read.
  EXPECT_TRUE(r.error.contains("missing.dat")) << r.error.toStdString();
  EXPECT_FALSE(QFile::exists(dir_.filePath("b.png")));
  // A script that sends its picture elsewhere leaves the render's picture
  // empty: a failure too.
  const QString elsewhere = write(dir_, "e.gnu", "set output 'other.png'\nplot x\n");
  // The driver names its output before it loads the script, so the script's own "set output" wins
  // and the plot goes to other.png.
  r = RenderGnuplotScript(request(elsewhere, "Small", "Small"));
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(QFile::exists(dir_.filePath("e.png")));
}

TEST(GraphDriver, CommandsThatWriteFilesAreFound) {
  const struct {
    const char* script;
    // Findings carry the full command name in the order of the script, even for a short form: "se
    // pr" is reported as "set print". A table into a datablock is reported like one into a file,
    // "unset table" is not, and words in strings and comments are passed over.
    QStringList found;
  } cases[] = {
      {"plot x\n", {}},
      {"set print 'p.txt'\nplot x\n", {"set print"}},
      {"se pr s[2:]; plot x\n", {"set print"}},
      {"set table $d\nplot x\nunset table\n", {"set table"}},
      {"set o substr(\"x|cmd\",2,99)\nplot x\n", {"set output"}},
      {"plot x\nsave 'all.gnu'\nhistory 5 'h.txt'\n", {"save", "history"}},
      {"set fit logfile 'f.log'\nplot x\n", {"set fit logfile"}},
      {"set title 'set print'\nplot x # save\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(gs::FindFileWrites(c.script), c.found) << c.script;
}

TEST_F(GnuplotRun, AScriptFromOutsideCanNeitherRunCommandsNorWriteOutsideItsFolder) {
  // Strings built while the script runs pass any reading of its text: the
  // process gnuplot runs in refuses them.
  const GnuplotSandbox sandbox(dir_.path());
  if (!sandbox.confines_processes() || !sandbox.confines_writes())
    GTEST_SKIP() << "the kernel offers no confinement here";
  // A second folder, not below dir_, so that a write into it is a write outside the script's own
  // folder.
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  write(dir_, "d.dat", "1 1\n2 4\n3 9\n");
  const QString out = outside.filePath("written.txt");
  // The first three cut a leading "x" off a string at run time, so that "|touch" or "< touch"
  // exists only while gnuplot runs. The others aim at the outside folder through set print, set
  // table and cd.
  const QString scripts[] = {
      "s = \"x|touch ran1\"\nset print s[2:]\nprint 1\nunset print\nplot 'd.dat'\n",
      "set output substr(\"x|touch ran2\",2,99)\nplot 'd.dat'\n",
      "f = \"x< touch ran3\"\nplot 'd.dat', f[2:]\n",
      "set print " + GnuplotQuoted(out) + "\nprint 1\nunset print\nplot 'd.dat'\n",
      "set table " + GnuplotQuoted(out) + "\nplot 'd.dat'\nunset table\nplot 'd.dat'\n",
      "cd " + GnuplotQuoted(outside.path()) + "\nset print 'written.txt'\nprint 1\nplot x\n",
  };
  int k = 0;
  for (const QString& text : scripts) {
    const QString script = write(dir_, QString("u%1.gnu").arg(k++), text.toUtf8());
    // Whether the render fails is not checked, since a refused command may or may not stop
    // gnuplot. What counts is that no marker and no outside file exists afterwards.
    const GraphRenderResult r = RenderGnuplotScript(request(script, "Small", "Small"));
    // The reading of the text finds nothing in these scripts, so it is not what stops them; the
    // confinement has to.
    EXPECT_TRUE(r.shell_escapes.isEmpty()) << text.toStdString();
    for (const char* marker : {"ran1", "ran2", "ran3"})
      EXPECT_FALSE(QFile::exists(dir_.filePath(marker))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(out)) << text.toStdString();
  }
  // A plain script from outside is drawn as before, inside the confinement.
  const QString plain = write(dir_, "plain.gnu", "set print 'here.txt'\nprint 7\nplot 'd.dat'\n");
  const GraphRenderResult r = RenderGnuplotScript(request(plain, "Small", "Small"));
  EXPECT_FALSE(r.failed) << r.error.toStdString();
  // Writing within the script's own folder stays possible: the confinement limits where a script
  // writes, not whether it may.
  EXPECT_TRUE(QFile::exists(dir_.filePath("here.txt")));
}

}  // namespace
}  // namespace vk::fe
