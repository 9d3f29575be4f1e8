// Profile values, config.vka, the private temporary folder and the trace log.
#include "frontend/base/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <sstream>

#include "frontend/app/trace_log.hpp"
#include "frontend/app/version_check.hpp"
#include "frontend/base/utility.hpp"

using namespace vk::fe;

namespace {

// The fixture gives a test its own temporary folder and points XDG_CONFIG_HOME at it, so a Profile
// made in the test starts without stored values and keeps its ini file there. QTemporaryDir
// removes the folder with the fixture object. The variable belongs to the whole process and stays
// set after the test.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must happen before a test makes its first Profile, whose file name follows from this
    // variable.
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  // Returns the full path, so a call can stand directly as the argument of ReadConfigFile. The
  // file is opened without text mode, which keeps \r\n as given, and it is closed when f goes out
  // of scope, before the caller reads it.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString p = QDir(dir_.path()).filePath(name);
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
  }
  QTemporaryDir dir_;
};

TEST_F(SettingsTest, OptionValuesComeFromTheProfileSections) {
  Profile p;
  // Guards the isolation: with a profile outside the temporary folder, the setInt calls below
  // would change the user's real settings.
  EXPECT_TRUE(p.fileName().startsWith(dir_.path())) << p.fileName().toStdString();
  auto defaults = LoadOptionValues(p, 1);
  EXPECT_EQ(defaults.OutputMode, 1);
  EXPECT_EQ(defaults.CurrentGraphSize, "800,600");
  EXPECT_EQ(defaults.ConsoleFontSize, "10");
  // The result is a number rather than a flag: 4 with nothing stored, 5 once QuadPrecision is 1.
  EXPECT_EQ(UseQuadPrecision(p), 4);

  struct Case {
    int raw;
    int mode;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {-3, 1}};
  // Any value other than 0 counts as mode 1, so 2 and -3 give the same result as 1.
  for (const auto& c : cases) {
    p.setInt("Options\\Editor", "RawOutput", c.raw);
    EXPECT_EQ(LoadOptionValues(p, 1).OutputMode, c.mode) << c.raw;
  }
  p.setInt("Options\\Performance", "QuadPrecision", 1);
  p.setInt("Options\\Editor", "BPWarning", 1);
  // Brings the stored values to disk; the second Profile and the plain read of the ini file below
  // depend on it.
  p.sync();
  Profile again;
  EXPECT_EQ(UseQuadPrecision(again), 5);
  EXPECT_TRUE(LoadOptionValues(again, 1).BreakpointWarningOff);
  QFile ini(again.fileName());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray text = ini.readAll();
  // The part of the section before the backslash becomes the ini group and the rest goes in front
  // of the key: "Options\Performance" with "QuadPrecision" is stored under [Options] as
  // Performance\QuadPrecision.
  EXPECT_TRUE(text.contains("[Options]")) << text.toStdString();
  EXPECT_TRUE(text.contains("Performance\\QuadPrecision=1")) << text.toStdString();
}

TEST_F(SettingsTest, ConfigFileWordsInAnyCaseWithVariablesAndCaseKeptInFolders) {
  QDir(dir_.path()).mkpath("Data");
  qputenv("VK_TEST_ROOT", dir_.path().toUtf8());
  // The Data folder is made beforehand because a folder that does not exist is reported as an
  // error. The command words are in lower case here and in capitals below, while the D of Data has
  // to survive, since folder names are case-sensitive on Linux.
  auto cfg = ReadConfigFile(write("config.vka", "* settings\r\nfile cd %VK_TEST_ROOT%/Data\r\n"));
  EXPECT_TRUE(cfg.errors.isEmpty()) << cfg.errors.join('\n').toStdString();
  EXPECT_EQ(cfg.files_path, dir_.path() + "/Data");

  auto missing =
      ReadConfigFile(write("bad.vka", "FILE PROCPATH /NO/SUCH/FOLDER\r\nRESET USER\r\n"));
  ASSERT_EQ(missing.errors.size(), 1);
  EXPECT_EQ(
      missing.errors.front().toStdString(),
      "Critical error: Setting \"FILE PROCPATH \" in config.vka file contains an invalid or non "
      "existent directory.  Please correct this and restart VOSKET");
  // The bad folder on the first line does not end the reading: RESET USER on the second line still
  // takes effect.
  EXPECT_TRUE(missing.reset_user);

  // The command stands behind 2000 blanks and must have no effect, although its folder would be a
  // valid one.
  QByteArray late(2000, ' ');
  late += "FILE CD /tmp\r\n";
  EXPECT_TRUE(ReadConfigFile(write("late.vka", late)).files_path.isEmpty());

  auto empty = ReadConfigFile(write("empty.vka", ""));
  EXPECT_TRUE(empty.empty_file);
  // An empty file sets its own flag and also counts as one error, so a caller that looks at the
  // errors alone still notices it.
  EXPECT_EQ(empty.errors.size(), 1);
}

