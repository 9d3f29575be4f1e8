// The .vkw file: packing, the cipher, the block rule, the plain-XML form and
// damaged files.
#include "frontend/workspace/workspace_file.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vk::fe::ws {
namespace {

// Four bytes long, so it fills the first of the four key words and leaves the others at 0, as the
// PackKey check below shows.
const std::string kKey = "VkW5";

std::string write(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  const QString path = QDir(dir.path()).filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), qint64(bytes.size()));
  // f is closed on return, so the bytes are on disk before the caller uses the path.
  return path.toStdString();
}

std::string read(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

TEST(WorkspaceCipher, WordsPackLowByteFirstWithTheLengthLast) {
  // A is 0x41 and goes into the lowest byte, so "ABCD" becomes 0x44434241. E sits alone in a
  // second word padded with zeros, and the length 5 follows as a word of its own.
  EXPECT_EQ(StringToWords("ABCDE", true), (Words{0x44434241u, 0x45u, 5u}));
  EXPECT_EQ(StringToWords("ABCD", false), (Words{0x44434241u}));
  // The last word is taken as the length and cuts off the padding; without it the three zero bytes
  // after E would stay in the text.
  EXPECT_EQ(WordsToString({0x44434241u, 0x45u, 5u}, true), "ABCDE");
  EXPECT_EQ(WordsToString({0x44434241u, 0u}, true), "");  // length 0
  EXPECT_EQ(WordsToString({0x44434241u, 5u}, true), "");  // more than the words hold
  EXPECT_EQ(WordsToString({0x44434241u}, false), "ABCD");
  EXPECT_EQ(BytesToWords({1, 2, 3, 4, 5}, false), (Words{0x04030201u, 5u}));
  EXPECT_EQ(PackKey("VkW5"), (KeyWords{0x35576b56u, 0, 0, 0}));
  // Only the first 16 bytes of a key count.
  EXPECT_EQ(PackKey("0123456789abcdefXYZ"), PackKey("0123456789abcdef"));
}

TEST(WorkspaceCipher, IsXxteaAsPublished) {
  // The published reference values of the corrected block TEA.
  Words v{0, 0};
  EncipherWords(v, {0, 0, 0, 0});
  EXPECT_EQ(v, (Words{0x053704abu, 0x575d8c80u}));
  DecipherWords(v, {0, 0, 0, 0});
  EXPECT_EQ(v, (Words{0, 0}));
  // XXTEA mixes neighbouring words and needs at least two, so a single word passes through
  // unchanged.
  Words one{42};
  EncipherWords(one, PackKey(kKey));
  EXPECT_EQ(one, Words{42});
}

TEST(WorkspaceCipher, StoredSizesFollowTheBlockRuleAndEveryTextComesBack) {
  // The size is the text rounded up to whole words plus one word for the length: 5 and 8 bytes
  // both take 2 + 1 words, 12 bytes; 9 bytes take 3 + 1, 16 bytes; 1000 bytes take 250 + 1, 1004
  // bytes.
  const struct {
    std::string text;
    std::size_t bytes;
  } cases[] = {{"ABCDE", 12},
               {"ABCDEFGH", 12},
               {"ABCDEFGHI", 16},
               {"A", 8},
               {std::string(1000, '\xE9'), 1004}};
  for (const auto& c : cases) {
    const std::string stored = EncipherText(c.text, kKey);
    EXPECT_EQ(stored.size(), c.bytes) << c.text.size();
    // The cipher gives the same bytes for the same text and key, so even the one-letter case
    // cannot fail by chance from run to run.
    EXPECT_EQ(stored.find(c.text), std::string::npos);
    EXPECT_EQ(DecipherText(stored, kKey), c.text) << c.text.size();
    // A wrong key gives an empty string and not noise, so a caller can tell failure by emptiness
    // alone.
    EXPECT_EQ(DecipherText(stored, "other"), "") << c.text.size();
  }
  // Empty text gives no bytes at all, not even a word for the length.
  EXPECT_EQ(EncipherText("", kKey), "");
}

TEST(WorkspaceFile, SavedFileReadsBackAsTheSameDocument) {
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath("w.vkw").toStdString();
  std::string text = CreateWorkspaceXml(11, 5);
  text = AddWorkspaceItem(text, "Data", {"title", "location", "type", "input"},
                          {"a.vkd", QDir(dir.path()).filePath("a.vkd").toStdString(), "Data", "1"});
  // The return value is the text as stored, with locations already shortened, and can differ from
  // the text passed in; the later comparisons therefore use it. An empty result means the save
  // failed.
  const std::string stored = SaveWorkspaceFile(path, text, kKey);
  ASSERT_FALSE(stored.empty());
  // Files beside the workspace file are stored by name.
  EXPECT_EQ(GetItemAttribute(stored, "Data", "a.vkd", "location"), "a.vkd");
  const std::string bytes = read(path);
  EXPECT_EQ(bytes.size() % 4, 0u);
  // The name occurs in the element names of the plain text, so its absence shows that the file was
  // enciphered.
  EXPECT_EQ(bytes.find("VOSKET"), std::string::npos);
  EXPECT_EQ(LoadWorkspaceFile(path, kKey), stored);
  EXPECT_EQ(LoadWorkspaceFile(path, "else"), "");
}

TEST(WorkspaceFile, PlainXmlIsReadAndPrintedInTheUsualLayout) {
  QTemporaryDir dir;
  const std::string path = write(dir, "hand.vkw",
                                 "<?xml version=\"1.0\"?>\r\n<!-- written by hand -->\r\n"
                                 "<VOSKET:Workspace xmlns:VOSKET='x'>  <VOSKET:Folder "
                                 "title='Data'>\r\n<VOSKET:Item title='a' location='a.vkd' "
                                 "type='Data' input='1'/></VOSKET:Folder></VOSKET:Workspace>");
  // A file that is already XML is parsed and printed again: CRLF becomes LF, single quotes become
  // double, and each level is indented by four spaces, while the first line and the comment are
  // kept.
  const std::string text = LoadWorkspaceFile(path, kKey);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\"?>\n<!-- written by hand -->\n"
            "<VOSKET:Workspace xmlns:VOSKET=\"x\">\n"
            "    <VOSKET:Folder title=\"Data\">\n"
            "        <VOSKET:Item title=\"a\" location=\"a.vkd\" type=\"Data\" input=\"1\"/>\n"
            "    </VOSKET:Folder>\n"
            "</VOSKET:Workspace>\n");
}

