// Which window opens a file, and graph scripts rendered by the real gnuplot.
#include "frontend/app/document_kinds.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "frontend/graphs/graph_render.hpp"

namespace vk::fe {
namespace {

// Creates the file or replaces its old content, and returns the full path. The QFile closes as it
// leaves scope, so the bytes are on disk before the caller hands the path on. A subfolder in the
// name must exist already.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

TEST(DocumentKinds, OpenDecisions) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray content;
    OpenDecision::Action action;
    // Left empty in the rows that open no editor window; the loop compares it only for OpenKind.
    const char* kind;
    bool matrix;
  } cases[] = {
      {"plain.vka", "OLSQ Y X\n", OpenDecision::OpenKind, kKindScript, false},
      {"CAPS.VKZ", "OLSQ Y X\n", OpenDecision::OpenKind, kKindScript, false},
      {"echoed.vka", "x\n |_OLSQ Y X\n", OpenDecision::OpenKind, kKindTextOutput, false},
      {"model.r", "x <- 1\n", OpenDecision::OpenKind, kKindScript, false},
      {"proc.PRC", "PROC A\n", OpenDecision::OpenKind, kKindScript, false},
      {"page.out", "<HTML><BODY><div>x</div></BODY></HTML>", OpenDecision::OpenKind,
       kKindFormattedOutput, false},
      // "</div>" at the very start does not count.
      {"early.out", "</div> plain text", OpenDecision::OpenKind, kKindTextOutput, false},
      {"text.out", " OLS ESTIMATION\n", OpenDecision::OpenKind, kKindTextOutput, false},
      {"plot.gnu", "plot x\n", OpenDecision::OpenKind, kKindGraph, false},
      {"data.vkd", "1 2\n", OpenDecision::OpenKind, kKindData, false},
      {"grid.mtx", "1 2\n", OpenDecision::OpenKind, kKindData, true},
      {"book.xlsx", "", OpenDecision::OpenKind, kKindData, false},
      {"notes.log", "x\n", OpenDecision::OpenKind, kKindTextOutput, false},
      {"space.vkw", "", OpenDecision::OpenWorkspace, "", false},
      {"old.vkp", "", OpenDecision::ConvertProject, "", false},
      {"noextension", "x", OpenDecision::Refuse, "", false},
      // Without an extension the content decides.
      {"bare_graph", "# VOSKET GLOBAL STYLES HEADER - START\nplot 'D000.GNU'\n",
       OpenDecision::OpenKind, kKindGraph, false},
      {"bare_data", "YEAR PRICE\n1990 1.5\n1991 -2e3\n", OpenDecision::OpenKind, kKindData, false},
      {"bare_csv", "\"YEAR\",\"PRICE\"\n1990,1.5\n", OpenDecision::OpenKind, kKindData, false},
      {"bare_matrix", "2 BY 2 MATRIX\n1 2\n3 4\n", OpenDecision::OpenKind, kKindData, true},
      {"bare_output", "<HTML><BODY><div>x</div></BODY></HTML>", OpenDecision::OpenKind,
       kKindFormattedOutput, false},
      {"bare_workspace", "<VOSKET:Workspace title=\"w\"/>", OpenDecision::OpenWorkspace, "", false},
      {"bare_words", "YEAR PRICE\nten 1.5\n", OpenDecision::Refuse, "", false},
  };
  // The files written here stay in the folder until the test ends, and the checks after the loop
  // use them again by name.
  for (const auto& c : cases) {
    const QString path = write(dir, c.name, c.content);
    const OpenDecision d = DecideOpen(path);
    EXPECT_EQ(d.action, c.action) << c.name;
    if (c.action == OpenDecision::OpenKind) EXPECT_EQ(d.kind, QString(c.kind)) << c.name;
    EXPECT_EQ(d.matrix, c.matrix) << c.name;
    // The title is the bare file name with its extension and case kept, without the folder.
    EXPECT_EQ(d.title, QString(c.name));
  }
  EXPECT_TRUE(DecideOpen(dir.filePath("echoed.vka")).output_in_script);
  // File > Open and a workspace item tell of output in a script file each in its own words.
  EXPECT_EQ(DecideOpen(dir.filePath("echoed.vka")).message,
            "This file appears to contain VOSKET output. The .vka and .vkz file extensions should "
            "only be used for files containing VOSKET command statements so that the script "
            "editor can correctly process this file. This file will now be opened using the "
            "output editor.");
  // The second argument selects the workspace item's wording. It differs from the File > Open text
  // in small ways, such as "or" for "and" and no full stop at the end, so the two strings can't be
  // shared.
  const OpenDecision item = DecideOpen(dir.filePath("echoed.vka"), true);
  EXPECT_EQ(item.kind, QString(kKindTextOutput));
  EXPECT_EQ(item.message,
            "This file appears to contain VOSKET output. The .vka or .vkz file extensions should "
            "only be used for files containing only VOSKET command statements so that the script "
            "editor can correctly process this file. This file will now be opened using the "
            "output editor");
  EXPECT_TRUE(DecideOpen(dir.filePath("noextension")).message.startsWith("This file has no file"));
  // A saved output file that cannot be read is refused with its name.
  const OpenDecision missing = DecideOpen(dir.filePath("gone.out"));
  EXPECT_EQ(missing.action, OpenDecision::Refuse);
  EXPECT_TRUE(missing.message.startsWith("Can't open file " + dir.filePath("gone.out")));
  // The recent-file opener neither refuses names without extension nor converts projects.
  EXPECT_EQ(DecideOpenRecent(dir.filePath("old.vkp")).kind, QString(kKindTextOutput));
  EXPECT_EQ(DecideOpenRecent(dir.filePath("noextension")).kind, QString(kKindTextOutput));
  // The same file that DecideOpen sends to the output editor because of its content stays a script
  // here.
  EXPECT_EQ(DecideOpenRecent(dir.filePath("echoed.vka")).kind, QString(kKindScript));
}

