// The desktop entry and document types, installed into a private data folder.
#include "frontend/base/file_types.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vk::fe {
namespace {

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// desktop-file-validate's verdict on a file; empty when the tool is missing.
QString validate(const QString& path, int* rc) {
  const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
  if (tool.isEmpty()) return {};
  QProcess p;
  p.start(tool, {path});
  p.waitForFinished(20000);
  *rc = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST(FileTypes, InstalledOnceValidAndRemoved) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  // A program path with a blank and a quote.
  const QString program = data.filePath("my \"bin\"/vosketw");
  const QStringList written = RegisterFileTypes(data.path(), program);
  const DesktopFiles f = DesktopFilePaths(data.path());
  EXPECT_EQ(written, QStringList({f.mime, f.desktop}));

  const QByteArray entry = read(f.desktop);
  EXPECT_TRUE(
      entry.contains("Exec=\"" + data.filePath("my \\\\\"bin\\\\\"/vosketw").toUtf8() + "\" %F"))
      << entry.toStdString();
  EXPECT_TRUE(entry.contains("application/x-vosket-command;"));
  int rc = 0;
  const QString verdict = validate(f.desktop, &rc);
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    EXPECT_EQ(rc, 0) << verdict.toStdString();
    EXPECT_FALSE(verdict.contains("error")) << verdict.toStdString();
  }

  // shared-mime-info compiled the types: each extension maps to its type.
  if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
    const QByteArray globs = read(data.filePath("mime/globs2"));
    for (const char* g :
         {"application/x-vosket-command:*.vka", "application/x-vosket-command:*.vkz",
          "application/x-vosket-workspace:*.vkw", "application/x-vosket-graph:*.gnu",
          "application/x-vosket-data:*.vkd"})
      EXPECT_TRUE(globs.contains(g)) << g << "\n" << globs.toStdString();
  }

  // A later start leaves the files as they are, even when the user edited them.
  QFile edited(f.desktop);
  ASSERT_TRUE(edited.open(QIODevice::Append));
  edited.write("X-User-Edit=1\n");
  edited.close();
  EXPECT_TRUE(RegisterFileTypes(data.path(), program).isEmpty());
  EXPECT_TRUE(read(f.desktop).endsWith("X-User-Edit=1\n"));

  // The clean-up removes them and the profile folder.
  const QString profile = data.filePath("config/Quor/VOSKET11");
  QDir().mkpath(profile + "/Logs");
  EXPECT_TRUE(DeleteAllUserEntries(data.path(), profile).isEmpty());
  EXPECT_FALSE(QFile::exists(f.desktop));
  EXPECT_FALSE(QFile::exists(f.mime));
  EXPECT_FALSE(QDir(profile).exists());
}

TEST(FileTypes, SourceEntryValidates) {
  int rc = 0;
  const QString verdict = validate(VK_SOURCE_DIR "/frontend/resources/vosketw.desktop", &rc);
  if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
    GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(rc, 0) << verdict.toStdString();
  EXPECT_TRUE(verdict.trimmed().isEmpty()) << verdict.toStdString();
}

}  // namespace
}  // namespace vk::fe