TEST(WorkspaceFile, DamagedOrForeignFilesReadAsNothing) {
  QTemporaryDir dir;
  const std::string good = EncipherText(CreateWorkspaceXml(11, 5), kKey);
  std::string flipped = good;
  // The size still fits the block rule, so this damage can show up just in what the bytes decipher
  // to.
  flipped[flipped.size() / 2] ^= 0x5A;
  // The rows cover wrong sizes, altered bytes and readable text that is no workspace. The last row
  // deciphers properly, so a matching key is not enough: the text must also be a workspace
  // document.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short", good.substr(0, 4)},
      {"not whole words", good.substr(0, good.size() - 1)},
      {"a word missing", good.substr(0, good.size() - 4)},
      {"a word too many", good + good.substr(0, 4)},
      {"changed byte", flipped},
      {"plain but not xml", "VOSKET:Workspace <<<"},
      {"xml of another root", "<Other>VOSKET:Workspace</Other>"},
      {"enciphered other text", EncipherText("hello there", kKey)},
  };
  // The row's name is also its file name, so names must differ and be valid as file names.
  for (const auto& c : cases)
    EXPECT_EQ(LoadWorkspaceFile(write(dir, c.name, c.bytes), kKey), "") << c.name;
  EXPECT_EQ(LoadWorkspaceFile(QDir(dir.path()).filePath("none.vkw").toStdString(), kKey), "");
}