TEST(GraphTitles, FromScriptAndForTheWindow) {
  EXPECT_EQ(GnuplotScriptTitle(" set title \"Residual Plot\"\n plot x\n"), "Residual Plot");
  // Of the two titles the second, double-quoted one is the result, and its escaped quotes keep
  // their backslashes.
  EXPECT_EQ(GnuplotScriptTitle("set title 'a'\nset title \"Actual \\\"b\\\"\"\n"),
            "Actual \\\"b\\\"");
  EXPECT_EQ(GnuplotScriptTitle("plot x\n"), "");
  // Text all in capitals is put into word case and trailing blanks go, while mixed case stays as
  // it is. An empty title, or one of just two quotes, becomes "Graph", and the product name is
  // always written in capitals.
  const std::pair<const char*, const char*> titles[] = {
      {"Residual Plot", "Residual Plot"},
      {"ACTUAL VERSUS FITTED  ", "Actual Versus Fitted"},
      {"\"\"", "Graph"},
      {"", "Graph"},
      {"vosket plot", "VOSKET Plot"}};
  for (const auto& [raw, shown] : titles) EXPECT_EQ(GraphWindowTitle(raw), shown) << raw;
  // Quotes and backslashes get a backslash. The backquote becomes octal 140, its character code,
  // because gnuplot would run backquoted text as a shell command even inside double quotes.
  EXPECT_EQ(GnuplotQuoted("a\"b\\c`d"), "\"a\\\"b\\\\c\\140d\"");
}

// Runs the real gnuplot in a temporary folder. GoogleTest builds a new fixture object for each
// test, so the tests never see each other's scripts or pictures.
class GnuplotRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a machine without gnuplot reports
    // skips and not failures.
    if (QStandardPaths::findExecutable("gnuplot").isEmpty()) GTEST_SKIP() << "no gnuplot";
    ASSERT_TRUE(dir_.isValid());
  }
  // The small picture size is also what the PNG header check expects. The time limit keeps its
  // default unless a test sets it.
  GraphRenderRequest request(const QString& script) {
    GraphRenderRequest r;
    r.script = script;
    r.temp_folder = dir_.path();
    r.font_size = "small";
    r.picture_size = "320,240";
    return r;
  }
  QTemporaryDir dir_;
};