TEST_F(SettingsTest, RecentFilesNewestFirstAndNeverABareName) {
  Profile p;
  AddToRecentFileList(p, "bare.vka");
  EXPECT_TRUE(RecentFiles(p).isEmpty());
  for (const char* f : {"/s/a.vka", "/s/b.vka", "/s/c.vka"}) AddToRecentFileList(p, f);
  // A new name goes in front: adding a, b and c in turn leaves c, b, a.
  EXPECT_EQ(RecentFiles(p), (QStringList{"/s/c.vka", "/s/b.vka", "/s/a.vka"}));
  AddToRecentFileList(p, "/s/a.vka");  // already one of File1 to File4: they stay
  EXPECT_EQ(p.getString("Recent File List", "File1"), "/s/c.vka");
  EXPECT_EQ(p.getString("Recent File List", "File3"), "/s/a.vka");
}

TEST_F(SettingsTest, ConfigFileIsNeverTakenFromTheCurrentFolder) {
  const auto candidates = config_file_candidates("/opt/vosket/bin/");
  // The program's own folder comes first, then a place under the configuration folder that the
  // fixture has set.
  ASSERT_EQ(candidates.size(), 2);
  EXPECT_EQ(candidates[0], "/opt/vosket/bin/config.vka");
  EXPECT_TRUE(candidates[1].startsWith(dir_.path()));
  for (const auto& c : candidates) EXPECT_TRUE(QFileInfo(c).isAbsolute());
}

