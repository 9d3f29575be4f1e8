// The program's file types on the desktop: a .desktop entry and the
// shared-mime-info types of its documents, installed once into the user's
// data folder (never rewritten at later starts), and removed again by the
// clean-up switches.
#pragma once

#include <QString>
#include <QStringList>

namespace vk::fe {

struct DesktopFiles {
  QString desktop;  // <data>/applications/vosketw.desktop
  QString mime;     // <data>/mime/packages/vosket.xml
};

DesktopFiles DesktopFilePaths(const QString& data_home);
// The entry text for a program (its Exec line names the program by full path).
QString DesktopEntryText(const QString& program);
QByteArray MimeTypesText();

// Writes the files that are missing and refreshes the desktop's caches of
// what it wrote; returns the files written (none when both were there).
QStringList RegisterFileTypes(const QString& data_home, const QString& program);
// Removes the desktop files and the user's profile folder; returns what could
// not be removed.
QStringList DeleteAllUserEntries(const QString& data_home, const QString& profile_folder);

}  // namespace vk::fe