TEST_F(GnuplotRender, DrawsBesideTheScriptWithDataNamedRelatively) {
  write(dir_, "D000.GNU", "0.2 1 0.8\n-0.1 2 2.1\n-0.4 3 3.4\n0.3 5 4.7\n");
  // A path with a blank and a quote reaches gnuplot as one argument.
  QDir(dir_.path()).mkpath("sub dir");
  write(dir_, "sub dir/D000.GNU", "1\n2\n3\n");
  const QString script = write(dir_, "sub dir/C000.GNU",
                               " set title \"Residual Plot\"\n plot \"D000.GNU\" using 1 w line\n"
                               " quit\n");
  const GraphRenderResult r = RenderGnuplotScript(request(script));
  // Stops the test here on failure, since the checks below read the picture that the render should
  // have made.
  ASSERT_FALSE(r.failed) << r.error.toStdString();
  EXPECT_EQ(r.title, "Residual Plot");
  // The picture takes the script's folder and base name, with png as the extension.
  EXPECT_EQ(r.picture, dir_.filePath("sub dir/C000.png"));
  // A PNG of the asked size (width and height from its header).
  QFile png(r.picture);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  // Just enough for the size: 8 bytes of signature, 4 of chunk length, 4 of chunk type, then width
  // at 16 and height at 20, 4 bytes each.
  const QByteArray head = png.read(24);
  ASSERT_TRUE(head.startsWith("\x89PNG"));
  // PNG numbers have the high byte first. The cast to uchar keeps bytes of 128 and more from
  // turning negative before the shift. A width of 320 is stored as 0, 0, 1, 64, which gives 256 +
  // 64.
  auto be32 = [&head](int at) {
    return (uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8) |
           uchar(head[at + 3]);
  };
  EXPECT_EQ(be32(16), 320u);
  EXPECT_EQ(be32(20), 240u);
  // No temporary picture is left behind.
  EXPECT_EQ(QDir(dir_.filePath("sub dir")).entryList({".vkgraph-*"}, QDir::Hidden | QDir::Files),
            QStringList());
}

TEST_F(GnuplotRender, FailureLeavesNoStalePicture) {
  const QString script = write(dir_, "C001.GNU", " plot \"missing.dat\" using 1\n");
  // Stands for the result of an earlier run. After the failed render it must be gone, or the old
  // graph could be taken for the new one.
  write(dir_, "C001.png", "old picture");
  const GraphRenderResult r = RenderGnuplotScript(request(script));
  EXPECT_TRUE(r.failed);
  // The error has to name the data file that gnuplot could not read, so the user can tell what is
  // wrong with the script.
  EXPECT_TRUE(r.error.contains("missing.dat")) << r.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("C001.png")));
}

TEST_F(GnuplotRender, TimeLimitEndsAHangingScript) {
  // The plot comes before the pause, so gnuplot may already have drawn something when the limit of
  // 700 ms ends it. Even so, no picture may remain beside the script.
  const QString script = write(dir_, "C002.GNU", " plot x\n pause 30\n");
  GraphRenderRequest r = request(script);
  r.time_limit_ms = 700;
  const GraphRenderResult result = RenderGnuplotScript(r);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.error, "gnuplot did not finish in time");
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("C002.png")));
}

}  // namespace
}  // namespace vk::fe

namespace vk::fe {
namespace {

TEST(Links, WebAfterAskingOwnDocumentsOnlyNeverPrograms) {
  QTemporaryDir dir;
  const QString script = write(dir, "a.vka", "OLSQ Y X\n");
  const QString program = write(dir, "run.sh", "#!/bin/sh\n");
  // The execute permission makes this a runnable program, which must be refused both as a plain
  // path and as a file link.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
  // Blanks around a web address and the case of its scheme don't matter, but a host is required. A
  // local file must exist as well as have a document's extension, so missing.vka is refused.
  const struct {
    QString target;
    LinkDecision::Action action;
  } cases[] = {
      {"https://example.org/help.html", LinkDecision::AskThenBrowse},
      {"  HTTP://example.org  ", LinkDecision::AskThenBrowse},
      {script, LinkDecision::OpenDocument},
      {"file://" + script, LinkDecision::OpenDocument},
      {program, LinkDecision::Refuse},
      {"file://" + program, LinkDecision::Refuse},
      {"/usr/bin/xterm", LinkDecision::Refuse},
      {dir.filePath("missing.vka"), LinkDecision::Refuse},
      {"javascript:alert(1)", LinkDecision::Refuse},
      {"mailto:someone@example.org", LinkDecision::Refuse},
      {"http:///nohost", LinkDecision::Refuse},
  };
  for (const auto& c : cases) {
    const LinkDecision d = DecideLink(c.target);
    EXPECT_EQ(d.action, c.action) << c.target.toStdString();
    // The question put to the user must show the address that would be opened; the other actions
    // need no such text.
    if (d.action == LinkDecision::AskThenBrowse)
      EXPECT_TRUE(d.message.contains(d.target)) << d.message.toStdString();
  }
  // A file link comes back as a plain local path, ready to be passed on to open the document.
  EXPECT_EQ(DecideLink("file://" + script).target, script);
}

}  // namespace
}  // namespace vk::fe
