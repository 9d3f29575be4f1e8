/*
 * Installs a desktop entry and a MIME package under a data folder and takes them away again.
 * Registering and removing get their two paths from DesktopFilePaths, so both work on the same
 * files. A file that already exists is left as it is. After a change a desktop tool rebuilds its
 * cache, if that tool is installed.
 */
#include "frontend/app/file_types.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "frontend/app/utility.hpp"

namespace vk::fe {

extern const char* const kDesktopEntry;  // generated from resources/vosketw.desktop
extern const char* const kMimeTypes;     // generated from resources/vosket-mime.xml

namespace {
// Runs a desktop tool when it is installed; its failure only leaves a cache stale.
void refresh(const QString& tool, const QStringList& args) {
  const QString exe = QStandardPaths::findExecutable(tool);
  if (exe.isEmpty()) return;
  QProcess p;
  p.start(exe, args);
  // Blocks the caller until the tool ends, for at most 20 seconds.
  p.waitForFinished(20000);
}
}  // namespace

DesktopFiles DesktopFilePaths(const QString& data_home) {
  const QDir d(data_home);
  return {d.filePath("applications/vosketw.desktop"), d.filePath("mime/packages/vosket.xml")};
}

QString DesktopEntryText(const QString& program) {
  // A path /a$b becomes /a\$b in the first pass and /a\\$b in the second. The backslash is handled
  // first in the chain; later it would also double the ones just added before quotes and dollars.
  QString quoted = program;
  // Exec quoting: the path in double quotes, with \ " ` $ escaped.
  quoted.replace('\\', "\\\\").replace('"', "\\\"").replace('`', "\\`").replace('$', "\\$");
  // In a desktop file a backslash itself is escaped once more.
  quoted.replace('\\', "\\\\");
  QString text = QString::fromUtf8(kDesktopEntry);
  // Relies on this exact text in the entry template: without it replace changes nothing and the
  // entry keeps its own Exec line.
  text.replace("Exec=vosketw %F", "Exec=\"" + quoted + "\" %F");
  return text;
}

QByteArray MimeTypesText() { return QByteArray(kMimeTypes); }

QStringList RegisterFileTypes(const QString& data_home, const QString& program) {
  const DesktopFiles f = DesktopFilePaths(data_home);
  QStringList written;
  if (!QFileInfo::exists(f.mime)) {
    QDir().mkpath(QFileInfo(f.mime).absolutePath());
    if (WriteTextFile(f.mime, MimeTypesText())) {
      written << f.mime;
      refresh("update-mime-database", {QDir(data_home).filePath("mime")});
    }
  }
  if (!QFileInfo::exists(f.desktop)) {
    QDir().mkpath(QFileInfo(f.desktop).absolutePath());
    if (WriteTextFile(f.desktop, DesktopEntryText(program).toUtf8())) {
      written << f.desktop;
      refresh("update-desktop-database", {QFileInfo(f.desktop).absolutePath()});
    }
  }
  return written;
}

QStringList DeleteAllUserEntries(const QString& data_home, const QString& profile_folder) {
  const DesktopFiles f = DesktopFilePaths(data_home);
  QStringList failed;
  for (const QString& path : {f.desktop, f.mime})
    if (QFileInfo::exists(path) && !QFile::remove(path)) failed << path;
  // Skipped only when removing the MIME file failed; with no such file the cache is still rebuilt.
  if (!failed.contains(f.mime)) refresh("update-mime-database", {QDir(data_home).filePath("mime")});
  if (!profile_folder.isEmpty() && QFileInfo::exists(profile_folder) &&
      !QDir(profile_folder).removeRecursively())
    failed << profile_folder;
  return failed;
}

}  // namespace vk::fe