TEST(WorkspaceFile, NothingIsWrittenOverAFileUnlessTheWholeSaveSucceeds) {
  QTemporaryDir dir;
  const std::string path = write(dir, "w.vkw", "earlier");
  // Empty text is refused before the file is touched.
  EXPECT_EQ(SaveWorkspaceFile(path, "", kKey), "");
  EXPECT_EQ(read(path), "earlier");
  // A folder that cannot be written: the save fails, the file stays.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Some users, root among them, can write despite these permissions, so a probe file shows
  // whether the folder is really closed; if it is not, the check is skipped.
  const bool writable = QFile(QString::fromStdString(path) + ".probe").open(QIODevice::WriteOnly);
  if (!writable) {
    // The file itself is still writable, so overwriting it in place would succeed. The expected
    // failure holds the save to a method that needs to write to the folder, such as renaming a
    // finished temporary file into place.
    EXPECT_EQ(SaveWorkspaceFile(path, CreateWorkspaceXml(11, 5), kKey), "");
    EXPECT_EQ(read(path), "earlier");
  }
  // The folder must be writable again, or QTemporaryDir could not remove its contents.
  QFile::setPermissions(dir.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(WorkspaceFile, CopyItemAsCopiesAndRepointsTheItem) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  const std::string src = write(dir, "a.vka", "PRINT X\n");
  std::string text = CreateWorkspaceXml(11, 5);
  text =
      AddWorkspaceItem(text, "Other", {"title", "location", "type"}, {"a.vka", "a.vka", "Input"});
  text =
      AddWorkspaceItem(text, "Other", {"title", "location", "type"}, {"c.vka", "c.vka", "Input"});
  const std::string before = text;
  // The codes are 2 for a title that is not in the workspace, 1 for a source that cannot be read,
  // 3 for a target name that another item bears, and 0 for success. On failure the text stays as
  // it was; on success it is changed in place.
  EXPECT_EQ(CopyItemAs(text, "zz.vka", src, d.filePath("z.vka").toStdString(), false), 2);
  EXPECT_EQ(CopyItemAs(text, "a.vka", d.filePath("gone.vka").toStdString(),
                       d.filePath("z.vka").toStdString(), false),
            1);
  // No c.vka exists on disk, so this refusal comes from the item's title and not from the file.
  EXPECT_EQ(CopyItemAs(text, "a.vka", src, d.filePath("c.vka").toStdString(), false), 3);
  EXPECT_EQ(text, before);
  const std::string to = d.filePath("b.vka").toStdString();
  EXPECT_EQ(CopyItemAs(text, "a.vka", src, to, false), 0);
  EXPECT_EQ(read(to), "PRINT X\n");
  EXPECT_EQ(GetItemAttribute(text, "Other", "b.vka", "location"), "b.vka");
  // With the last argument true the full path is stored, even though the file lies in the same
  // folder as before; with false it is the bare name. The title follows the new file name either
  // way.
  EXPECT_EQ(CopyItemAs(text, "b.vka", to, d.filePath("e.vka").toStdString(), true), 0);
  EXPECT_EQ(GetItemAttribute(text, "Other", "e.vka", "location"),
            d.filePath("e.vka").toStdString());
}

TEST(WorkspaceFile, GraphCopyTakesThePlottedDataAlong) {
  QTemporaryDir src_dir, dst_dir;
  const QDir s(src_dir.path()), t(dst_dir.path());
  write(src_dir, "g.dat", "1 2\n2 3\n");
  write(src_dir, "h.dat", "5 6\n");
  // The script names g.dat in a title as well as in the plot command, once by full path, and names
  // h.dat by bare name on a continued line.
  const std::string script = write(
      src_dir, "g.gnu",
      "set title \"g.dat\"\nset output \"g.png\"\nplot \"" + s.filePath("g.dat").toStdString() +
          "\" using 1:2 title \"Actual\" ,\\\n 'h.dat' using 1 w line\n");
  ASSERT_TRUE(CopyGraphWithData(script, t.filePath("g.gnu").toStdString(), false));
  EXPECT_EQ(read(t.filePath("g.dat").toStdString()), "1 2\n2 3\n");
  EXPECT_EQ(read(t.filePath("h.dat").toStdString()), "5 6\n");
  // Just the files plotted are repointed: the title "g.dat" and the output "g.png" stay as they
  // are, h.dat is found past the backslash, and both paths come out full and in double quotes.
  EXPECT_EQ(read(t.filePath("g.gnu").toStdString()),
            "set title \"g.dat\"\nset output \"g.png\"\nplot \"" +
                t.filePath("g.dat").toStdString() + "\" using 1:2 title \"Actual\" ,\\\n \"" +
                t.filePath("h.dat").toStdString() + "\" using 1 w line\n");
}

}  // namespace
}  // namespace vk::fe::ws