TEST_F(SettingsTest, EachInstanceHasItsOwnPrivateTemporaryFolder) {
  // Both calls get the same parent, so the difference has to come from the folder name that the
  // function makes up.
  const QString a = make_private_temp_folder(dir_.path());
  const QString b = make_private_temp_folder(dir_.path());
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NE(a, b);
  // Callers can append a file name without adding a separator.
  EXPECT_TRUE(a.endsWith('/'));
  struct stat st {};
  ASSERT_EQ(stat(a.toLocal8Bit().constData(), &st), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits; 0700 leaves
  // access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsTest, TraceLogIsPrivateLevelledAndMasksSecrets) {
  // A prefix is a folder plus the beginning of a file name; the log completes the name itself,
  // hence the comparison of the beginning further down.
  const std::string prefix = QDir(dir_.path()).filePath("VOSKETW11_").toStdString();
  SetTracePrefix(prefix);
  SetTraceLevel(0);
  TraceLog(40, "not written");
  // A message above the level does not even create the file.
  EXPECT_TRUE(current_trace_file().empty());
  SetTraceLevel(40);
  // The level is inclusive: at 40 a message of level 40 is written and one of level 41 is dropped.
  TraceLog(41, "too detailed");
  TraceLog(40, "open Provider=PG;User Id=ann;Password=s3cret;Database=x");
  // Here the secret follows its option after a blank, whereas the connection string above uses an
  // equals sign; both forms have to be masked.
  TraceLog(40, "gpg --passphrase hunter2 --decrypt");
  const std::string file = current_trace_file();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.rfind(prefix, 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file is read while tracing is still on, so a message must have reached the disk by the
  // time TraceLog returns.
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  EXPECT_EQ(text.find("too detailed"), std::string::npos);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  // The searches above would also succeed on an empty file; this one proves that the line was
  // written, with its password replaced.
  EXPECT_NE(text.find("Password=***"), std::string::npos);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  SetTraceLevel(-5);  // negative acts as 0
  TraceLog(1, "after");
  // A fresh stream is needed because the first one has already reached its end.
  std::ifstream again(file);
  std::stringstream s2;
  s2 << again.rdbuf();
  EXPECT_EQ(s2.str().find("after"), std::string::npos);
}

TEST(Utility, TextAndFileRoutines) {
  // An empty piece in the middle is kept, but the one after a trailing separator is not.
  EXPECT_EQ(SplitString("a,,b,", ','), (QStringList{"a", "", "b"}));
  EXPECT_EQ(HexToColour("#102030"), HexToColour("102030"));
  // Anything but six digits is not read as a colour here: "abc" falls back to white.
  EXPECT_EQ(HexToColour("abc"), 0xFFFFFF);
  // The lowest byte is written first: the value is 0x030201 and the text is 010203.
  EXPECT_EQ(ColourToHex(1 | (2 << 8) | (3 << 16)), "010203");
  EXPECT_EQ(ColourToHex(-1), "ffffff");
  // Folder and extension go, and so does a numeric suffix such as _12. The suffix _0 is kept, and
  // _ab is no number.
  EXPECT_EQ(StripNumberSuffix("/d/graph_0.gnu"), "graph_0");
  EXPECT_EQ(StripNumberSuffix("/d/graph_12.gnu"), "graph");
  EXPECT_EQ(StripNumberSuffix("/d/graph_ab.gnu"), "graph_ab");
  QStringList used{"graph_1.gnu"};
  // The suffix _3 is dropped and numbering starts again: graph_1 is in the used list, so graph_2
  // is the first free name. The folder does not exist, so no file on disk can influence the
  // result.
  EXPECT_EQ(MakeUniqueFileName("/nonexistent/graph_3.gnu", false, used), "graph_2.gnu");
  EXPECT_EQ(NormaliseLineBreaks("a\r\nb\nc", 1), "a\nb\nc");
  // Mode 1 produces \n and mode 0 produces \r\n; an existing \r\n is not doubled.
  EXPECT_EQ(NormaliseLineBreaks("a\r\nb\nc", 0), "a\r\nb\r\nc");

  // A save writes a new file and renames it over the old one: the old file's
  // contents are never truncated in place (an open reader still sees them).
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("kept.vka");
  ASSERT_TRUE(WriteTextFile(path, "OLS Y X\n"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  ASSERT_TRUE(WriteTextFile(path, "STAT Y\n"));
  EXPECT_EQ(old.readAll(), QByteArray("OLS Y X\n"));
  QFile now(path);
  ASSERT_TRUE(now.open(QIODevice::ReadOnly));
  EXPECT_EQ(now.readAll(), QByteArray("STAT Y\n"));
  // A missing parent folder is not created; the save reports failure.
  EXPECT_FALSE(WriteTextFile(QDir(dir.path()).filePath("no/such/folder/x.vka"), "A"));
}

TEST(Utility, SearchPathAndCopyRoutines) {
  QStringList pieces{"x"};
  // The pieces are added to what the list already holds.
  SplitStringInto("a;b", ';', pieces);
  EXPECT_EQ(pieces, (QStringList{"x", "a", "b"}));
  QString t = "  a b \t\n";
  EXPECT_EQ(TrimRight(t), "  a b");
  EXPECT_EQ(TrimString(t), "a b");
  // Only the folders are compared, without regard to case; the differing file names do not matter.
  EXPECT_TRUE(ComparePaths("/Data/Sub/one.vka", "/data/sub/TWO.txt"));
  EXPECT_FALSE(ComparePaths("/data/a/x", "/data/b/x"));
  EXPECT_EQ(FindNoCase("/d/PLOT.GNU", ".gnu", 0), 7);
  EXPECT_EQ(FindNoCase("ab", "abc", 0), -1);
  EXPECT_EQ(FindNoCase("", "a", 0), -1);
  // The last occurrence within the first start - 1 characters, plus 1.
  EXPECT_EQ(ReverseFindText("a/b/c", "/", 100), 4);
  // With start 4 the search covers "a/b", whose slash has index 1, giving 2. With 100 it covers
  // the whole text, whose last slash has index 3, giving 4.
  EXPECT_EQ(ReverseFindText("a/b/c", "/", 4), 2);
  EXPECT_EQ(ReverseFindText("abc", "x", 10), -1);
  EXPECT_EQ(ReverseFindNoCase("A/B/C", "b", 100), 3);
  // Replacement runs from the left: the first two letters become b and the third is left over.
  // From the right it would be "ab".
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_TRUE(ContainsNoCase({"One", "Two"}, "two"));
  EXPECT_EQ(GetFileNames({"/a/b.txt", "c.gnu"}), (QStringList{"b.txt", "c.gnu"}));

  QTemporaryDir dir;
  const QString src = dir.path(), dst = QDir(dir.path()).filePath("out");
  QDir().mkpath(dst);
  ASSERT_TRUE(WriteTextFile(QDir(src).filePath("one.txt"), "1"));
  ASSERT_TRUE(WriteTextFile(QDir(src).filePath("two.txt"), "22"));
  // Lists of different lengths give -1 and copy nothing that counts; otherwise the result is the
  // number of files copied, so two empty lists give 0.
  EXPECT_EQ(CopyFileList({"one.txt", "two.txt"}, {"a.txt"}, src, dst), -1);
  EXPECT_EQ(CopyFileList({}, {}, src, dst), 0);
  EXPECT_EQ(CopyFileList({"one.txt", "two.txt"}, {"a.txt", "b.txt"}, src, dst), 2);
  EXPECT_EQ(CopyFileList({"two.txt"}, {"a.txt"}, src, dst), 1);  // replaces
  EXPECT_EQ(ReadTextFile(QDir(dst).filePath("a.txt")), QByteArray("22"));
  EXPECT_EQ(GetFileSize(QDir(dst).filePath("a.txt")), 2);
  // A missing file has size 0, the same as an empty one.
  EXPECT_EQ(GetFileSize(QDir(dst).filePath("none.txt")), 0);
  // a.txt is taken, so the copy goes to a_1.txt, and the returned path tells the caller where. A
  // failed copy returns an empty path.
  EXPECT_EQ(CopyFileUnique(QDir(src).filePath("one.txt"), QDir(dst).filePath("a.txt"), true),
            QDir(dst).filePath("a_1.txt"));
  EXPECT_EQ(CopyFileUnique(QDir(src).filePath("none.txt"), QDir(dst).filePath("z.txt"), false), "");
  QByteArray bytes = "x";
  // Appends to the array: the "x" already in it stays in front of the file's "1".
  ReadFileBytes(QDir(dst).filePath("a_1.txt"), bytes);
  EXPECT_EQ(bytes, QByteArray("x1"));
  EXPECT_TRUE(ReadTextFile(QDir(dst).filePath("none")).isEmpty());

  // QCoreApplication keeps a reference to argc, so argc is declared first and outlives it.
  int argc = 0;
  std::unique_ptr<QCoreApplication> app;
  // A process may have only one application object, so one is made here just when the test program
  // has none.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);
  EXPECT_FALSE(RunProcessAndWait(QDir(dir.path()).filePath("no-such-program"), {}));
  // The call returns after the program has ended, which is why its output file can be read on the
  // next line.
  EXPECT_TRUE(RunProcessAndWait("/bin/sh", {"-c", "echo x > " + QDir(dst).filePath("ran.txt")}));
  EXPECT_EQ(ReadTextFile(QDir(dst).filePath("ran.txt")), QByteArray("x\n"));
}

TEST(VersionCheck, OffWithoutAHostAndOnlyOverHttps) {
  EXPECT_EQ(version_url(""), "");
  EXPECT_EQ(version_url("http://example.org"), "");
  EXPECT_EQ(version_url("ftp://example.org"), "");
  EXPECT_EQ(version_url("updates.example.org"), "https://updates.example.org/version.xml");
  EXPECT_EQ(version_url("https://example.org/vosket"), "https://example.org/vosket/version.xml");
  VersionCheck check;
  EXPECT_FALSE(check.start(""));
}

TEST(VersionCheck, ReplyParsing) {
  // Two kinds of absence differ: -1 in all three numbers means that the reply was rejected, while
  // a missing or unreadable Minor or SubMinor in an accepted reply gives 0.
  const struct {
    const char* reply;
    int major, minor, sub_minor;  // -1: nothing read
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n<?xml version=\"1.0\"?><VOSKET:Version><VOSKET:Latest Major=\"11\" "
       "Minor=\"6\" SubMinor=\"2\"/></VOSKET:Version>",
       11, 6, 2},
      // The declaration in any case; the element's name in any case; only Major.
      {"junk<?XML version=\"1.0\"?><VOSKET:Version><Other/><vosket:latest Major=\"12\"/>"
       "</VOSKET:Version>trailing",
       12, 0, 0},
      // Numbers read as far as they go.
      {"<?xml version=\"1.0\"?><VOSKET:Version><VOSKET:Latest Major=\"11x\" Minor=\"beta\" "
       "SubMinor=\" 3\"/></VOSKET:Version>",
       11, 0, 3},
      {"no xml", -1, -1, -1},
      {"<VOSKET:Version><VOSKET:Latest Major=\"11\"/></VOSKET:Version>", -1, -1, -1},
      {"<?xml version=\"1.0\"?><Other><VOSKET:Latest Major=\"1\"/></Other>", -1, -1, -1},
      {"<?xml version=\"1.0\"?><VOSKET:Version><Latest Major=\"1\"/></VOSKET:Version>", -1, -1, -1},
      // Cut short before the root ends.
      {"<?xml version=\"1.0\"?><VOSKET:Version><VOSKET:Latest Major=\"11\"/>", -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const VersionInfo v = parse_version_reply(c.reply);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.sub_minor, c.sub_minor);
  }
  // Only the first 10000 bytes of a reply count.
  const QByteArray padded = QByteArray(9990, ' ') + "<?xml version=\"1.0\"?><VOSKET:Version>" +
                            "<VOSKET:Latest Major=\"11\"/></VOSKET:Version>";
  // The XML starts at byte 9990, so just 10 of its bytes fall within the limit. Without the first
  // 100 blanks it starts at 9890 and its 81 bytes end at 9971, inside the limit.
  EXPECT_FALSE(parse_version_reply(padded).valid());
  EXPECT_TRUE(parse_version_reply(padded.mid(100)).valid());
}

}  // namespace
